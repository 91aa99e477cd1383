#include "Shell/CommandLine.h"

#include "App/SizeBar.h"
#include "Manual/ProblemReport.h"
#include "Platform/Accessibility.h"
#include "Platform/Services.h"
#include "Sidebar/VolumeEject.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QVariantMap>
#include <cstdio>
#include <memory>

namespace pellimor::CommandLine {

namespace {

// "--axcheck": whether the program may press Final Cut Pro's prompts, and where it runs from
// (the permission belongs to one bundle and executable, so a user granting it needs both).
// Asks without the permission prompt: a diagnostic must not put a dialog in front of the
// user. Always 0, also when not trusted.
int axCheck(const QStringList& /*args*/, const Print& print) {
    const platform::Services services = platform::services();
    const bool trusted = services.accessibility && services.accessibility->isProcessTrusted(false);
    print(QStringLiteral("AXIsProcessTrusted: ") + flag(trusted));
    const QString bundle = services.bundle ? services.bundle->bundlePath() : QString();
    print(QStringLiteral("bundle: ") + bundle);
    const QString executable = services.bundle ? services.bundle->executablePath() : QString();
    print(QStringLiteral("executable: ") + (executable.isEmpty() ? QStringLiteral("?") : executable));
    return 0;
}

// "--selftest-eject": the start-up disk rule of the drive eject, then the toolbar's segment rule.
// Prints nothing; it never touches a drive.
int selfTestEject(const QStringList& /*args*/, const Print& /*print*/) {
    return VolumeEject::selfTest() ? 0 : 1;
}

// "--selftest-bar": the size bar's width rule and tooltip over a table of cases. The self-test
// prints its own line.
int selfTestBar(const QStringList& /*args*/, const Print& print) {
    return SizeBar::selfTest(print) ? 0 : 1;
}

// "--selftest-report": name hiding over a sample error log in a folder of its own. The
// self-test prints its own line.
int selfTestReport(const QStringList& /*args*/, const Print& print) {
    return ProblemReport::selfTest(print) ? 0 : 1;
}

QString usageLine(const QString& left, const QString& what) {
    return QStringLiteral("  ") + left.leftJustified(36) + QLatin1Char(' ') + what;
}

} // namespace

Print standardOutput() {
    return [](const QString& line) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    };
}

QStringList arguments(int argc, const char* const* argv) {
    QStringList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.append(QFile::decodeName(argv[i]));
    return args;
}

std::optional<QString> unusableScanPath(int argc, const char* const* argv) {
    bool afterScan = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (!afterScan) {
            afterScan = bytes == "--scan";
            continue;
        }
        if (bytes.isEmpty())
            return QStringLiteral("Tovlin was given an empty path after --scan; nothing was started.");
        const QString text = QFile::decodeName(bytes);
        if (QFile::encodeName(text) != bytes)
            return QStringLiteral("Tovlin can’t scan “") + text +
                   QStringLiteral(
                       "”: its name isn’t valid UTF-8, so it can’t be kept in the catalogue. Rename "
                       "it and try again; nothing was started.");
    }
    return std::nullopt;
}

const QList<Switch>& switches() {
    // Tried in this order, and listed so by the usage. The numbers are each switch's place in
    // the full list.
    // 9 "--selftest-manual" lays the manual out with Qt Gui, which this library does not link:
    // main() hands dispatch() that row after these (no two rows share a name, so its place in
    // the order changes nothing for dispatch()).
    // "--resume" and "--scan" are never rows here: they go through to the windowed start.
    static const QList<Switch> table = {
        // 1
        {QStringLiteral("--safetycopy"), 4, safetyCopy, QStringLiteral("LIBRARY DESTINATION"),
         QStringLiteral("makes a safety copy of the library in the destination")},
        // 2
        {QStringLiteral("--axcheck"),
         2,
         axCheck,
         {},
         QStringLiteral("says whether Tovlin may answer Final Cut Pro's prompts, and where it runs from")},
        // 3
        {QStringLiteral("--check"), 3, check, QStringLiteral("LIBRARY"),
         QStringLiteral("probes whether the library's database can be read")},
        // 4
        {QStringLiteral("--cleanup-plan"), 3, cleanupPlan, QStringLiteral("LIBRARY"),
         QStringLiteral("lists what free up space would remove and keep, changing nothing")},
        // 5
        {QStringLiteral("--missing-search"), 4, missingSearch, QStringLiteral("LIBRARY FOLDER"),
         QStringLiteral("looks for the library's missing files in the folder, changing nothing")},
        // 6
        {QStringLiteral("--missing-files"), 3, missingFiles, QStringLiteral("LIBRARY"),
         QStringLiteral("lists the library's linked originals whose files are gone")},
        // 7
        {QStringLiteral("--plugins"), 3, plugins, QStringLiteral("LIBRARY"),
         QStringLiteral("lists the plug-ins every event and project uses")},
        // 8
        {QStringLiteral("--selftest-cleanup"),
         2,
         selfTestCleanup,
         {},
         QStringLiteral("self-test of free up space, change signatures and missing files")},
        // 10
        {QStringLiteral("--ask-manual"), 3, askManual, QStringLiteral("WORDS..."),
         QStringLiteral("the manual's sections for a question (and an answer, with TOVLIN_MODEL_URL)")},
        // 11
        {QStringLiteral("--selftest-prefs"),
         2,
         selfTestPrefs,
         {},
         QStringLiteral("self-test of the Final Cut Pro settings backup")},
        // 12
        {QStringLiteral("--selftest-search"),
         2,
         selfTestSearch,
         {},
         QStringLiteral("self-test of the share tags")},
        // 13
        {QStringLiteral("--selftest-eject"),
         2,
         selfTestEject,
         {},
         QStringLiteral("self-test of the drive eject's rules")},
        // 14
        {QStringLiteral("--selftest-bar"), 2, selfTestBar, {}, QStringLiteral("self-test of the size bar")},
        // 15
        {QStringLiteral("--selftest-deroom"),
         2,
         selfTestDeRoom,
         {},
         QStringLiteral("self-test of the DeRoom rules with a park and restore")},
        // 16
        {QStringLiteral("--selftest-report"),
         2,
         selfTestReport,
         {},
         QStringLiteral("self-test of the problem report's name hiding")},
        // 17
        {QStringLiteral("--discover"), 3, discover, QStringLiteral("ROOT [DEPTH]"),
         QStringLiteral("finds the libraries below a folder and prints the walk")},
        // 18
        {QStringLiteral("--dump"), 3, dump, QStringLiteral("LIBRARY"),
         QStringLiteral("prints everything read from one library as JSON")},
    };
    return table;
}

