// "scanjob.json": how the running scan's job is written, removed, and taken back at start-up.

#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Records/RecordJson.h"
#include "Catalogue/Records/ScanJob.h"
#include "Catalogue/Store/Catalog.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <cmath>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;
using test::readAll;
namespace Files = fixtures::FixtureFiles;

namespace {

// A fixed past time, so a stamp of the current time is easy to tell apart.
const QDateTime kLongAgo(QDate(2020, 5, 1), QTime(8, 0), Qt::UTC);

QString jobPath(const CatalogTestEnv& env) {
    return QDir(env.dataDir).filePath(QStringLiteral("scanjob.json"));
}

// Jobs are compared through their encoded bytes; an encoding failure turns into a fixed marker
// instead of an empty result.
QByteArray jobJson(const ScanJob& job) {
    const Result<QByteArray> bytes = RecordJson::encodeRecordBytes(job, RecordJson::DateForm::Since2001);
    return bytes.ok() ? bytes.value() : QByteArray("<not encodable>");
}

// rootIndex 1 points at "/Volumes/Media", and the pending, found and done entries all lie at or
// below that root, so the cleaning on load leaves this job unchanged.
ScanJob sampleJob() {
    ScanJob job;
    job.roots = {QStringLiteral("/Users/me/Movies"), QStringLiteral("/Volumes/Media")};
    job.maxDepth = 5;
    job.remember = true;
    job.posters = true;
    job.concurrency = 3;
    job.rootIndex = 1;
    job.pending =
        QList<PendingDir>{{QStringLiteral("/Volumes/Media"), 0}, {QStringLiteral("/Volumes/Media/B"), 1}};
    job.found = {QStringLiteral("/Volumes/Media/A/Cut.fcpbundle")};
    job.done = {};
    job.updatedAt = kLongAgo;
    return job;
}

} // namespace

TEST(CatalogJobTest, PersistingWritesTheWholeJobCompactAndStampsItNow) {
    CatalogTestEnv env;
    const auto catalog = env.makeCatalog();
    for (const bool withOptionals : {true, false}) {
        SCOPED_TRACE(withOptionals);
        ScanJob job = sampleJob();
        if (!withOptionals) {
            // Without the optionals, their keys must be missing from the file rather than written
            // as null.
            job.maxDepth.reset();
            job.pending.reset();
        }
        // The job is placed on the scan host first; writeJob then persists it and replaces
        // updatedAt.
        catalog->scanHost()->job() = job;
        const QDateTime before = QDateTime::currentDateTimeUtc();
        CatalogSeeding::writeJob(*catalog);
        const QDateTime after = QDateTime::currentDateTimeUtc();

        const ScanJob& written = catalog->currentJob();
        // One millisecond of slack either side allows for the precision of the stored stamp.
        EXPECT_GE(written.updatedAt, before.addMSecs(-1));
        EXPECT_LE(written.updatedAt, after.addMSecs(1));

        const QByteArray bytes = readAll(jobPath(env));
        // No newline and no space after a colon means the compact JSON form.
        EXPECT_FALSE(bytes.contains('\n'));
        EXPECT_FALSE(bytes.contains("\": "));
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        // Seconds since 2001-01-01T00:00:00Z.
        const double seconds = object.value(QStringLiteral("updatedAt")).toDouble();
        // Epoch milliseconds become seconds, then the offset from the Unix epoch to 2001 is
        // removed, to within 2 ms.
        EXPECT_NEAR(seconds, double(written.updatedAt.toMSecsSinceEpoch()) / 1000.0 - 978307200.0, 0.002);
        EXPECT_EQ(object.contains(QStringLiteral("maxDepth")), withOptionals);
        EXPECT_EQ(object.contains(QStringLiteral("pending")), withOptionals);
        // sampleJob never sets unlisted, so the key must be missing.
        EXPECT_FALSE(object.contains(QStringLiteral("unlisted")));

        const Result<ScanJob> decoded =
            RecordJson::decodeRecordBytes<ScanJob>(bytes, RecordJson::DateForm::Since2001);
        ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
        EXPECT_EQ(jobJson(decoded.value()), jobJson(written));
    }
}

TEST(CatalogJobTest, TheNextStartOffersTheJobAndClearingForgetsIt) {
    CatalogTestEnv env;
    const ScanJob job = sampleJob();
    // The file is written before the catalog exists, so start-up is what reads it.
    Files::writeBytes(jobPath(env), jobJson(job));

    const auto catalog = env.makeCatalog();
    ASSERT_TRUE(catalog->pausedJob().has_value());
    EXPECT_EQ(jobJson(*catalog->pausedJob()), jobJson(job));

    int pausedChanged = 0;
    QObject::connect(catalog.get(), &Catalog::pausedJobChanged, catalog.get(), [&] { ++pausedChanged; });
    // Clearing removes the file, drops the paused job and emits the signal once.
    catalog->clearJob();
    EXPECT_FALSE(QFileInfo::exists(jobPath(env)));
    EXPECT_FALSE(catalog->pausedJob());
    EXPECT_EQ(pausedChanged, 1);

    // Nothing left to remove: still quiet, and nothing to announce.
    catalog->clearJob();
    EXPECT_FALSE(catalog->pausedJob());
    EXPECT_EQ(pausedChanged, 1);
}

