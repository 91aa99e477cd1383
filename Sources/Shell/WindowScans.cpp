/*
 * Builds the ScanJobs the window starts at the user's request, and the texts of the questions
 * asked before them. Each job starts from settings.scanOptions(), overrides depth and fullRescan
 * as its road needs, and is made by freshJob with absolute, cleaned roots. The confirm functions
 * read fresh settings and the current UTC time, and hand the job to the Catalog only when no scan
 * is running.
 */
#include "Shell/WindowScans.h"

#include "Catalogue/Store/Catalog.h"
#include "Shell/WindowState.h"

#include <QDir>
#include <QFileInfo>

namespace pellimor::WindowScans {

namespace {

// A path as a file address gives it back: absolute (relative ones taken from `base`) and
// clean, without a trailing "/".
QString filePath(const QString& path, const QString& base) {
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // "Clips" with base "/work" gives "/work/Clips"; with an empty base, as the chooser and
    // whole-drive jobs pass, it is taken from QDir::currentPath().
    return QDir::cleanPath(QDir(base.isEmpty() ? QDir::currentPath() : base).absoluteFilePath(path));
}

} // namespace

ScanOptions refreshOptions(const WindowSettings& settings) {
    ScanOptions options = settings.scanOptions();
    options.fullRescan = false;
    return options;
}

ScanJob scanSwitchJob(const QStringList& paths, const QString& workingFolder, const WindowSettings& settings,
                      const QDateTime& now) {
    QStringList roots;
    roots.reserve(paths.size());
    for (const QString& path : paths)
        roots.append(filePath(path, workingFolder));
    ScanOptions options = settings.scanOptions();
    // reset() drops the folderDepth limit, so the given paths are walked to any depth.
    options.depth.reset();
    options.fullRescan = false;
    // true: the roots become watched folders.
    return options.freshJob(std::move(roots), true, now);
}

ScanJob folderChooserJob(const QStringList& folders, const WindowSettings& settings, const QDateTime& now) {
    QStringList roots;
    roots.reserve(folders.size());
    for (const QString& folder : folders)
        roots.append(filePath(folder, QString()));
    return settings.scanOptions().freshJob(std::move(roots), true, now);
}

ScanJob wholeDriveJob(const QString& drivePath, const WindowSettings& settings, const QDateTime& now) {
    ScanOptions options = settings.scanOptions();
    options.depth.reset();
    // false: the drive is scanned once but not added to the watched folders.
    return options.freshJob({filePath(drivePath, QString())}, false, now);
}

QString folderChooserPrompt() {
    return QStringLiteral("Watch");
}

QString folderChooserMessage() {
    return QStringLiteral(
        "Choose the folder(s) where your Final Cut Pro libraries live. They are re-checked automatically.");
}

bool chooseFolderConfirmed(Catalog& catalog, const QStringList& folders) {
    // An empty choice or a running scan starts nothing and returns false.
    if (folders.isEmpty() || catalog.isScanning())
        return false;
    catalog.run(folderChooserJob(folders, WindowSettings::read(), QDateTime::currentDateTimeUtc()));
    return true;
}

QString wholeDriveTitle(const std::optional<QString>& drivePath) {
    QString name = QStringLiteral("this drive");
    if (drivePath) {
        const QString cleaned = QDir::cleanPath(*drivePath);
        // Cleaning first matters: "/Volumes/Media/" would give an empty fileName(). "/" has no
        // file name at all, so it is kept as is, giving "Scan all of /?".
        name = cleaned == u"/" ? cleaned : QFileInfo(cleaned).fileName();
    }
    return QStringLiteral("Scan all of ") + name + u'?';
}

QString wholeDriveMessage() {
    return QStringLiteral(
        "This looks through every folder, so a large drive can take hours (a NAS even longer). "
        "Watching specific folders is much faster. You can stop it at any time.");
}

QString wholeDriveConfirmTitle() {
    return QStringLiteral("Scan Entire Drive");
}

bool confirmWholeDrive(WindowState& state, Catalog& catalog) {
    bool started = false;
    if (state.pendingDrive && !catalog.isScanning()) {
        catalog.run(
            wholeDriveJob(*state.pendingDrive, WindowSettings::read(), QDateTime::currentDateTimeUtc()));
        started = true;
    }
    // Cleared whether or not a job started, so the same pending drive does not raise the question
    // again.
    state.pendingDrive.reset();
    return started;
}

void cancelWholeDrive(WindowState& state) {
    state.pendingDrive.reset();
}

} // namespace pellimor::WindowScans