QList<Switch> withHelp(const QList<Switch>& table) {
    QList<Switch> whole = {
        {QStringLiteral("--help"), 2, nullptr, {}, QStringLiteral("prints this text")},
        {QStringLiteral("--version"),
         2,
         [](const QStringList&, const Print& print) {
             print(versionLine());
             return 0;
         },
         {},
         QStringLiteral("prints the version")},
    };
    whole.append(table);
    whole.front().run = [lines = usage(whole)](const QStringList&, const Print& print) {
        for (const QString& line : lines)
            print(line);
        return 0;
    };
    return whole;
}

QStringList usage(const QList<Switch>& table) {
    QStringList lines = {
        QStringLiteral("Usage: tovlin [--scan FOLDER... | --resume]"),
        QStringLiteral("       tovlin SWITCH [ARGUMENTS]"),
        QString(),
        QStringLiteral(
            "Without a switch Tovlin opens its main window on the catalogue and refreshes the watched"),
        QStringLiteral("folders when the catalogue is empty. The window needs a display."),
        usageLine(QStringLiteral("--scan FOLDER..."),
                  QStringLiteral("opens the window and scans the folders, watched from now on")),
        usageLine(QStringLiteral("--resume"), QStringLiteral("opens the window and resumes the paused scan")),
        QString(),
        QStringLiteral("Switches that run without a window, print their outcome and exit:"),
    };
    for (const Switch& row : table)
        lines.append(usageLine(
            row.arguments.isEmpty() ? row.name : row.name + QLatin1Char(' ') + row.arguments, row.what));
    lines += {
        QString(),
        QStringLiteral("Environment:"),
        usageLine(QStringLiteral("TOVLIN_DATA_DIR"),
                  QStringLiteral("the data folder (catalogue, logs), instead of ~/.local/share/Pellimor")),
        usageLine(
            QStringLiteral("TOVLIN_VOLUMES_ROOT"),
            QStringLiteral("the folder whose subfolders are the drives, instead of /media/<login name>")),
        usageLine(QStringLiteral("TOVLIN_FCP_APP"),
                  QStringLiteral(
                      "the Final Cut Pro application folder, instead of /Applications/Final Cut Pro.app")),
        usageLine(QStringLiteral("TOVLIN_MODEL_URL"),
                  QStringLiteral(
                      "a language model server on this computer (a loopback address) for written answers")),
    };
    return lines;
}

QString versionLine() {
    const std::shared_ptr<platform::MainBundle> bundle = platform::services().bundle;
    const QVariantMap info = bundle ? bundle->infoDictionary() : QVariantMap();
    const QString build = info.value(QStringLiteral("CFBundleVersion")).toString();
    return QStringLiteral("Tovlin ") + info.value(QStringLiteral("CFBundleShortVersionString")).toString() +
           (build.isEmpty() ? QString() : QStringLiteral(" (") + build + QStringLiteral(")"));
}

const Switch* find(const QStringList& args, const QList<Switch>& table) {
    if (args.size() < 2)
        return nullptr;
    const QString& candidate = args.at(1);
    for (const Switch& row : table) {
        if (args.size() >= row.minimumCount && candidate == row.name)
            return &row;
    }
    return nullptr;
}

bool runsWithoutWindow(const QStringList& args, const QList<Switch>& table) {
    return find(args, table) != nullptr;
}

std::optional<int> dispatch(const QStringList& args, const QList<Switch>& table, const Print& print) {
    if (const Switch* row = find(args, table))
        return row->run(args, print);
    return std::nullopt;
}

std::optional<int> dispatch(const QStringList& args, const Print& print) {
    return dispatch(args, switches(), print);
}

QString pathArgument(const QString& argument) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(argument));
}

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<qint64> wholeNumber(const QString& text) {
    qsizetype start = 0;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')))
        start = 1;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    // The form is checked above (Qt alone would also take blanks around the digits); what
    // can still fail here is a number beyond 64 bits.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace pellimor::CommandLine
