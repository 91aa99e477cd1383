// A scan's batches placed into a list that the views share: the catalogue places each batch into
// a copy a worker made of the list, and only when that copy is of the list as it stands.

#include "Catalogue/Records/LibrarySums.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Catalogue/Store/Catalog.h"
#include "Support/WorkPool.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/TextsOf.h"
#include "Tests/Harness/Wait.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace pellimor;
using test::CatalogTestEnv;

namespace {

LibraryInfo libraryAt(const QString& name, qint64 bytes = 0) {
    LibraryInfo library;
    library.path = QStringLiteral("/Users/me/Movies/") + name + QStringLiteral(".fcpbundle");
    library.name = name;
    library.volumeName = QStringLiteral("Macintosh HD");
    library.extraSize = bytes;
    return library;
}

QStringList namesOf(const QList<LibraryInfo>& libraries) {
    return test::textsOf(libraries, &LibraryInfo::name);
}

class CatalogPlacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog->seed({.libraries = QList<LibraryInfo>{libraryAt("A")}, .scanning = true});
    }

    // The list as placed, as the lookup, the sums and the totals see it.
    void expectList(const QStringList& names) {
        EXPECT_EQ(namesOf(catalog->libraries()), names);
        qint64 count = 0;
        for (const LibraryInfo& library : catalog->libraries()) {
            ASSERT_NE(host->library(library.path), nullptr) << library.path.toStdString();
            EXPECT_EQ(*host->library(library.path), library);
            EXPECT_EQ(catalog->sums(library), LibrarySums::of(library));
        }
        for (const Catalog::VolumeTotals& volume : catalog->comparableVolumes())
            count += volume.count;
        EXPECT_EQ(count, catalog->libraries().size());
    }

    CatalogTestEnv env;
    std::unique_ptr<Catalog> catalog = env.makeCatalog();
    std::unique_ptr<ScanHost> host = catalog->scanHost();
};

TEST_F(CatalogPlacingTest, BatchesPlacedWhileViewsHoldTheListLeaveTheirCopiesAsTheyWere) {
    const QList<LibraryInfo> firstView = catalog->libraries();
    host->placeLibraries({libraryAt("B"), libraryAt("C")}, {});
    test::drain();
    const QList<LibraryInfo> secondView = catalog->libraries();
    // Into the worker's copy: one record in place, one after the others, one taken out.
    host->placeLibraries({libraryAt("B", 500), libraryAt("D")}, {libraryAt("C").path});
    test::drain();
    host->placeLibraries({libraryAt("E")}, {});

    expectList({"A", "B", "D", "E"});
    EXPECT_EQ(catalog->sums(*host->library(libraryAt("B").path)).totalSize, 500);
    EXPECT_EQ(namesOf(firstView), QStringList{"A"});
    EXPECT_EQ(namesOf(secondView), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(secondView.at(1).extraSize, 0);
}

// A copy that comes back after the list changed again copies a list that is gone: taking it
// would lose what changed meanwhile.
TEST_F(CatalogPlacingTest, ACopyOfAListChangedSinceIsNeverTaken) {
    struct Case {
        const char* what;
        std::function<void()> change;
        QStringList expected;
    };
    const Case cases[] = {
        {"another batch before the copy is back",
         [&] { host->placeLibraries({libraryAt("C")}, {}); },
         {"A", "B", "C", "Z"}},
        {"the list replaced after the copy is back",
         [&] {
             test::drain();
             host->setLibraries({libraryAt("X"), libraryAt("Y")});
         },
         {"X", "Y", "Z"}},
        {"a library forgotten after the copy is back",
         [&] {
             test::drain();
             catalog->forget(*host->library(libraryAt("A").path));
         },
         {"B", "Z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        catalog->seed({.libraries = QList<LibraryInfo>{libraryAt("A")}});
        // Views hold the list throughout, as the window's do.
        const QList<LibraryInfo> view = catalog->libraries();
        host->placeLibraries({libraryAt("B")}, {});
        c.change();
        test::drain();
        const QList<LibraryInfo> laterView = catalog->libraries();
        host->placeLibraries({libraryAt("Z")}, {});
        expectList(c.expected);
    }
}

} // namespace