TEST(CatalogJobTest, AJobThatCannotBeWrittenIsLeftSilently) {
    CatalogTestEnv env;
    const auto catalog = env.makeCatalog();
    // Something that is not a file sits where the job goes.
    Files::makeFolder(jobPath(env) + QStringLiteral("/inside"));
    const bool wasHeadless = ErrorLog::headless();
    // Logging is switched on here so that any report would reach the error log; the previous mode
    // is restored right after writing.
    ErrorLog::setHeadless(false);
    catalog->scanHost()->job() = sampleJob();
    CatalogSeeding::writeJob(*catalog);
    ErrorLog::setHeadless(wasHeadless);

    EXPECT_TRUE(QFileInfo(jobPath(env)).isDir());
    EXPECT_TRUE(QFileInfo::exists(jobPath(env) + QStringLiteral("/inside")));
    // The job path must not appear in the log, and the folder must stay untouched.
    EXPECT_FALSE(readAll(ErrorLog::url()).contains("scanjob")) << "no message, no log line";
}

TEST(CatalogJobTest, AFileThatIsNotAJobOffersNothingAndIsKept) {
    QByteArray valid = jobJson(sampleJob());
    QByteArray wrongType = valid;
    // The value becomes a string where a number is expected.
    wrongType.replace("\"rootIndex\":1", "\"rootIndex\":\"1\"");
    ASSERT_NE(wrongType, valid);
    QJsonObject missingKey = QJsonDocument::fromJson(valid).object();
    missingKey.remove(QStringLiteral("done"));

    const QByteArray cases[] = {
        QByteArray("garbage"),
        QByteArray(),
        QByteArray("[]"),
        QByteArray("{}"),
        valid.left(valid.size() / 2),
        wrongType,
        QJsonDocument(missingKey).toJson(QJsonDocument::Compact),
        QByteArray("{\"libraries\":[],\"roots\":[]}"),
        QByteArray(valid).insert(1, "\"rootIndex\":0,"), // a key given twice
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        // Each case gets a fresh environment, so no file or log carries over between cases.
        CatalogTestEnv env;
        Files::writeBytes(jobPath(env), bytes);
        const auto catalog = env.makeCatalog();
        EXPECT_FALSE(catalog->pausedJob());
        // An unreadable job file is kept byte for byte, not deleted.
        EXPECT_EQ(readAll(jobPath(env)), bytes);
    }
}

