/*
 * Tests ManualDoc's two documents: their exact names, their compiled-in text against the source
 * tree, and the file lookup that ManualDoc::ScopedPlaces redirects to a resources folder and a
 * sources folder. The resources folder is tried first, and text that is not UTF-8 counts as
 * absent, so lookup falls through to the sources folder.
 */
#include "Manual/ManualDoc.h"

#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// A failing ASSERT_TRUE only returns from this helper; the test goes on, and the later
// expectations fail instead.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing or unreadable file reads as empty bytes.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ManualDoc, TwoDocumentsByTheirExactNames) {
    EXPECT_EQ(ManualDoc::all(), (QList<ManualDoc>{ManualDoc::manual, ManualDoc::whatsNew}));
    EXPECT_EQ(ManualDoc::manual.rawValue(), "Manual");
    EXPECT_EQ(ManualDoc::whatsNew.id(), "What's New");
    EXPECT_EQ(ManualDoc::manual.resourceName(), "MANUAL");
    EXPECT_EQ(ManualDoc::whatsNew.resourceName(), "CHANGELOG");
    EXPECT_EQ(ManualDoc::fromRawValue("Manual"), ManualDoc::manual);
    EXPECT_EQ(ManualDoc::fromRawValue("What's New"), ManualDoc::whatsNew);
    // The lookup is exact: a change of case, a typographic apostrophe, a trailing space, the empty
    // string and the resource name are all refused.
    for (const char* other : {"manual", "What\u2019s New", "Manual ", "", "CHANGELOG"})
        EXPECT_EQ(ManualDoc::fromRawValue(QString::fromUtf8(other)), std::nullopt) << other;
}

TEST(ManualDoc, TheCompiledInDocumentsAreTheSourceTreesBytes) {
    for (const ManualDoc& doc : ManualDoc::all()) {
        const std::optional<QString> text = doc.text();
        ASSERT_TRUE(text) << doc.rawValue().toStdString();
        const ManualDoc::Places places = ManualDoc::standardPlaces();
        // With the standard places, the .md file in the sources and its copy in the resources must
        // match the compiled-in text byte for byte, and links resolve against qrc:/manual/.
        const QByteArray source = fileBytes(places.sources + "/" + doc.resourceName() + ".md");
        EXPECT_EQ(fileBytes(places.resources + "/" + doc.resourceName() + ".md"), source);
        EXPECT_EQ(text->toUtf8(), source);
        EXPECT_EQ(doc.baseURL(), QUrl("qrc:/manual/"));
    }
}

TEST(ManualDoc, TheSourceTreeStandsInAndBadTextCountsAsMissing) {
    const QString resources = test::TestEnv::freshDir(QStringLiteral("doc-resources"));
    const QString sources = test::TestEnv::freshDir(QStringLiteral("doc-sources"));
    // Both places point at fresh empty folders for as long as scope lives.
    const ManualDoc::ScopedPlaces scope({resources, sources});

    EXPECT_EQ(ManualDoc::manual.text(), std::nullopt) << "in neither place";
    EXPECT_EQ(ManualDoc::manual.baseURL(), std::nullopt);

    write(sources + "/MANUAL.md", "# From the sources\n");
    EXPECT_EQ(ManualDoc::manual.text(), QStringLiteral("# From the sources\n"));
    EXPECT_EQ(ManualDoc::manual.baseURL(), QUrl::fromLocalFile(sources + "/"));
    EXPECT_EQ(ManualDoc::whatsNew.text(), std::nullopt) << "each document by its own name";

    write(resources + "/MANUAL.md", "# Caf\xc3\xa9 from the resources\n");
    EXPECT_EQ(ManualDoc::manual.text(), QStringLiteral("# Café from the resources\n"));
    EXPECT_EQ(ManualDoc::manual.baseURL(), QUrl::fromLocalFile(resources + "/"));

    // Invalid UTF-8 in the resources copy makes the lookup fall through to the sources copy, and
    // with both invalid the document is missing.
    write(resources + "/MANUAL.md", "# Latin-1 caf\xe9\n");
    EXPECT_EQ(ManualDoc::manual.text(), QStringLiteral("# From the sources\n"))
        << "not UTF-8: the next place";
    write(sources + "/MANUAL.md", "\xff\xfe# broken\n");
    EXPECT_EQ(ManualDoc::manual.text(), std::nullopt) << "not UTF-8 anywhere: missing";
}
