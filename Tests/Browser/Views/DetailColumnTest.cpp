// A library's details in a column narrower than some of their texts, offscreen: a text that
// cannot break (a bare identifier) never widens the panel past its column, so the star, the
// Forget button, the facts and the caption stay in reach; the Folder link gives up the start of
// its path, not its end; and every line the panel draws fits the width it is drawn in.

#include "Browser/Views/FolderLink.h"
#include "Browser/Views/LibraryDetail.h"
#include "Tests/Fakes/ScriptedPrompts.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/FitCases.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/Wait.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/FavoriteStar.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// A plug-in named by its identifier alone: no place to break it.
using test::fit::bareIdentifier;

class DetailColumnTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        catalog = env.makeCatalog();
        detail = std::make_unique<LibraryDetail>(*catalog);
        detail->setHooks({[this]() -> Prompts& { return *prompts; }, [](const LibraryInfo&) {},
                          [](const QList<LibraryInfo>&) {}});
        // The window's section after the divider, holding a text that cannot be broken.
        detail->setSectionMaker([](const LibraryInfo&, QWidget* parent) -> QWidget* {
            auto* section = new QLabel(QStringLiteral("Used: ") + bareIdentifier, parent);
            section->setObjectName(QStringLiteral("unbreakableSection"));
            section->setWordWrap(true);
            return section;
        });
        detail->resize(GetParam(), 900);
        detail->show();
    }
    void TearDown() override {
        detail.reset();
        catalog.reset();
    }

    // A library on disk, deep in folders, whose facts hold the bare identifier.
    LibraryInfo deepLibrary() {
        QString folder = test::TestEnv::freshDir(QStringLiteral("detail-column"));
        for (const char* part : {"Clients", "Northwind Documentary Productions", "Season Two Deliverables",
                                 "Broadcast and Streaming Versions", "Approved by the Network in Spring",
                                 "Final Conform Masters"})
            folder += QLatin1Char('/') + QLatin1String(part);
        const QString bundle = folder + QStringLiteral("/Episode 4.fcpbundle");
        test::writeFile(bundle + "/CurrentVersion.flexolibrary", "library database");
        LibraryInfo l;
        l.path = bundle;
        l.name = QStringLiteral("Episode 4");
        l.volumeName = QStringLiteral("Macintosh HD");
        l.lastHost = bareIdentifier;
        l.fcpVersion = QStringLiteral("10.6");
        EventInfo e;
        e.name = bareIdentifier;
        e.originalSize = 3000;
        e.renderSize = 4096;
        ProjectInfo p;
        p.name = bareIdentifier;
        p.format = bareIdentifier;
        e.projects = {p};
        e.keywords = QMap<QString, qint64>{{bareIdentifier, 3}};
        l.events = {e};
        return l;
    }

    void show(const LibraryInfo& l) {
        catalog->seed({.libraries = QList<LibraryInfo>{l}});
        detail->present(l, std::nullopt);
        test::drain();
    }

    // Where `widget` ends, in the panel's visible area.
    int rightEdge(const QWidget* widget) const {
        return widget->mapTo(detail->viewport(), QPoint(widget->width(), 0)).x();
    }

    test::CatalogTestEnv env{QStringLiteral("detail-column")};
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<LibraryDetail> detail;
    std::shared_ptr<test::ScriptedPrompts> prompts = std::make_shared<test::ScriptedPrompts>();
};

TEST_P(DetailColumnTest, aTextThatCannotBreakLeavesEveryPartInReach) {
    show(deepLibrary());
    QWidget* content = detail->widget();
    ASSERT_NE(content, nullptr);
    const int room = detail->viewport()->width();
    EXPECT_LE(content->width(), room) << "the content is wider than its column";
    EXPECT_EQ(detail->horizontalScrollBar()->maximum(), 0);

    QList<const QWidget*> parts;
    parts.append(content->findChild<FavoriteStar*>());
    parts.append(detail->actionRow(detail->showsTitledActions())->findChild<QToolButton*>("forgetButton"));
    parts.append(content->findChild<QToolButton*>("cleanupButton"));
    parts.append(content->findChild<QLabel*>("spaceCaption"));
    parts.append(content->findChild<FolderLink*>("folderLink"));
    for (const QWidget* part : parts) {
        ASSERT_NE(part, nullptr);
        EXPECT_LE(rightEdge(part), room) << part->objectName().toStdString() << " reaches past the column";
    }
}

TEST_P(DetailColumnTest, everyLineFitsTheWidthItIsDrawnIn) {
    show(deepLibrary());
    const QList<ElidedLabel*> labels = detail->widget()->findChildren<ElidedLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    const int room = detail->viewport()->width();
    for (const ElidedLabel* label : labels) {
        if (!label->isVisibleTo(detail.get()))
            continue;
        EXPECT_LE(rightEdge(label), room) << label->fullText().toStdString();
        const QFontMetrics metrics(label->font());
        for (const QString& line : label->shownLines())
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
                << line.toStdString() << " of " << label->fullText().toStdString();
    }
}

TEST_P(DetailColumnTest, theFolderLinkGivesUpTheStartOfItsPath) {
    const LibraryInfo l = deepLibrary();
    show(l);
    const auto* link = detail->widget()->findChild<FolderLink*>("folderLink");
    ASSERT_NE(link, nullptr);
    const QStringList lines = link->shownLines();
    ASSERT_FALSE(lines.isEmpty());
    const QString shown = lines.join(QString());
    // Two lines at most: the path is long enough to be shortened at every width here.
    EXPECT_LE(lines.size(), 2);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Final Conform Masters"))) << shown.toStdString();
    const QFontMetrics metrics(link->font());
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), link->width()) << line.toStdString();
}

// The narrowest inspector, one of middle width, and the widest.
INSTANTIATE_TEST_SUITE_P(Widths, DetailColumnTest, ::testing::Values(453, 533, 693));

} // namespace
