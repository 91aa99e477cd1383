#include "Catalogue/Records/ScanOptions.h"
#include "Catalogue/Records/ScanRoot.h"
#include "Catalogue/Store/Catalog.h"
#include "Support/WorkPool.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;

namespace {

QString catalogFile(const CatalogTestEnv& env) {
    return QDir(env.dataDir).filePath(QStringLiteral("catalog.json"));
}

QStringList paths(const QList<LibraryInfo>& libraries) {
    QStringList out = CatalogSeeding::pathsOf(libraries);
    out.sort();
    return out;
}

QStringList savedPaths(const CatalogTestEnv& env) {
    QStringList out;
    const QJsonArray libraries = QJsonDocument::fromJson(test::readAll(catalogFile(env)))
                                     .object()
                                     .value(QStringLiteral("libraries"))
                                     .toArray();
    for (const QJsonValue& library : libraries)
        out.append(library.toObject().value(QStringLiteral("path")).toString());
    out.sort();
    return out;
}

LibraryInfo record(const QString& path) {
    LibraryInfo library;
    library.path = path;
    library.name = QFileInfo(path).completeBaseName();
    library.scannedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
    return library;
}

} // namespace

// The catalogue loads on a worker while the window shows. What is asked of it meanwhile (a
// favourite, a tool's change, a save, a scan) waits for the load and is then carried out on
// the stored catalogue, in order: nothing is saved over it with the empty lists it starts with.
TEST(CatalogLoad, RequestsMadeBeforeTheLoadEndsWaitForItAndLoseNothing) {
    CatalogTestEnv env(QStringLiteral("load-wait"));
    const QString watched = test::TestEnv::freshDir(QStringLiteral("load-wait-watched"));
    const QString found = fixtures::LibraryBuilder(QStringLiteral("Found")).write(watched);
    const LibraryInfo kept = record(QStringLiteral("/Users/me/Movies/Kept.fcpbundle"));
    const LibraryInfo forgotten = record(QStringLiteral("/Users/me/Movies/Forgotten.fcpbundle"));
    {
        auto writer = env.makeCatalog();
        writer->seed({.libraries = QList<LibraryInfo>{kept, forgotten}});
        writer->save();
    }
    const QByteArray stored = test::readAll(catalogFile(env));

    Catalog catalog(env.options());
    QSignalSpy opened(&catalog, &Catalog::opened);
    catalog.open();
    // The load comes back through the event loop, which has not turned yet.
    ASSERT_FALSE(catalog.isOpen());
    catalog.toggleFavorite(kept.path);
    catalog.forget(forgotten);
    catalog.save();
    ScanOptions options;
    options.posters = false;
    catalog.rescan(ScanRoot{watched, std::nullopt}, options);
    EXPECT_TRUE(catalog.libraries().isEmpty());
    EXPECT_FALSE(catalog.isScanning());
    EXPECT_EQ(test::readAll(catalogFile(env)), stored) << "nothing saved before the load";

    ASSERT_TRUE(test::waitUntil([&] { return opened.count() == 1; }));
    EXPECT_TRUE(catalog.isOpen());
    ASSERT_TRUE(test::waitUntil([&] { return !catalog.isScanning(); }));
    catalog.finishWrites();

    const QStringList expected = paths({record(found), kept});
    EXPECT_EQ(paths(catalog.libraries()), expected);
    EXPECT_TRUE(catalog.isFavorite(kept.path));
    EXPECT_EQ(savedPaths(env), expected);
    const QJsonObject saved = QJsonDocument::fromJson(test::readAll(catalogFile(env))).object();
    EXPECT_TRUE(saved.value(QStringLiteral("favorites")).toObject().contains(kept.path));
    EXPECT_EQ(opened.count(), 1);
}

// Opened without a file, the catalogue is open and empty, and says so once.
TEST(CatalogLoad, AFolderWithoutACatalogueOpensEmpty) {
    CatalogTestEnv env(QStringLiteral("load-empty"));
    Catalog catalog(env.options());
    QSignalSpy opened(&catalog, &Catalog::opened);
    QSignalSpy libraries(&catalog, &Catalog::librariesChanged);
    catalog.open();
    catalog.open(); // a second call neither loads again nor signals twice
    ASSERT_TRUE(test::waitUntil([&] { return opened.count() == 1; }));
    test::drain();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(libraries.count(), 0);
    EXPECT_TRUE(catalog.libraries().isEmpty());
    EXPECT_TRUE(QDir(catalog.posterDir()).exists());
}

// A catalogue destroyed while its load is on the way is never touched by it.
TEST(CatalogLoad, ACatalogueGoneBeforeItsLoadEndsIsLeftAlone) {
    CatalogTestEnv env(QStringLiteral("load-gone"));
    {
        auto writer = env.makeCatalog();
        writer->seed(
            {.libraries = QList<LibraryInfo>{record(QStringLiteral("/Users/me/Movies/A.fcpbundle"))}});
        writer->save();
    }
    auto catalog = std::make_unique<Catalog>(env.options());
    catalog->open();
    catalog.reset();
    test::drain();
    SUCCEED();
}
