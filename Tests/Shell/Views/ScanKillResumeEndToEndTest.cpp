// The built program killed at moments of a first scan, then started with "--resume": the
// catalogue ends with every library once, the job file never counts as done a library the saved
// catalogue lacks, and the resumed run reads again none of the libraries that were saved.

#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/ProgramRun.h"
#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

using pellimor::fixtures::LibraryBuilder;
using pellimor::test::ProgramEnvironment;
using pellimor::test::TestEnv;

namespace {

// Spread over ten client folders by i % 10, so each folder holds twelve libraries; "a later save"
// waits for more than 60 of them.
constexpr int kLibraries = 120;

// A file that is missing or can't be opened gives an empty object, so before the first write the
// counts below read as zero and the done list as empty.
QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

class ScanKillResumeEndToEndTest : public ::testing::Test {
public:
    // Built once for the whole suite; every moment scans the same tree, and only the data
    // directory is wiped between them.
    static void SetUpTestSuite() {
        s_tree = TestEnv::freshDir(QStringLiteral("killed-scan-tree"));
        for (int i = 0; i < kLibraries; ++i) {
            // Pads the index to three digits, e.g. 7 gives "Job 007".
            LibraryBuilder lib(QStringLiteral("Job %1").arg(i, 3, 10, QLatin1Char('0')));
            lib.event(QStringLiteral("Day 1")).media(QStringLiteral("A001.mov"), 2048);
            lib.write(QDir(s_tree).filePath(QStringLiteral("Client %1").arg(i % 10)));
        }
    }

    const ProgramEnvironment program{QStringLiteral("killed-scan")};
    const QString dataDir = program.dataDir;
    QString catalogFile() const { return QDir(dataDir).filePath(QStringLiteral("catalog.json")); }
    QString jobFile() const { return QDir(dataDir).filePath(QStringLiteral("scanjob.json")); }

    // The catalogued libraries on the disk now: path to the time its record was read.
    QHash<QString, QString> saved() const {
        QHash<QString, QString> libraries;
        // Keyed by path, so a library catalogued twice collapses into one entry here while
        // savedCount() still counts both.
        for (const QJsonValue& value : readJson(catalogFile()).value(QStringLiteral("libraries")).toArray()) {
            const QJsonObject library = value.toObject();
            // The read time is kept as text, so a later comparison fails when a library's record
            // was written again.
            libraries.insert(library.value(QStringLiteral("path")).toString(),
                             library.value(QStringLiteral("scannedAt")).toVariant().toString());
        }
        return libraries;
    }
    qsizetype savedCount() const {
        return readJson(catalogFile()).value(QStringLiteral("libraries")).toArray().size();
    }
    QStringList jobDone() const {
        QStringList done;
        for (const QJsonValue& value : readJson(jobFile()).value(QStringLiteral("done")).toArray())
            done.append(value.toString());
        return done;
    }

    void start(QProcess& process, const QStringList& arguments) {
        ASSERT_TRUE(program.start(process, QStringLiteral(TOVLIN_EXECUTABLE), arguments));
    }

    static QString s_tree;
};

QString ScanKillResumeEndToEndTest::s_tree;

TEST_F(ScanKillResumeEndToEndTest, AResumeAfterAKillCataloguesEveryLibraryOnceAndReadsNoSavedOneAgain) {
    struct Moment {
        const char* name;
        std::function<bool(const ScanKillResumeEndToEndTest&)> reached;
    };
    // Ordered from the earliest point of the scan to the latest.
    const Moment moments[] = {
        {"the job is on the disk", [](const auto& t) { return QFile::exists(t.jobFile()); }},
        {"the walk is done",
         [](const auto& t) { return readJson(t.jobFile()).value(QStringLiteral("discoveryDone")).toBool(); }},
        {"a first save", [](const auto& t) { return t.savedCount() > 0; }},
        {"a later save", [](const auto& t) { return t.savedCount() > kLibraries / 2; }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        // Clears the catalogue and job file left by the previous moment, so each one starts a
        // first scan.
        QDir(dataDir).removeRecursively();

        QProcess first;
        start(first, {QStringLiteral("--scan"), s_tree});
        ASSERT_TRUE(
            pellimor::test::waitForProgram([&] { return moment.reached(*this); }, &first, moment.name));
        pellimor::test::endProgram(first, true);

        // What a killed process leaves: the job counts as done only libraries the catalogue holds.
        const QHash<QString, QString> atKill = saved();
        // Every path the job lists as done must already be a key of the catalogue saved at that
        // moment.
        for (const QString& done : jobDone())
            EXPECT_TRUE(atKill.contains(done)) << done.toStdString();

        QProcess resumed;
        start(resumed, {QStringLiteral("--resume")});
        // The resumed run is finished once all 120 libraries are saved and it has removed the job
        // file.
        ASSERT_TRUE(pellimor::test::waitForProgram(
            [&] { return savedCount() == kLibraries && !QFile::exists(jobFile()); }, &resumed,
            "the resumed scan's end"))
            << savedCount() << " of " << kLibraries;
        pellimor::test::endProgram(resumed);

        const QHash<QString, QString> after = saved();
        EXPECT_EQ(after.size(), kLibraries);
        // Equal to kLibraries only if no path appears twice in the array, since saved() already
        // merged duplicates.
        EXPECT_EQ(savedCount(), kLibraries) << "a library catalogued twice";
        // A library saved before the kill keeps its read time, which shows the resumed run did not
        // read it again.
        for (auto it = atKill.begin(); it != atKill.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << "read again: " << it.key().toStdString();
    }
}

} // namespace
