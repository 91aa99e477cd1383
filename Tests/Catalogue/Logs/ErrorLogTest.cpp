/*
 * Tests the error log against real files: how entries are written and folded, how the file
 * rotates, how entries are read back, where the log lives, the headless switch, and how uncaught
 * exceptions are recorded. The fixture points the data-folder environment variable at a fresh
 * directory and turns headless off, then restores both afterwards. That way url(), log(),
 * started() and reveal() land in that directory, while write() and recent() are given explicit
 * paths. Byte-exact checks use the fixed kWhen stamp, and entries stamped with the real clock are
 * matched with kTime. Blocker files, folders and named pipes placed at the log's name check that
 * nothing else is damaged or read.
 */
#include "Catalogue/Logs/ErrorLog.h"

#include "Platform/Paths.h"
#include "Platform/ProblemReporter.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"
#include "Tests/Fakes/FileGates.h"
#include "Tests/Fakes/RecordingFileManager.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <exception>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace pellimor;
using ErrorLog::Level;
using test::lines;
using test::readAll;
using test::writeFile;

namespace {

// Fixed UTC moment passed to write(), so every expected entry starts with the same stamp text,
// 2025-03-01T09:30:00Z.
const QDateTime kWhen(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC);
// Regex for a stamp taken from the real clock: ISO date and time to the second with a trailing Z,
// as the fixed stamp is written.
const QString kTime = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ");

// A data folder of its own per test, and the log switched on (the test runner's own "--gtest"
// arguments would otherwise make a real run headless).
class ErrorLogTest : public ::testing::Test {
protected:
    // The variable and the headless flag are saved before being changed so TearDown can put back
    // whatever the runner had; freshDir gives each test its own empty folder.
    void SetUp() override {
        m_savedDataDir = qgetenv("TOVLIN_DATA_DIR");
        m_savedHeadless = ErrorLog::headless();
        m_dir = test::TestEnv::freshDir(QStringLiteral("errorlog"));
        qputenv("TOVLIN_DATA_DIR", m_dir.toUtf8());
        ErrorLog::setHeadless(false);
    }
    // Runs even after a failed assertion, so one test's folder and headless setting never carry
    // into the next.
    void TearDown() override {
        qputenv("TOVLIN_DATA_DIR", m_savedDataDir);
        ErrorLog::setHeadless(m_savedHeadless);
    }

    QString m_dir;

private:
    // Previous value of the data-folder variable, written back in TearDown.
    QByteArray m_savedDataDir;
    bool m_savedHeadless = false;
};

} // namespace

