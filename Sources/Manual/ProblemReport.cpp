/*
 * Builds the text of a problem report and the mail link that sends it, and checks the whole chain
 * against a sample log. facts() and packagedVersion() read the platform services and the
 * catalogue, and privateNames() gathers the values a NameHider should hide. details() joins the
 * facts with the error log's newest lines and passes only the log part through the hider.
 * selfTest() writes its own log into a fresh temporary folder, so it relies on ErrorLog::write and
 * ErrorLog::recent agreeing on the file's format, and it removes the folder before returning.
 */
#include "Manual/ProblemReport.h"

#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/MachineFacts.h"
#include "Platform/Services.h"
#include "Platform/VolumeFacts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace pellimor::ProblemReport {

namespace {

// A path's last component as the file manager names it: "/" for the root folder.
QString lastComponent(const QString& path) {
    // Trailing slashes are chopped down to one character, so "/Volumes/Archive/" gives "Archive"
    // and "///" gives "/". An empty path finds no slash, and mid(0) returns it empty.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    if (trimmed == u"/")
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

// An empty log still gets a marker, so the section never ends on a bare heading.
QString excerpt(const QStringList& lines) {
    return lines.isEmpty() ? QStringLiteral("(empty)") : lines.join(u'\n');
}

} // namespace

std::optional<QString> packagedVersion() {
    // The short version must be a string, or there is no version at all, even when a build number
    // is present.
    const QVariantMap info = platform::services().bundle->infoDictionary();
    const QVariant shortVersion = info.value(QStringLiteral("CFBundleShortVersionString"));
    if (shortVersion.typeId() != QMetaType::QString)
        return std::nullopt;
    const QVariant build = info.value(QStringLiteral("CFBundleVersion"));
    // A missing or non-string build leaves the brackets empty, as in "(…)".
    const QString buildText = build.typeId() == QMetaType::QString ? build.toString() : QString();
    return QStringLiteral("Tovlin ") + shortVersion.toString() + QStringLiteral(" (") + buildText +
           QStringLiteral(")");
}

QString appVersion() {
    // This is the fallback when packagedVersion() finds no short version.
    return packagedVersion().value_or(QStringLiteral("Tovlin (not packaged)"));
}

QString macModel() {
    // Services may lack a machine object; the model is then empty rather than a failure.
    const std::shared_ptr<platform::MachineFacts> machine = platform::services().machine;
    return machine ? machine->model() : QString();
}

QString noteSection(const QString& note) {
    // Only white space at both ends goes; inner line breaks stay as the user typed them.
    const QString trimmed = note.trimmed();
    return QStringLiteral("What happened\n-------------\n") +
           (trimmed.isEmpty() ? QStringLiteral("(nothing written)") : trimmed) + QStringLiteral("\n\n");
}

QList<Fact> facts(const Catalog& catalog) {
    // Without a machine object, the system version fact is shown with an empty value instead of
    // being dropped, so there are always five facts.
    const std::shared_ptr<platform::MachineFacts> machine = platform::services().machine;
    const std::optional<QString>& finalCut = catalog.installedFCP();
    return {
        {QStringLiteral("App"), appVersion()},
        {QStringLiteral("macOS"), machine ? machine->systemVersion() : QString()},
        {QStringLiteral("Mac"), macModel()},
        {QStringLiteral("Final Cut Pro"), finalCut ? *finalCut : QStringLiteral("not installed")},
        {QStringLiteral("Libraries in the catalogue"), QString::number(catalog.libraries().size())},
    };
}

QList<NameHider::Name> privateNames(const Catalog& catalog) {
    // Services are read once here, so every name below comes from the same set of providers.
    const platform::Services services = platform::services();
    QList<NameHider::Name> names;
    const auto add = [&names](const char* kind, const QString& value) {
        names.append({QString::fromLatin1(kind), value});
    };
    if (services.machine) {
        add("user", services.machine->loginName());
        add("user", services.machine->fullName());
        if (const std::optional<QString> computer = services.machine->computerName())
            add("mac", *computer);
        if (const std::optional<QString> host = services.machine->hostName())
            add("mac", *host);
    }
    if (services.volumes) {
        // The root folder comes first, ahead of the mounted volumes the system reports.
        const QStringList mounted = QStringList{QStringLiteral("/")} + services.volumes->mountedVolumes();
        for (const QString& volume : mounted) {
            // For example, "/Volumes/Archive SSD" gives "Archive SSD".
            const QString name = lastComponent(volume);
            if (name.startsWith(u'.'))
                continue; // hidden from the user, so never shown anywhere either
            add("drive", name);
        }
    }
    // Several libraries on one drive add its name again; the hider keeps only the first entry of a
    // value.
    for (const LibraryInfo& library : catalog.libraries()) {
        add("drive", library.volumeName);
        add("library", library.name);
    }
    // Only the folder's own name is added; a full path in the log is already covered by the
    // hider's path pass.
    for (const ScanRoot& root : catalog.roots())
        add("folder", lastComponent(root.path));
    return names;
}

QString details(const QList<Fact>& facts, const QStringList& lines, NameHider* hider) {
    QString text = QStringLiteral("About this Mac and Tovlin\n-------------------------\n");
    for (const Fact& fact : facts)
        text += fact.label + QStringLiteral(": ") + fact.value + u'\n';
    text += hider ? QStringLiteral("Names hidden: yes\n") : QStringLiteral("Names hidden: no\n");
    text += QStringLiteral("\nTovlin's error log (newest last)\n--------------------------------\n");
    const QString log = excerpt(lines);
    text += hider ? hider->hide(log) : log;
    text += u'\n';
    return text;
}

QString details(const Catalog& catalog, bool hideNames) {
    // The facts are read before the log, and both are read on each call, so the window always
    // shows current values.
    const QList<Fact> now = facts(catalog);
    const QStringList lines = ErrorLog::recent(logLines, ErrorLog::url());
    if (!hideNames)
        return details(now, lines, nullptr);
    NameHider hider(privateNames(catalog));
    return details(now, lines, &hider);
}

QString emailSubject() {
    QString version = appVersion();
    // Every occurrence of the name prefix is removed. Without packaging, the subject reads "(…(not
    // packaged))" with doubled brackets.
    version.remove(QStringLiteral("Tovlin "));
    return QStringLiteral("Tovlin problem report (") + version + u')';
}

QString clipboardNote() {
    return QStringLiteral("(The report is on the clipboard: paste it here with Command-V.)");
}

std::optional<QUrl> mailLink(const QString& subject) {
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    // The support address goes in the path, giving "mailto:" followed by the address.
    link.setPath(QString::fromUtf16(supportAddress));
    // Encoded in full, so a "+", "&" or "=" in either text cannot change what the mail program
    // reads.
    link.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)) +
                      QStringLiteral("&body=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(clipboardNote())),
                  QUrl::StrictMode);
    // If the link is invalid, nothing is returned, and the caller must offer another way to send.
    if (!link.isValid())
        return std::nullopt;
    return link;
}

