/*
 * Checks how the command line is read: the program's table of switches, how a table is dispatched,
 * and when a run needs no window. It also checks how a scan path on the windowed start is refused,
 * how a depth argument is parsed, and how path arguments are cleaned and libraries judged
 * unreadable. Dispatch goes through tables built from Recorder rows, so no diagnostic runs. Each
 * row counts the whole argument list, the program's path included, against its minimum, and tries
 * only the first argument after the path as its switch. When nothing matches, dispatch answers
 * with no status, which means the windowed start.
 */
#include "Shell/CommandLine.h"

#include "Platform/Services.h"
#include "Tests/Fakes/FakeAccessibility.h"
#include "Tests/Fakes/FakeMainBundle.h"
#include "Tests/Fakes/FileGates.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Harness/QtPrinters.h"
#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace pellimor;

namespace {

// A table whose actions record which row ran and with what, so the dispatcher's rules can be
// checked without running any diagnostic.
struct Recorder {
    // Labels of the rows whose actions ran, in the order they ran.
    QStringList ran;
    // The argument list each action received, one entry per run, kept in step with `ran`.
    QList<QStringList> arguments;

    // The action captures the recorder by pointer, so the recorder has to outlive any table built
    // from its rows. `minimum` counts the program's path too: 3 means the path, the switch and one
    // argument.
    CommandLine::Switch row(const QString& label, const QString& name, qsizetype minimum, int status = 0) {
        return {name, minimum,
                [this, label, status](const QStringList& args, const CommandLine::Print& print) {
                    ran.append(label);
                    arguments.append(args);
                    // The label is also printed, so a test can check that output goes through the
                    // writer passed to dispatch.
                    print(label);
                    return status;
                }};
    }
};

struct Captured {
    QStringList lines;
    // The writer captures this object, so `lines` fills only while the object lives.
    CommandLine::Print print() {
        return [this](const QString& line) { lines.append(line); };
    }
};

// Puts a program path first, as a real argv has it, so the switch sits at index 1 where dispatch
// looks for it.
QStringList argv(std::initializer_list<const char*> items) {
    QStringList list{QStringLiteral("/usr/bin/tovlin")};
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

} // namespace

// Row order matters because dispatch takes the first row whose name and minimum fit. Each count
// includes the program's path, so "--safetycopy" at 4 needs two arguments after it.
TEST(CommandLineTest, theProgramsSwitchesAreTriedInTheirOrderWithTheirMinimumCounts) {
    QList<QPair<QString, qsizetype>> rows;
    for (const CommandLine::Switch& row : CommandLine::switches())
        rows.append({row.name, row.minimumCount});
    const QList<QPair<QString, qsizetype>> expected = {{"--safetycopy", 4},
                                                       {"--axcheck", 2},
                                                       {"--check", 3},
                                                       {"--cleanup-plan", 3},
                                                       {"--missing-search", 4},
                                                       {"--missing-files", 3},
                                                       {"--plugins", 3},
                                                       {"--selftest-cleanup", 2},
                                                       {"--ask-manual", 3},
                                                       {"--selftest-prefs", 2},
                                                       {"--selftest-search", 2},
                                                       {"--selftest-eject", 2},
                                                       {"--selftest-bar", 2},
                                                       {"--selftest-deroom", 2},
                                                       {"--selftest-report", 2},
                                                       {"--discover", 3},
                                                       {"--dump", 3}};
    EXPECT_EQ(rows, expected);
}

// withHelp puts "--help" and "--version" ahead of the given rows. "--help" prints exactly usage()
// of that table, returns 0 and runs no row's action.
TEST(CommandLineTest, theUsageIsDrawnFromTheTableItHelpsWith) {
    // Every row of the program's own table says what it takes and does.
    for (const CommandLine::Switch& row : CommandLine::switches())
        EXPECT_FALSE(row.what.isEmpty()) << row.name.toStdString();

    Recorder recorder;
    QList<CommandLine::Switch> table = {recorder.row("A", "--a", 3), recorder.row("B", "--b", 2)};
    table.front().arguments = QStringLiteral("LIBRARY");
    table.front().what = QStringLiteral("does a");
    const QList<CommandLine::Switch> whole = CommandLine::withHelp(table);
    QStringList names;
    for (const CommandLine::Switch& row : whole)
        names.append(row.name);
    EXPECT_EQ(names, (QStringList{"--help", "--version", "--a", "--b"}));

    Captured out;
    EXPECT_EQ(CommandLine::dispatch(argv({"--help"}), whole, out.print()), std::optional<int>(0));
    EXPECT_EQ(out.lines, CommandLine::usage(whole));
    EXPECT_TRUE(recorder.ran.isEmpty());
    // Returns the first printed line starting with `start`, with runs of spaces collapsed, so
    // column padding in the usage doesn't matter.
    const auto lineOf = [&out](const QString& start) {
        for (const QString& line : std::as_const(out.lines)) {
            if (line.startsWith(start))
                return line.simplified();
        }
        return QString();
    };
    EXPECT_EQ(lineOf(QStringLiteral("  --help ")), QStringLiteral("--help prints this text"));
    EXPECT_EQ(lineOf(QStringLiteral("  --a ")), QStringLiteral("--a LIBRARY does a"));
    // A row without its line is still listed, by name.
    EXPECT_EQ(lineOf(QStringLiteral("  --b")), QStringLiteral("--b"));
}

TEST(CommandLineTest, dispatchRulesOnOrderCountsAndPosition) {
    struct Case {
        const char* what;
        QStringList args;
        std::optional<QString> ran; // the row that ran, nothing for the windowed start
    };
    const QList<Case> cases = {
        {"a switch with enough arguments runs", argv({"--a", "lib"}), "A"},
        {"arguments beyond the minimum are ignored", argv({"--a", "lib", "more", "--b"}), "A"},
        {"too few for the first row, the next row of that name with a lower minimum wins", argv({"--a"}),
         "A2"},
        {"a switch of minimum 2 runs alone", argv({"--b"}), "B"},
        {"the first of two matching rows wins", argv({"--c", "x"}), "C"},
        {"too few arguments for every row: windowed start", argv({"--d"}), std::nullopt},
        {"a switch as the third argument is ignored", argv({"lib", "--b"}), std::nullopt},
        {"a switch after a start-up switch is ignored", argv({"--resume", "--b"}), std::nullopt},
        {"the program's path alone: windowed start", argv({}), std::nullopt},
        {"no arguments at all: windowed start", QStringList(), std::nullopt},
        {"switches are compared case-sensitively", argv({"--B"}), std::nullopt},
        {"and exactly", argv({"--b "}), std::nullopt},
        {"a prefix is no match", argv({"--bb"}), std::nullopt},
        {"a single dash is no match", argv({"-b"}), std::nullopt},
        {"an unknown switch: windowed start", argv({"--scan", "/x"}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        // Two "--a" rows with different minimums check the fall-through to a lower minimum. Two
        // "--c" rows with equal minimums check that the first one wins. "--d" needs 4 items, which
        // no case supplies. Worked through: argv({"--a"}) has 2 items, so A (3) fails and A2 (2)
        // runs.
        const QList<CommandLine::Switch> table = {
            recorder.row("A", "--a", 3), recorder.row("A2", "--a", 2), recorder.row("B", "--b", 2),
            recorder.row("C", "--c", 3), recorder.row("C2", "--c", 3), recorder.row("D", "--d", 4),
        };
        Captured out;
        const std::optional<int> status = CommandLine::dispatch(c.args, table, out.print());
        if (c.ran) {
            ASSERT_TRUE(status.has_value());
            EXPECT_EQ(recorder.ran, QStringList{*c.ran});
            // The action gets the full list, program path and ignored extra arguments included,
            // not just what follows the switch.
            EXPECT_EQ(recorder.arguments, QList<QStringList>{c.args}) << "the action gets the whole list";
            EXPECT_EQ(out.lines, QStringList{*c.ran}) << "output goes through the given writer";
        } else {
            // No status means the windowed start. In that case nothing may run or print.
            EXPECT_FALSE(status.has_value());
            EXPECT_TRUE(recorder.ran.isEmpty());
            EXPECT_TRUE(out.lines.isEmpty());
        }
    }
}

// The fault this guards: any argument beginning with "--" was taken for a self-test's, so a
// window started with "--scan FOLDER" or "--resume" wrote nothing to the error log for its
// whole session. Only a run of a switch, which prints and exits, leaves the log alone.
TEST(CommandLineTest, onlyARunOfASwitchGoesWithoutAWindow) {
    // Uses the program's real table. A switch counts only at index 1 with enough arguments for its
    // row. "--discover /Volumes 2 --scan" has 5 items against a minimum of 3, so the extra
    // "--scan" doesn't matter.
    struct Case {
        QStringList args;
        bool withoutWindow;
    };
    const QList<Case> cases = {
        {{"tovlin"}, false},
        {{"tovlin", "--scan", "/Volumes/Media/Films"}, false},
        {{"tovlin", "--resume"}, false},
        {{"tovlin", "--resume", "--scan", "Films"}, false},
        {{"tovlin", "-platform", "offscreen"}, false},
        {{"tovlin", "--check"}, false},                      // too few arguments: the window
        {{"tovlin", "/Volumes/A", "--check", "Lib"}, false}, // not the first argument
        {{"tovlin", "--Check", "Lib.fcpbundle"}, false},     // compared exactly
        {{"tovlin", "--check", "Lib.fcpbundle"}, true},
        {{"tovlin", "--selftest-bar"}, true},
        {{"tovlin", "--discover", "/Volumes", "2", "--scan"}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandLine::runsWithoutWindow(c.args, CommandLine::switches()), c.withoutWindow)
            << c.args.join(' ').toStdString();
    }
}

// A path the windowed start would scan and watch is one it can keep: not empty (that scans the
// working folder) and a name that comes back from its text.
TEST(CommandLineTest, theWindowedStartRefusesAScanPathItCannotKeep) {
    // Bytes rather than QString, so an argument that isn't valid UTF-8 can reach unusableScanPath
    // as main would pass it.
    struct Case {
        std::vector<QByteArray> args;
        const char* refused; // a word of the line, or nothing when taken
    };
    // The empty fourth argument is refused while "Films" in the same place is taken, so arguments
    // past the first scan path are checked too. "--scan" with nothing after it is taken.
    const std::vector<Case> cases = {
        {{"tovlin"}, nullptr},
        {{"tovlin", "--scan", "/Volumes/Media", "Films"}, nullptr},
        {{"tovlin", "--scan", "/Volumes/Médias"}, nullptr},
        {{"tovlin", "--scan"}, nullptr},
        {{"tovlin", "", "--resume"}, nullptr}, // not a path of the scan
        {{"tovlin", "--scan", "/Volumes/Media", ""}, "empty path"},
        {{"tovlin", "--scan", "/Volumes/Lib\xff\xfe"}, "valid UTF-8"},
    };
    for (const Case& c : cases) {
        // Holds pointers into each case's byte arrays, which stay alive for the iteration.
        std::vector<const char*> argv;
        for (const QByteArray& arg : c.args)
            argv.push_back(arg.constData());
        const std::optional<QString> why = CommandLine::unusableScanPath(int(argv.size()), argv.data());
        // The last argument is shown in failure messages, but only when there is one past the
        // first switch.
        const std::string shown = c.args.size() > 2 ? c.args.back().toStdString() : std::string();
        if (!c.refused) {
            EXPECT_EQ(why, std::nullopt) << shown;
            continue;
        }
        ASSERT_TRUE(why.has_value()) << shown;
        EXPECT_TRUE(why->contains(QLatin1String(c.refused))) << why->toStdString();
        // Every refusal ends by saying that nothing was started, whatever the reason it names.
        EXPECT_TRUE(why->endsWith(QStringLiteral("nothing was started."))) << why->toStdString();
    }
}

// Runs the table with both 0 and 1, so the action's return value can't pass by matching a fixed
// status.
TEST(CommandLineTest, theActionsExitStatusIsTheProgramsStatus) {
    for (const int wanted : {0, 1}) {
        Recorder recorder;
        const QList<CommandLine::Switch> table = {recorder.row("T", "--selftest-x", 2, wanted)};
        Captured out;
        EXPECT_EQ(CommandLine::dispatch(argv({"--selftest-x"}), table, out.print()),
                  std::optional<int>(wanted));
    }
}

// The two-argument dispatch uses the program's own table. Worked through: "--safetycopy /tmp" has
// 3 items against a minimum of 4, so it falls through. "--check=/tmp" is not the name "--check",
// because names are compared exactly.
TEST(CommandLineTest, theProgramsSwitchesWithTooFewArgumentsGoOnToTheWindowedStart) {
    // None of these may run a diagnostic; each must print nothing.
    const QList<QStringList> cases = {
        argv({}),
        argv({"--check"}),
        argv({"--safetycopy"}),
        argv({"--safetycopy", "/tmp"}),
        argv({"--cleanup-plan"}),
        argv({"--missing-files"}),
        argv({"--plugins"}),
        argv({"--discover"}),
        argv({"--dump"}),
        argv({"--resume"}),
        argv({"--scan", "/tmp"}),
        argv({"/tmp", "--check", "/tmp"}),
        argv({"--Check", "/tmp"}),
        argv({"--check=/tmp", "/tmp"}),
        argv({"/tmp", "--axcheck"}),
        argv({"--AXcheck"}),
        argv({"-axcheck"}),
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        Captured out;
        EXPECT_FALSE(CommandLine::dispatch(args, out.print()).has_value());
        EXPECT_TRUE(out.lines.isEmpty());
    }
}

// --axcheck needs only the path and the switch. It prints whether the process is trusted, the
// bundle path, and the executable path, or "?" when that path is empty.
TEST(CommandLineTest, axcheckAnswersThroughThePlatformLayerWithoutAPrompt) {
    struct Case {
        const char* what;
        bool trusted;
        QString executable;
        QStringList args;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"trusted",
         true,
         "/opt/Tovlin/bin/tovlin",
         argv({"--axcheck"}),
         {"AXIsProcessTrusted: true", "bundle: /opt/Tovlin/bin", "executable: /opt/Tovlin/bin/tovlin"}},
        {"not trusted, later arguments ignored",
         false,
         "/opt/Tovlin/bin/tovlin",
         argv({"--axcheck", "--check", "/tmp"}),
         {"AXIsProcessTrusted: false", "bundle: /opt/Tovlin/bin", "executable: /opt/Tovlin/bin/tovlin"}},
        {"no executable known",
         false,
         "",
         argv({"--axcheck"}),
         {"AXIsProcessTrusted: false", "bundle: /opt/Tovlin/bin", "executable: ?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept as a shared pointer so the test can read the fake's counters after dispatch.
        const auto accessibility = std::make_shared<test::FakeAccessibility>(c.trusted);
        platform::Services fakes;
        fakes.accessibility = accessibility;
        fakes.bundle = std::make_shared<test::FakeMainBundle>(QVariantMap(), "/opt/Tovlin/bin", c.executable);
        // Declared inside the loop, so each case's fakes are in place while its dispatch runs.
        const platform::ScopedServices scope(fakes);

        Captured out;
        EXPECT_EQ(CommandLine::dispatch(c.args, out.print()), std::optional<int>(0));
        EXPECT_EQ(out.lines, c.expected);
        // Exactly one trust question and no prompt for each run of --axcheck, whatever the later
        // arguments are.
        EXPECT_EQ(accessibility->questions(), 1);
        EXPECT_EQ(accessibility->prompts(), 0) << "a diagnostic never puts up the permission prompt";
    }
}

// Accepted: an optional sign and ASCII decimal digits, leading zeros included, over the full
// qint64 range. Refused: one past the maximum, whitespace, decimal points, hex, exponents and
// digits from other scripts.
TEST(CommandLineTest, wholeNumbersForTheDepthArgument) {
    struct Case {
        QString text;
        std::optional<qint64> value;
    };
    const QList<Case> cases = {
        {"5", 5},
        {"0", 0},
        {"1", 1},
        {"-1", -1},
        {"+2", 2},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"5a", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5.0", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {QStringLiteral("\u0665"), std::nullopt}, // a digit of another script
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CommandLine::wholeNumber(c.text), c.value);
    }
}

// Relative paths resolve against the current folder. "..", doubled slashes and trailing slashes
// are removed. Spaces and accented letters stay as written.
TEST(CommandLineTest, pathArgumentsAreAbsoluteAndClean) {
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(CommandLine::pathArgument("Lib.fcpbundle"), cwd + "/Lib.fcpbundle");
    EXPECT_EQ(CommandLine::pathArgument("a/../Lib.fcpbundle/"), cwd + "/Lib.fcpbundle");
    EXPECT_EQ(CommandLine::pathArgument("/Volumes//Media/Lib.fcpbundle/"), "/Volumes/Media/Lib.fcpbundle");
    EXPECT_EQ(CommandLine::pathArgument("/Volumes/Media/My Lib é.fcpbundle"),
              "/Volumes/Media/My Lib é.fcpbundle");
}

// A path is unreadable when nothing at it shows a library. That covers a missing path, an empty
// folder, a folder with no event file, a plain file, or a database link that points nowhere. A
// database file, a version list, a database that is a pipe, or an event file one folder down is
// enough to read it.
TEST(CommandLineTest, onlyWhatHoldsNothingOfALibraryIsUnreadable) {
    const QString folder = test::TestEnv::freshDir(QStringLiteral("unreadable"));
    // Makes the folder first, then lets `fill` put the case's contents in it, and returns the
    // folder's path.
    const auto bundle = [&](const char* name, const std::function<void(const QString&)>& fill) {
        const QString path = QDir(folder).filePath(QString::fromUtf8(name));
        QDir().mkpath(path);
        fill(path);
        return path;
    };
    const auto write = [](const QString& path) { fixtures::FixtureFiles::writeBytes(path, "x"); };
    // Keeps each named pipe alive until every case has been checked.
    std::vector<std::unique_ptr<test::NamedPipe>> pipes;
    struct Case {
        const char* what;
        QString path;
        bool unreadable;
    };
    const Case cases[] = {
        {"no such path", folder + "/Gone.fcpbundle", true},
        {"an empty folder", bundle("Empty.fcpbundle", [](const QString&) {}), true},
        {"a folder whose subfolder is no event",
         bundle("Plain", [&](const QString& p) { write(p + "/Day 1/A001.mov"); }), true},
        {"a file",
         [&] {
             // A plain file under a bundle's name, so a file alone is not taken for a library.
             write(folder + "/File.fcpbundle");
             return folder + "/File.fcpbundle";
         }(),
         true},
        {"a database link to nothing",
         bundle("Dangling.fcpbundle",
                [](const QString& p) { QFile::link(p + "/nowhere", p + "/CurrentVersion.flexolibrary"); }),
         true},
        {"a database",
         bundle("Db.fcpbundle", [&](const QString& p) { write(p + "/CurrentVersion.flexolibrary"); }), false},
        {"a version list only",
         bundle("Plist.fcpbundle", [&](const QString& p) { write(p + "/CurrentVersion.plist"); }), false},
        {"a database that is a pipe",
         bundle("Pipe.fcpbundle",
                [&](const QString& p) {
                    // Only the pipe's name is checked here; the database counts even though it is
                    // no regular file.
                    pipes.push_back(std::make_unique<test::NamedPipe>(p + "/CurrentVersion.flexolibrary"));
                }),
         false},
        {"an event only",
         bundle("Events.fcpbundle", [&](const QString& p) { write(p + "/Day 1/CurrentVersion.fcpevent"); }),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> line = CommandLine::unreadableLibrary(c.path);
        if (c.unreadable)
            EXPECT_EQ(line, "Can't read the library at " + c.path + ".");
        else
            EXPECT_EQ(line, std::nullopt);
    }
}

// Decoded as UTF-8, so the accented folder name comes through unchanged.
TEST(CommandLineTest, argumentsKeepEveryByteOfAFileName) {
    const char* raw[] = {"/usr/bin/tovlin", "--dump", "/Volumes/Média/Lib.fcpbundle"};
    EXPECT_EQ(CommandLine::arguments(3, raw),
              (QStringList{"/usr/bin/tovlin", "--dump", QString::fromUtf8("/Volumes/Média/Lib.fcpbundle")}));
}