TEST_F(ErrorLogTest, EntriesAreOneFoldedLineEach) {
    struct Case {
        Level level;
        QString area;
        QString message;
        std::optional<QString> path;
        QString expected;
    };
    // Vertical tab, form feed, lone CR, CRLF, NEL, line separator, paragraph separator and a
    // trailing LF: each must split the text, and the trailing one must add no empty piece, giving
    // "a | b | c | d | e | f | g | h".
    const QString everyBreak =
        QStringLiteral("a\vb\fc\rd\r\ne") + QChar(0x85) + "f" + QChar(0x2028) + "g" + QChar(0x2029) + "h\n";
    // Folding joins the non-empty, trimmed lines with " | ", for example "First step\n    second
    // step" becomes "First step | second step". A path is added after two spaces as "path: …" and
    // is folded too. An empty message still leaves the space after the area's colon.
    const std::vector<Case> cases{
        {Level::error, "catalogue", "The catalogue could not be saved: The disk is full.", std::nullopt,
         "2025-03-01T09:30:00Z ERROR catalogue: The catalogue could not be saved: The disk is full."},
        {Level::info, "start", "Tovlin 1.2 (7)", std::nullopt,
         "2025-03-01T09:30:00Z INFO start: Tovlin 1.2 (7)"},
        {Level::warn, "window", "First step\n    second step", std::nullopt,
         "2025-03-01T09:30:00Z WARN window: First step | second step"},
        // Three lines with blank (and space-only) lines between them.
        {Level::error, "scan", "Line one\n\n \t \n\tLine two  \n\nLine three\n", std::nullopt,
         "2025-03-01T09:30:00Z ERROR scan: Line one | Line two | Line three"},
        {Level::error, "scan", everyBreak, std::nullopt,
         "2025-03-01T09:30:00Z ERROR scan: a | b | c | d | e | f | g | h"},
        {Level::error, "free-up-space", "Could not move “Render Files” to the Trash.",
         QStringLiteral("/Volumes/Work/Old – copy.fcpbundle"),
         "2025-03-01T09:30:00Z ERROR free-up-space: Could not move “Render Files” to the Trash.  path: "
         "/Volumes/Work/Old – copy.fcpbundle"},
        // The path is part of the folded text.
        {Level::error, "missing-files", "Copy failed\n", QStringLiteral("/tmp/a\nb"),
         "2025-03-01T09:30:00Z ERROR missing-files: Copy failed | path: /tmp/a | b"},
        {Level::error, "eject", "", std::nullopt, "2025-03-01T09:30:00Z ERROR eject: "},
    };

    // The first entry creates the folders; the rest are appended in order.
    const QString file = m_dir + "/nested/deeper/error-log.txt";
    QStringList expected;
    for (const Case& c : cases) {
        // A 500000-byte cap is far above these eight short entries, so none of the writes may
        // rotate.
        ErrorLog::write(c.level, c.area, c.message, c.path, file, 500000, kWhen);
        expected.append(c.expected + "\n");
    }
    // The whole file is compared at once, so a stray or missing newline anywhere fails the test.
    EXPECT_EQ(QString::fromUtf8(readAll(file)), expected.join(QString()));
    EXPECT_FALSE(QFileInfo::exists(file + ".1"));
}

// An entry that would take the file past the cap starts a new file; reaching the cap exactly
// does not.
TEST_F(ErrorLogTest, RotatesWhenTheEntryWouldPassTheCap) {
    const qint64 cap = 500000;
    const QString message = QStringLiteral("The catalogue could not be saved.");
    // Exact bytes one entry adds, so existing sizes can be set relative to the cap: with cap -
    // entry.size() bytes already there, the entry ends the file exactly at the cap.
    const QByteArray entry = "2025-03-01T09:30:00Z ERROR catalogue: " + message.toUtf8() + "\n";
    const QByteArray older = "an older generation\n";

    struct Case {
        const char* name;
        qint64 existing; // bytes in "error-log.txt" before the entry; -1: no file
        bool rotates;
    };
    // The rule tested is existing + entry size against the cap. Equal or below appends the entry;
    // one byte or more above rotates first. With no file at all, the entry simply starts one.
    for (const Case c :
         {Case{"fills the file exactly", cap - entry.size(), false},
          Case{"one byte past the cap", cap - entry.size() + 1, true},
          Case{"10 bytes to spare", cap - entry.size() - 10, false},
          Case{"10 bytes past the cap", cap - entry.size() + 10, true}, Case{"no file yet", -1, false}}) {
        SCOPED_TRACE(c.name);
        const QString file = test::TestEnv::freshDir("rotation") + "/error-log.txt";
        // A seeded older generation makes rotation visible: rotating must replace it with the old
        // current file, and not rotating must leave it alone.
        writeFile(file + ".1", older);
        QByteArray before;
        if (c.existing >= 0) {
            // Exactly c.existing bytes ending in a newline, so the old file stays line-shaped;
            // c.existing is never 0 here.
            before = QByteArray(c.existing - 1, 'x') + "\n";
            writeFile(file, before);
        }
        ErrorLog::write(Level::error, "catalogue", message, std::nullopt, file, cap, kWhen);
        if (c.rotates) {
            // After rotating, .1 holds the previous current file, and the current file holds only
            // the new entry.
            EXPECT_EQ(readAll(file + ".1"), before);
            EXPECT_EQ(readAll(file), entry);
            // The next small entry joins the new file.
            ErrorLog::write(Level::error, "catalogue", message, std::nullopt, file, cap, kWhen);
            // Two entries of well under 100 bytes stay far below the cap, so the second one
            // appends instead of rotating again.
            EXPECT_EQ(readAll(file), entry + entry);
            EXPECT_EQ(readAll(file + ".1"), before);
        } else {
            EXPECT_EQ(readAll(file + ".1"), older);
            EXPECT_EQ(readAll(file), before + entry);
        }
    }
}

