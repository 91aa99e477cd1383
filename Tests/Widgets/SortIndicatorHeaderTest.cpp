// The header that asks room for the sort indicator only where it is shown: a section's size
// from its contents, against Qt's own header over the same titles.

#include "Widgets/SortIndicatorHeader.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// Reaches the protected measure of any header, with its overrides.
struct Contents : QHeaderView {
    using QHeaderView::sectionSizeFromContents;
};

int width(QHeaderView& header, int logical) {
    return (header.*&Contents::sectionSizeFromContents)(logical).width();
}

} // namespace

TEST(SortIndicatorHeaderTest, onlyTheSortedSectionAsksRoomForTheIndicator) {
    QStandardItemModel model(1, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Size"), QStringLiteral("Size"), QStringLiteral("Size")});
    QTableView plainView;
    plainView.setModel(&model);
    QTableView ourView;
    auto* ours = new SortIndicatorHeader(Qt::Horizontal, &ourView);
    ourView.setHorizontalHeader(ours);
    ourView.setModel(&model);
    QHeaderView& plain = *plainView.horizontalHeader();

    // Without indicators both measure the titles alike.
    EXPECT_EQ(width(*ours, 1), width(plain, 1));

    for (QHeaderView* header : {&plain, static_cast<QHeaderView*>(ours)}) {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(0, Qt::AscendingOrder);
    }
    EXPECT_EQ(width(*ours, 0), width(plain, 0));
    EXPECT_LT(width(*ours, 1), width(plain, 1));
    EXPECT_EQ(width(*ours, 1), width(*ours, 2));
    EXPECT_GT(width(*ours, 1), 0);

    ours->setSortIndicator(2, Qt::DescendingOrder);
    EXPECT_EQ(width(*ours, 2), width(plain, 0));
    EXPECT_LT(width(*ours, 0), width(plain, 0));
}

// Put in place of a view's own header, it keeps what the view had set on it: a tree's
// movable, clickable sections, its arrow, stretched last section, alignment and eliding, a
// table's clickable sections and arrow.
TEST(SortIndicatorHeaderTest, installedInAViewItKeepsTheViewsHeaderSettings) {
    QStandardItemModel model(1, 3);
    QTreeView tree;
    tree.setModel(&model);
    // As the program's trees set theirs: a tree's own setter resets clicking and the arrow.
    tree.header()->setSectionsClickable(true);
    tree.header()->setSortIndicatorShown(true);
    tree.header()->setTextElideMode(Qt::ElideMiddle);
    SortIndicatorHeader* treeHeader = SortIndicatorHeader::install(tree);
    EXPECT_TRUE(treeHeader->sectionsClickable());
    EXPECT_TRUE(treeHeader->isSortIndicatorShown());
    EXPECT_EQ(treeHeader->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(tree.header(), treeHeader);
    EXPECT_TRUE(treeHeader->sectionsMovable());
    EXPECT_TRUE(treeHeader->stretchLastSection());
    EXPECT_EQ(treeHeader->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(treeHeader->count(), 3);

    QTableView table;
    table.setModel(&model);
    table.horizontalHeader()->setSortIndicatorShown(true);
    SortIndicatorHeader* tableHeader = SortIndicatorHeader::install(table);
    EXPECT_EQ(table.horizontalHeader(), tableHeader);
    EXPECT_TRUE(tableHeader->sectionsClickable());
    EXPECT_TRUE(tableHeader->isSortIndicatorShown());
    EXPECT_FALSE(tableHeader->sectionsMovable());
    // Qt's header cuts a title without a sign; this one ends it in an ellipsis.
    EXPECT_EQ(tableHeader->textElideMode(), Qt::ElideRight);
    EXPECT_EQ(tableHeader->count(), 3);
}

// A title wider than its section ends in an ellipsis and fits what the section leaves it; one
// with room shows whole. The style alone would clip it without a sign.
TEST(SortIndicatorHeaderTest, aTitleWiderThanItsSectionIsElided) {
    struct Options : QHeaderView {
        using QHeaderView::initStyleOptionForIndex;
    };
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Reclaimable"), QStringLiteral("Size")});
    QTableView view;
    view.setModel(&model);
    SortIndicatorHeader* header = SortIndicatorHeader::install(view);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(1, Qt::AscendingOrder);
    view.resize(400, 200);
    view.show();
    const auto shown = [&](int logical) {
        QStyleOptionHeader option;
        option.initFrom(header);
        (header->*&Options::initStyleOptionForIndex)(&option, logical);
        return option.text;
    };
    const int whole = width(*header, 0);
    header->resizeSection(0, whole);
    EXPECT_EQ(shown(0), QStringLiteral("Reclaimable"));
    header->resizeSection(0, whole - 20);
    const QString cut = shown(0);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_LE(QFontMetrics(header->font()).horizontalAdvance(cut), whole - 20);
    // The sorted section keeps its arrow's room out of the title's.
    header->resizeSection(1, width(*header, 1) - 1);
    EXPECT_TRUE(shown(1).endsWith(QChar(0x2026))) << shown(1).toStdString();
}