namespace {

// The sample a self-test hides: a user, a computer, a drive, a library that each turn up in
// log lines the way the program writes them.
struct Sample {
    // These values are fictional, and each is used in the sample log lines below.
    QString login = QStringLiteral("jsmith");
    QString fullName = QStringLiteral("Jane Smith");
    QString computer = QStringLiteral("Jane's MacBook Pro");
    QString drive = QStringLiteral("Archive SSD");
    QString wedding = QStringLiteral("Smith Wedding");
    QString holiday = QStringLiteral("Holiday 2026");

    QString weddingBundle() const {
        return QStringLiteral("/Volumes/") + drive + QStringLiteral("/Jobs/") + wedding +
               QStringLiteral(".fcpbundle");
    }
    // This path runs from a home folder into a library and ends in ".mov", so it checks that a
    // short extension stays visible.
    QString movedClip() const {
        return QStringLiteral("/Users/") + login + QStringLiteral("/Movies/") + holiday +
               QStringLiteral(".fcpbundle/Day 1/Transcoded Media/Beach Day 0042.mov");
    }
    // The program's own name is listed as a drive; the kept "start:" line then checks that it
    // still survives hiding.
    QList<NameHider::Name> names() const {
        return {{QStringLiteral("user"), login},
                {QStringLiteral("user"), fullName},
                {QStringLiteral("mac"), computer},
                {QStringLiteral("drive"), drive},
                {QStringLiteral("drive"), QStringLiteral("Tovlin")},
                {QStringLiteral("library"), wedding},
                {QStringLiteral("library"), holiday}};
    }
};

// A missing file counts as size 0, so a log that never rotated still passes the size check.
qint64 fileSize(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

} // namespace

bool selfTest(const std::function<void(const QString&)>& print) {
    using ErrorLog::Level;
    QStringList failures;
    // Failures are collected rather than stopping at the first one, so a single run reports every
    // broken rule.
    const auto check = [&failures](bool passed, const QString& failure) {
        if (!passed)
            failures.append(failure);
    };

    // A UUID in the folder name keeps runs apart and keeps the user's own log out of reach.
    const QString folder = QDir(QDir::tempPath())
                               .filePath(QStringLiteral("tovlin-report-selftest-") +
                                         QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(folder);
    const QString log = QDir(folder).filePath(QStringLiteral("error-log.txt"));
    const Sample sample;
    // One timestamp serves every line, so lines differ only in what the test varies.
    const QDateTime now = QDateTime::currentDateTimeUtc();

    ErrorLog::write(Level::error, QStringLiteral("scan"),
                    QStringLiteral("A library could not be read. Is the drive ready?"),
                    sample.weddingBundle(), log, ErrorLog::capBytes, now);
    // Typographic quotes and apostrophes exercise the quoted-name pass and the hider's apostrophe
    // matching.
    ErrorLog::write(
        Level::error, QStringLiteral("free-up-space"),
        QStringLiteral("\u201CBeach Day 0042.mov\u201D couldn\u2019t be removed because you don\u2019t "
                       "have permission."),
        sample.movedClip(), log, ErrorLog::capBytes, now);
    ErrorLog::write(Level::error, QStringLiteral("eject"),
                    sample.drive + QStringLiteral(" could not be ejected. ") + sample.wedding +
                        QStringLiteral(" is open on ") + sample.computer + u'.',
                    std::nullopt, log, ErrorLog::capBytes, now);
    // The line break inside this message must be folded by the writer, or the six-line check below
    // fails.
    ErrorLog::write(Level::error, QStringLiteral("export"),
                    QStringLiteral("The export stopped.\nThe disk is full."), std::nullopt, log,
                    ErrorLog::capBytes, now);
    ErrorLog::write(Level::error, QStringLiteral("scan"), QStringLiteral("Read again."),
                    sample.weddingBundle(), log, ErrorLog::capBytes, now);
    ErrorLog::write(Level::info, QStringLiteral("start"), QStringLiteral("Tovlin 1.17.0 (61)"), std::nullopt,
                    log, ErrorLog::capBytes, now);

    QStringList written;
    if (QFile in(log); in.open(QIODevice::ReadOnly))
        written = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Six calls must give exactly six non-empty lines.
    check(written.size() == 6, QStringLiteral("six lines, one per call"));

    const QList<Fact> sampleFacts = {{QStringLiteral("App"), QStringLiteral("Tovlin 1.17.0 (61)")},
                                     {QStringLiteral("macOS"), QStringLiteral("Version 26.1")},
                                     {QStringLiteral("Mac"), QStringLiteral("Mac15,6")}};
    // The log is read through recent(), just as details(catalog, …) reads it.
    const QStringList lines = ErrorLog::recent(logLines, log);
    NameHider hider(sample.names());
    const QString hidden = details(sampleFacts, lines, &hider);

    const QStringList gone = {sample.login,
                              QStringLiteral("Jane"),
                              QStringLiteral("SSD"),
                              QStringLiteral("Smith"),
                              QStringLiteral("Wedding"),
                              QStringLiteral("Holiday"),
                              QStringLiteral("Beach"),
                              QStringLiteral("0042"),
                              QStringLiteral("Jobs"),
                              QStringLiteral("Movies"),
                              QStringLiteral("Day 1"),
                              QStringLiteral("MacBook"),
                              QStringLiteral("/Volumes"),
                              QStringLiteral("/Users")};
    for (const QString& fragment : gone)
        check(!hidden.contains(fragment), QStringLiteral("hidden report still shows ") + fragment);
    // Numbering follows first appearance: the bundle path is met first and becomes "<path-1>", the
    // clip path "<path-2>", and the quoted file name "<name-1>".
    const QStringList kept = {QStringLiteral("Tovlin 1.17.0 (61)"),
                              QStringLiteral("Mac15,6"),
                              QStringLiteral("Names hidden: yes"),
                              QStringLiteral("A library could not be read"),
                              QStringLiteral("<path-1>.fcpbundle"),
                              QStringLiteral("<path-2>.mov"),
                              QStringLiteral("\u201C<name-1>\u201D couldn\u2019t be removed"),
                              QStringLiteral("<drive-1> could not be ejected"),
                              QStringLiteral("<library-1> is open on <mac-1>"),
                              QStringLiteral("start: Tovlin 1.17.0 (61)")};
    for (const QString& fragment : kept)
        check(hidden.contains(fragment), QStringLiteral("hidden report lost ") + fragment);
    check(hidden.count(QStringLiteral("<path-1>.fcpbundle")) == 2,
          QStringLiteral("the same path gets the same stand-in"));

    // With no hider, the same lines must keep the real library name.
    const QString plain = details(sampleFacts, lines, nullptr);
    check(plain.contains(sample.wedding + QStringLiteral(".fcpbundle")),
          QStringLiteral("names stay when hiding is off"));

    // This text has hyphenated names, slashes that start no absolute path, and a web link; a hider
    // with no names must leave all of it unchanged.
    const QString sentence = QStringLiteral(
        "Tovlin-1.17.0.dmg and Tovlin-update: proxy/optimized media, 29/11, https://example.com/tovlin/");
    NameHider nothing;
    check(nothing.hide(sentence) == sentence, QStringLiteral("plain text was changed"));

    const QString small = QDir(folder).filePath(QStringLiteral("small.txt"));
    // Forty lines of about ninety bytes each go far past the 1000-byte cap and force at least one
    // rotation.
    for (int i = 0; i < 40; ++i)
        ErrorLog::write(Level::error, QStringLiteral("test"),
                        QStringLiteral("line ") + QString::number(i) + u' ' + QString(80, u'x'), std::nullopt,
                        small, 1000, now);
    // Both the current file and its ".1" predecessor must stay within the cap.
    check(fileSize(small) <= 1000 && fileSize(small + QStringLiteral(".1")) <= 1000,
          QStringLiteral("the log grew past its limit"));
    const QStringList newest = ErrorLog::recent(3, small);
    // The last of the three newest lines must come from the final write.
    check(!newest.isEmpty() && newest.last().contains(QStringLiteral("line 39 ")),
          QStringLiteral("the newest line is last"));

    if (failures.isEmpty())
        print(QStringLiteral("report test passed"));
    else
        print(QStringLiteral("report test failed:\n  ") + failures.join(QStringLiteral("\n  ")));
    // The folder is removed after printing, whatever the outcome.
    QDir(folder).removeRecursively();
    return failures.isEmpty();
}

} // namespace pellimor::ProblemReport