// recent(n) returns the last n non-empty lines of the older generation followed by the current
// file, oldest first.
TEST_F(ErrorLogTest, RecentReadsBothGenerationsOldestFirst) {
    const QString file = m_dir + "/error-log.txt";
    writeFile(file + ".1", "old one\nold two\n");
    // Line breaks of any kind, empty lines dropped, nothing trimmed.
    writeFile(file, "new one\r\n\r\n  new two\n");

    // Four lines exist in all: 3 drops the oldest, 10 returns all four, and 1 keeps only the
    // newest.
    EXPECT_EQ(ErrorLog::recent(3, file), (QStringList{"old two", "new one", "  new two"}));
    EXPECT_EQ(ErrorLog::recent(10, file), (QStringList{"old one", "old two", "new one", "  new two"}));
    EXPECT_EQ(ErrorLog::recent(1, file), QStringList{"  new two"});
    // Zero and negative counts give an empty list rather than failing.
    EXPECT_TRUE(ErrorLog::recent(0, file).isEmpty());
    EXPECT_TRUE(ErrorLog::recent(-2, file).isEmpty());

    // With the current file gone, the older generation alone is read; with neither file there, the
    // result is empty.
    QFile::remove(file);
    EXPECT_EQ(ErrorLog::recent(3, file), (QStringList{"old one", "old two"}));
    EXPECT_TRUE(ErrorLog::recent(3, m_dir + "/missing.txt").isEmpty());

    // What write() produces reads back entry by entry.
    const QString written = m_dir + "/written/error-log.txt";
    // Two folded writes read back as exactly two entries, one per write.
    ErrorLog::write(Level::warn, "window", "slow\nvery slow", std::nullopt, written, 500000, kWhen);
    ErrorLog::write(Level::error, "scan", "failed", QStringLiteral("/x"), written, 500000, kWhen);
    EXPECT_EQ(ErrorLog::recent(150, written),
              (QStringList{"2025-03-01T09:30:00Z WARN window: slow | very slow",
                           "2025-03-01T09:30:00Z ERROR scan: failed  path: /x"}));
}

// A named pipe at the log's name (or its older generation's) is no log to read; reading it would
// hold the log's lock, and every thread that logs, for good.
TEST_F(ErrorLogTest, RecentNeverReadsAPipe) {
    const QString file = m_dir + "/error-log.txt";
    writeFile(file, "new one\n");
    // The pipe sits at the older generation's name; the call must still return and give the
    // current file's line, as if .1 were absent.
    const test::NamedPipe older(file + ".1");
    QStringList lines;
    EXPECT_TRUE(test::returnsUnaided({&older}, [&] { lines = ErrorLog::recent(5, file); }));
    EXPECT_EQ(lines, QStringList{"new one"});
}

// url() follows the variable each time it is asked. When the variable is unset it falls back to
// the program support folder; TearDown sets the variable again.
TEST_F(ErrorLogTest, LivesInTheDataFolder) {
    EXPECT_EQ(ErrorLog::url(), m_dir + "/error-log.txt");
    qunsetenv("TOVLIN_DATA_DIR");
    EXPECT_EQ(ErrorLog::url(), Paths::programSupportFolder() + "/error-log.txt");
}

