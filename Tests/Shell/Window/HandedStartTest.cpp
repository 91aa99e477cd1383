/*
 * Checks HandedStart::carryOut, which takes a later start's arguments and working folder, acts on
 * the running catalogue and returns an Outcome. The first test builds each catalogue state before
 * the call: idle, a paused job read from disk, or a seeded scan. It then checks the outcome and
 * which roots are scanning afterwards. The second test feeds text that cannot be a path and
 * expects notAPath with nothing scanned or stored, then checks which strings canBeAPath accepts.
 */
#include "Shell/HandedStart.h"

#include "Catalogue/Records/RecordJson.h"
#include "Catalogue/Records/ScanOptions.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Support/AtomicFile.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Harness/WindowCatalog.h"

#include <gtest/gtest.h>

using namespace pellimor;
using SingleInstance::Outcome;
using test::CatalogTestEnv;
using test::TestEnv;

// A later start's request against the running catalogue in each state it can be in: what is
// started, and that the answer says truly what happened, so a start that was refused never
// reads as one that was carried out.
TEST(HandedStartTest, carriesOutTheRequestOrSaysWhyNot) {
    const QString folder = TestEnv::freshDir(QStringLiteral("handed"));
    const QString films = QDir(folder).filePath(QStringLiteral("Films"));
    const QString paused = QDir(folder).filePath(QStringLiteral("Paused"));
    const QString running = QDir(folder).filePath(QStringLiteral("Running"));
    for (const QString& path : {films, paused, running})
        QDir().mkpath(path);

    enum class State { idle, onHold, scanning }; // onHold: a scan paused
    struct Case {
        const char* what;
        State state;
        QStringList arguments;
        Outcome outcome;
        QStringList roots; // of the scan running afterwards; none: no scan runs
    };
    const QString prog = QStringLiteral("tovlin");
    // "Films/" is resolved against `folder`, the asking start's folder, so it must come out as
    // `films` among the new scan's roots.
    const QList<Case> cases = {
        {"no arguments", State::idle, {prog}, Outcome::broughtForward, {}},
        {"no arguments while scanning", State::scanning, {prog}, Outcome::broughtForward, {running}},
        {"\"--scan\" without paths", State::idle, {prog, "--scan"}, Outcome::broughtForward, {}},
        {"paths, relative ones from the asking start's folder",
         State::idle,
         {prog, "--scan", "Films/", paused},
         Outcome::scanStarted,
         {films, paused}},
        {"paths over a paused scan", State::onHold, {prog, "--scan", films}, Outcome::scanStarted, {films}},
        {"paths while scanning", State::scanning, {prog, "--scan", films}, Outcome::busy, {running}},
        {"resume", State::onHold, {prog, "--resume"}, Outcome::resumed, {paused}},
        {"resume with nothing paused", State::idle, {prog, "--resume"}, Outcome::nothingToResume, {}},
        {"resume while scanning", State::scanning, {prog, "--resume"}, Outcome::busy, {running}},
        {"resume and paths, something paused",
         State::onHold,
         {prog, "--resume", "--scan", films},
         Outcome::resumedInstead,
         {paused}},
        {"resume and paths, nothing paused",
         State::idle,
         {prog, "--resume", "--scan", films},
         Outcome::scanStarted,
         {films}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogTestEnv env;
        // The paused job is written as scanjob.json into the data folder before the catalogue is
        // made, so makeCatalog finds it; the assertion after the make checks that it was picked
        // up.
        if (c.state == State::onHold) {
            const Result<QByteArray> job = RecordJson::encodeRecordBytes(
                ScanOptions{}.freshJob({paused}, true, QDateTime::currentDateTimeUtc()),
                RecordJson::DateForm::Since2001);
            ASSERT_TRUE(job.ok());
            QDir().mkpath(env.dataDir);
            ASSERT_TRUE(AtomicFile::write(QDir(env.dataDir).filePath(QStringLiteral("scanjob.json")), *job));
        }
        std::unique_ptr<Catalog> catalog = env.makeCatalog();
        ASSERT_EQ(catalog->pausedJob().has_value(), c.state == State::onHold);
        // No real scan of `running` happens: the host's job roots are set by hand and the scanning
        // state is seeded, so the roots check below can compare against `running`.
        if (c.state == State::scanning) {
            catalog->scanHost()->job().roots = {running};
            catalog->seed({.scanning = true});
        }

        // The streamed text names the expected outcome, so a failure shows which answer was
        // wanted.
        EXPECT_EQ(HandedStart::carryOut(*catalog, {c.arguments, folder}), c.outcome)
            << SingleInstance::name(c.outcome).toStdString();
        // A non-empty roots list means a scan must be running after the call; an empty one means
        // none may be.
        EXPECT_EQ(catalog->isScanning(), !c.roots.isEmpty());
        if (!c.roots.isEmpty()) {
            EXPECT_EQ(catalog->scanHost()->job().roots, c.roots);
        }

        // A seeded scan never ends by itself, so it is switched off here; scans the call started
        // are left to finish, and the wait keeps one case's scan from running into the next.
        if (c.state == State::scanning)
            catalog->seed({.scanning = false});
        ASSERT_TRUE(test::waitUntil([&] { return !catalog->isScanning(); }));
    }
}

// The fault this guards: a "--scan" path with a NUL was scanned cut at the NUL and stored
// whole as a watched folder. A request comes over a socket, where any text can arrive.
TEST(HandedStartTest, aRequestWithAnythingThatCannotBeAPathIsRefusedWhole) {
    const QString folder = TestEnv::freshDir(QStringLiteral("not-a-path"));
    const QString films = QDir(folder).filePath(QStringLiteral("Films"));
    QDir().mkpath(films);
    // A one-character string holding U+0000, joined into paths and arguments below.
    const QString nul(QChar(0));
    const QString prog = QStringLiteral("tovlin");
    struct Case {
        const char* what;
        QStringList arguments;
        QString workingFolder;
    };
    // Every case expects notAPath, including a relative or empty working folder, against which a
    // relative path could not be resolved.
    const QList<Case> cases = {
        {"a NUL in a path", {prog, "--scan", films + nul + "x"}, folder},
        {"a NUL in a relative path", {prog, "--scan", "Films" + nul}, folder},
        {"one good path, one empty", {prog, "--scan", films, ""}, folder},
        {"half a surrogate pair", {prog, "--scan", films + QChar(0xD800)}, folder},
        {"a NUL in another argument", {prog, "--resume" + nul, "--scan", films}, folder},
        {"a NUL in the working folder", {prog, "--scan", "Films"}, folder + nul + "x"},
        {"a relative working folder", {prog, "--scan", "Films"}, "work"},
        {"no working folder", {prog, "--scan", films}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogTestEnv env;
        std::unique_ptr<Catalog> catalog = env.makeCatalog();
        EXPECT_EQ(HandedStart::carryOut(*catalog, {c.arguments, c.workingFolder}), Outcome::notAPath);
        EXPECT_FALSE(catalog->isScanning());
        // Nothing may be kept as a watched folder, not even the valid first path of a mixed
        // request.
        EXPECT_TRUE(catalog->roots().isEmpty());
    }

    // What a path can be: anything else but empty, with a NUL or half a pair.
    for (const QString& path : {films, QStringLiteral("relative"), QStringLiteral(" "),
                                QStringLiteral("Café “Jobs”\n2025"), QStringLiteral("\U0001F3AC")})
        EXPECT_TRUE(HandedStart::canBeAPath(path)) << path.toStdString();
}