// A job file edited by hand, or damaged, may hold paths the scan would take for others: a
// relative root stores relative library paths, a root with ".." and folders outside their root
// record the same bundles twice under two spellings. What is not a clean absolute path at or
// below its root is left out, with one line in the error log.
TEST(CatalogJobTest, AJobIsCleanedBeforeItIsTrusted) {
    const bool wasHeadless = ErrorLog::headless();
    ErrorLog::setHeadless(false);
    // The scope guard restores the logging mode even if an ASSERT returns early.
    const auto restore = qScopeGuard([&] { ErrorLog::setHeadless(wasHeadless); });

    ScanJob written = sampleJob();
    written.roots = {QStringLiteral("Movies/Relative"), QStringLiteral("/Volumes/Old/../Media/"),
                     QStringLiteral("/Users/me//Movies/./Cuts"), QStringLiteral("")};
    // Index 1 is the spelling with "..", which cleans to "/Volumes/Media".
    written.rootIndex = 1; // "/Volumes/Media"
    written.pending = QList<PendingDir>{
        {QStringLiteral("/Volumes/Media"), 0},
        {QStringLiteral("/Volumes/Media/B/./C/"), 2},
        {QStringLiteral("/Volumes/Media/../Elsewhere"), 1},
        {QStringLiteral("/Volumes/MediaPlus/D"), 1},
        {QStringLiteral("B/E"), 2},
    };
    written.found = {QStringLiteral("/Volumes/Media/A/Cut.fcpbundle"),
                     QStringLiteral("/Volumes/Media/A/../A/Cut.fcpbundle/"),
                     QStringLiteral("/Volumes/Media/../Other/Cut.fcpbundle"),
                     QStringLiteral("A/Relative.fcpbundle")};
    written.done = {QStringLiteral("/Volumes/Media//A/Cut.fcpbundle"),
                    QStringLiteral("/Volumes/Cut.fcpbundle")};
    written.unlisted = QList<QString>{QStringLiteral("/Volumes/Media/Locked"), QStringLiteral("/Private")};

    ScanJob expected = written;
    // The relative and empty roots go; the others are normalised, dropping "..", ".", doubled
    // slashes and trailing slashes.
    expected.roots = {QStringLiteral("/Volumes/Media"), QStringLiteral("/Users/me/Movies/Cuts")};
    // The dropped relative root came before the current one, so the index moves from 1 to 0.
    expected.rootIndex = 0;
    expected.pending =
        QList<PendingDir>{{QStringLiteral("/Volumes/Media"), 0}, {QStringLiteral("/Volumes/Media/B/C"), 2}};
    // The second spelling cleans to the first and is kept once; the ".." path and the relative
    // path fall outside the root.
    expected.found = {QStringLiteral("/Volumes/Media/A/Cut.fcpbundle")}; // one spelling, once
    expected.done = {QStringLiteral("/Volumes/Media/A/Cut.fcpbundle")};
    // "/Private" is outside every root.
    expected.unlisted = QList<QString>{QStringLiteral("/Volumes/Media/Locked")};

    CatalogTestEnv env;
    Files::writeBytes(jobPath(env), jobJson(written));
    const auto catalog = env.makeCatalog();
    ASSERT_TRUE(catalog->pausedJob().has_value());
    EXPECT_EQ(jobJson(*catalog->pausedJob()), jobJson(expected));

    const QStringList lines = QString::fromUtf8(readAll(ErrorLog::url())).split('\n', Qt::SkipEmptyParts);
    // Many entries are dropped, yet the log gets exactly one warning line, which ends with the job
    // file's path.
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.at(0).contains(" WARN catalogue: ")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith("  path: " + jobPath(env))) << lines.at(0).toStdString();
    EXPECT_EQ(readAll(jobPath(env)), jobJson(written)) << "the file itself is left as it was";
}

// The current root may itself be the one left out: the job goes on with the next good root,
// from its start. With no good root left there is nothing to resume.
TEST(CatalogJobTest, AJobWhoseRootIsLeftOutGoesOnWithTheNextOrIsIgnored) {
    const bool wasHeadless = ErrorLog::headless();
    ErrorLog::setHeadless(false);
    const auto restore = qScopeGuard([&] { ErrorLog::setHeadless(wasHeadless); });

    const struct {
        const char* what;
        QList<QString> roots;
        qint64 rootIndex;
        std::optional<QList<QString>> expectedRoots; // nothing: no paused job
        qint64 expectedIndex;
    } cases[] = {
        {"the current root is relative",
         {QStringLiteral("/Volumes/A"), QStringLiteral("Relative"), QStringLiteral("/Volumes/B")},
         1,
         QList<QString>{QStringLiteral("/Volumes/A"), QStringLiteral("/Volumes/B")},
         1},
        {"the last root is relative",
         {QStringLiteral("/Volumes/A"), QStringLiteral("Relative")},
         1,
         QList<QString>{QStringLiteral("/Volumes/A")},
         1},
        {"no root is absolute", {QStringLiteral("Movies"), QStringLiteral("./Cuts")}, 0, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScanJob written = sampleJob();
        written.roots = c.roots;
        written.rootIndex = c.rootIndex;
        // The pending entry and the found library sit under the current root, so they are dropped
        // together with that root.
        written.pending = QList<PendingDir>{{c.roots.at(c.rootIndex) + QStringLiteral("/Sub"), 1}};
        written.found = {c.roots.at(c.rootIndex) + QStringLiteral("/L.fcpbundle")};
        written.discoveryDone = true;
        CatalogTestEnv env;
        Files::writeBytes(jobPath(env), jobJson(written));
        const auto catalog = env.makeCatalog();
        ASSERT_EQ(catalog->pausedJob().has_value(), c.expectedRoots.has_value());
        if (c.expectedRoots) {
            ScanJob expected = written;
            expected.roots = *c.expectedRoots;
            // startRoot builds the expected progress, so the job restarts the chosen root from its
            // start instead of keeping the old progress.
            expected.startRoot(c.expectedIndex);
            EXPECT_EQ(jobJson(*catalog->pausedJob()), jobJson(expected));
        }
        const QStringList lines = QString::fromUtf8(readAll(ErrorLog::url())).split('\n', Qt::SkipEmptyParts);
        // Even when no paused job is offered, the drop is logged once.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.at(0).contains(" WARN catalogue: ") &&
                    lines.at(0).endsWith("  path: " + jobPath(env)))
            << lines.at(0).toStdString();
    }
}