// log() stamps with the current clock and writes to url(); while headless it creates no file at
// all.
TEST_F(ErrorLogTest, LogWritesNowToTheDataFolderUnlessHeadless) {
    ErrorLog::setHeadless(true);
    ErrorLog::log(Level::error, "scan", "not written");
    EXPECT_FALSE(QFileInfo::exists(ErrorLog::url()));

    ErrorLog::setHeadless(false);
    // The exact second is unknown, so the stamp must fall between the clock readings taken before
    // and after the call.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ErrorLog::log(Level::error, "scan", "written", QStringLiteral("/Volumes/A"));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const QStringList got = lines(ErrorLog::url());
    // A single line also proves the headless call left nothing behind.
    ASSERT_EQ(got.size(), 1);
    const QRegularExpressionMatch m =
        QRegularExpression("^(" + kTime + ") ERROR scan: written  path: /Volumes/A$").match(got[0]);
    ASSERT_TRUE(m.hasMatch()) << got[0].toStdString();
    const qint64 stamp = QDateTime::fromString(m.captured(1), Qt::ISODate).toSecsSinceEpoch();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

// The platform layer's problems, once the error log is their sink: entries of their own level,
// under the same headless rule as every other entry.
TEST_F(ErrorLogTest, PlatformProblemsBecomeEntries) {
    namespace Reporter = platform::ProblemReporter;
    // Routes platform problem reports to logProblem, so the reports below become log entries with
    // the reporter's level.
    Reporter::Scoped sink(ErrorLog::logProblem);
    Reporter::report({Reporter::Level::warn, "settings", "kept aside", QStringLiteral("/c/settings.json.1")});

    // A settings store that cannot save, as the running program meets it.
    const QString blocker = m_dir + "/blocker";
    // A plain file where the settings folder should be makes every save of the store fail.
    writeFile(blocker, "in the way");
    platform::SettingsStore store(blocker + "/settings.json");
    // Two changes whose saves both fail still produce one settings error entry in total, as the
    // two-line count below requires.
    store.setFlag("autoRefresh", true);
    store.setFlag("autoRefresh", false);

    // Once headless, even an error report writes nothing, which the same two-line count confirms.
    ErrorLog::setHeadless(true);
    Reporter::report({Reporter::Level::error, "settings", "not written", std::nullopt});

    const QStringList got = lines(ErrorLog::url());
    ASSERT_EQ(got.size(), 2) << got.join('\n').toStdString();
    EXPECT_TRUE(QRegularExpression("^" + kTime + " WARN settings: kept aside  path: /c/settings\\.json\\.1$")
                    .match(got[0])
                    .hasMatch())
        << got[0].toStdString();
    // Matched loosely with ".*", so only the start of the message and the escaped settings path
    // are fixed.
    EXPECT_TRUE(QRegularExpression("^" + kTime + " ERROR settings: The settings could not be saved.*" +
                                   QRegularExpression::escape(blocker + "/settings.json"))
                    .match(got[1])
                    .hasMatch())
        << got[1].toStdString();
}

// Only the first started() call writes its INFO start line; the second version text must not
// appear.
TEST_F(ErrorLogTest, StartLineIsWrittenOncePerProcess) {
    ErrorLog::started("Tovlin 1.2 (7)");
    ErrorLog::started("Tovlin 9.9 (99)");
    const QStringList got = lines(ErrorLog::url());
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(
        QRegularExpression("^" + kTime + " INFO start: Tovlin 1\\.2 \\(7\\)$").match(got[0]).hasMatch())
        << got[0].toStdString();
}

// Eight threads each write 150 entries to one file. Every line must parse whole and hold exactly
// as many x's as its len field says, so no entry is ever interleaved, split or cut short.
TEST_F(ErrorLogTest, ConcurrentWritesKeepEveryEntryWhole) {
    constexpr int kThreads = 8;
    constexpr int kEntries = 150;
    // Captures the thread, entry number, stated length and x run; the message's "\n end" is folded
    // into " | end".
    const QRegularExpression shape(
        "^2025-03-01T09:30:00Z ERROR scan: t(\\d+) n(\\d+) len(\\d+) (x*) \\| end$");

    // With room for everything, and with a cap small enough to rotate many times meanwhile.
    for (const qint64 cap : {qint64(100000000), qint64(40000)}) {
        // The 100000000-byte cap never rotates, so all 1200 entries must survive. The 40000-byte
        // cap rotates many times and drops older generations, so only line shape and the current
        // file's size are checked.
        SCOPED_TRACE(cap);
        const QString file = test::TestEnv::freshDir("concurrent") + "/error-log.txt";
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, cap, file] {
                for (int n = 0; n < kEntries; ++n) {
                    // Every tenth entry is about 20000 bytes, half the small cap, which forces
                    // frequent rotation; the others range from 40 to 2039 bytes. For example, t =
                    // 3, n = 5 gives 40 + (93 + 85) % 2000 = 218.
                    const int length = (n % 10 == 0) ? 20000 + t : 40 + (t * 31 + n * 17) % 2000;
                    ErrorLog::write(Level::error, "scan",
                                    QStringLiteral("t%1 n%2 len%3 ").arg(t).arg(n).arg(length) +
                                        QString(length, QLatin1Char('x')) + "\n end",
                                    std::nullopt, file, cap, kWhen);
                }
            });
        }
        for (auto& thread : threads)
            thread.join();

        int broken = 0;
        QSet<QString> seen;
        // Older generation first, then the current one; rotation keeps only these two files.
        for (const QString& line : lines(file + ".1") + lines(file)) {
            const QRegularExpressionMatch m = shape.match(line);
            if (!m.hasMatch() || m.captured(4).size() != m.captured(3).toInt())
                ++broken;
            else
                seen.insert(m.captured(1) + "/" + m.captured(2));
        }
        EXPECT_EQ(broken, 0);
        // Only the large cap exceeds 1000000, so this branch is the run without rotation.
        if (cap > 1000000)
            EXPECT_EQ(seen.size(), kThreads * kEntries);
        else
            EXPECT_LE(QFileInfo(file).size(), cap);
    }
}

// A log that cannot be opened loses the entry; nothing that stands in its way is replaced,
// moved or read as a log.
TEST_F(ErrorLogTest, UnopenableLogLosesTheEntryAndDamagesNothing) {
    // A regular file where the log's folder should be: the log cannot be created under it, and the
    // file must keep its content.
    const QString blocker = m_dir + "/blocker";
    writeFile(blocker, "keep me\n");
    ErrorLog::write(Level::error, "scan", "lost", std::nullopt, blocker + "/error-log.txt", 500000, kWhen);
    EXPECT_EQ(readAll(blocker), "keep me\n");
    EXPECT_TRUE(ErrorLog::recent(5, blocker + "/error-log.txt").isEmpty());

    // A folder at the log's name, far past any cap, is neither rotated nor opened.
    const QString folder = m_dir + "/error-log.txt";
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + "/inside.txt", "inside\n");
    // A cap of 1 would rotate any real log, so finding no .1 shows that a folder at the log's name
    // is never treated as the log.
    ErrorLog::write(Level::error, "scan", "lost too", std::nullopt, folder, 1, kWhen);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(folder + ".1"));
    EXPECT_EQ(readAll(folder + "/inside.txt"), "inside\n");
    EXPECT_TRUE(ErrorLog::recent(5, folder).isEmpty());

    // The same through the program's own entry point and reveal.
    auto shell = std::make_shared<test::RecordingFileManager>();
    // Services with a recording shell are made current for the rest of the test, so reveal()
    // requests are captured instead of shown.
    platform::Services fakes;
    fakes.shell = shell;
    platform::ScopedServices scope(fakes);
    // The data folder now names the blocker file: log() must quietly lose its entry, and reveal()
    // still asks to show the path the log would have.
    qputenv("TOVLIN_DATA_DIR", blocker.toUtf8());
    ErrorLog::log(Level::error, "scan", "lost as well");
    ErrorLog::reveal();
    EXPECT_EQ(readAll(blocker), "keep me\n");
    EXPECT_EQ(shell->revealed, QStringList{blocker + "/error-log.txt"});
}

// reveal() creates the missing data folder and an empty log, then asks the shell to show it; a
// later reveal must leave existing content untouched.
TEST_F(ErrorLogTest, RevealCreatesAnEmptyLogAndShowsIt) {
    auto shell = std::make_shared<test::RecordingFileManager>();
    platform::Services fakes;
    fakes.shell = shell;
    platform::ScopedServices scope(fakes);
    // A folder that does not exist yet, so reveal has to make it.
    const QString data = m_dir + "/not yet";
    qputenv("TOVLIN_DATA_DIR", data.toUtf8());

    ErrorLog::reveal();
    EXPECT_EQ(shell->revealed, QStringList{data + "/error-log.txt"});
    EXPECT_TRUE(QFileInfo(data + "/error-log.txt").isFile());
    EXPECT_EQ(QFileInfo(data + "/error-log.txt").size(), 0);

    ErrorLog::log(Level::error, "eject", "busy");
    const QByteArray content = readAll(ErrorLog::url());
    // The second reveal must neither truncate nor rewrite the entry that log() added.
    ErrorLog::reveal();
    EXPECT_EQ(readAll(ErrorLog::url()), content);
    EXPECT_EQ(shell->revealed.size(), 2);
}

namespace crashprobe {
// Exception whose what() is empty, so the crash entry has to fall back to "no reason given".
struct Silent : std::exception {
    const char* what() const noexcept override { return ""; }
};
} // namespace crashprobe

// An exception that escapes a thread ends the process; the handler installed at start
// records it first, then the process aborts as it always did.
TEST(ErrorLogDeathTest, UncaughtExceptionsAreRecordedBeforeTheAbort) {
    // Each case throws from a worker thread inside the dying child process. The parent then reads
    // the child's log from the folder chosen before the child ran. Crash entries have the form
    // "ERROR crash: <type>: <reason>".
    struct Case {
        const char* name;
        void (*thrower)();
        bool headless;
        QString expected; // the entry's text; empty: no entry at all
    };
    const std::vector<Case> cases{
        {"with a reason", [] { throw std::runtime_error("disk on fire"); }, false,
         "ERROR crash: std::runtime_error: disk on fire"},
        {"empty reason", [] { throw crashprobe::Silent(); }, false,
         "ERROR crash: crashprobe::Silent: no reason given"},
        {"not an exception class", [] { throw 42; }, false, "ERROR crash: int: no reason given"},
        {"headless", [] { throw std::logic_error("quiet"); }, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = test::TestEnv::freshDir("crash");
        // All log setup happens in the child, so the parent's variable and headless flag stay as
        // the runner left them; started() comes first, as the handler is installed at start.
        const auto crash = [&] {
            qputenv("TOVLIN_DATA_DIR", dir.toUtf8());
            ErrorLog::setHeadless(c.headless);
            ErrorLog::started("Tovlin test");
            std::thread worker(c.thrower);
            worker.join();
        };
        // The usual terminate message must still appear, so the abort still happens after the
        // entry is written.
        EXPECT_DEATH(crash(), "terminate called after throwing");
        const QString log = dir + "/error-log.txt";
        // In the headless case not even the start line is written, so no log file may exist.
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(log));
        } else {
            // Only the newest line is read, since the start line comes before the crash entry.
            const QStringList last = ErrorLog::recent(1, log);
            ASSERT_EQ(last.size(), 1);
            EXPECT_TRUE(QRegularExpression("^" + kTime + " " + QRegularExpression::escape(c.expected) + "$")
                            .match(last[0])
                            .hasMatch())
                << last[0].toStdString();
        }
    }
}
