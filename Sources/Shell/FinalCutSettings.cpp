/*
 * Turns the preferences backup's outcomes into what the window shows. save copies the files
 * whether Final Cut Pro runs or not and only mentions it afterwards. restore refuses before
 * touching anything while it runs, with an alert but no log line. Every failure from the backup
 * becomes the same text on the status line and in the log, without an alert.
 */
#include "Shell/FinalCutSettings.h"

#include "FinalCut/FCPPreferencesBackup.h"

namespace pellimor::FinalCutSettings {

namespace {

Shown failed(const FCPPreferencesBackup::Outcome& outcome) {
    // The error description serves as both the status line and the logged error; a failure raises
    // no alert.
    return {outcome.error.description, std::nullopt, outcome.error.description};
}

} // namespace

Shown save() {
    const FCPPreferencesBackup::Outcome saved = FCPPreferencesBackup::saveLive();
    if (!saved)
        return failed(saved);
    QString status = QStringLiteral("Saved ") + saved.result->files.join(QStringLiteral(", ")) +
                     QStringLiteral(" to ") + FCPPreferencesBackup::savedFolder();
    // Asked after the copy: the files were whatever Final Cut Pro had written by then.
    if (FCPPreferencesBackup::finalCutIsRunning())
        status +=
            QStringLiteral(". Final Cut Pro is still open, so this is whatever is already written to disk.");
    // Success never alerts or logs, even when Final Cut Pro is still open.
    return {status, std::nullopt, std::nullopt};
}

Shown restore() {
    // Asked before restoreLive, so a refusal leaves the disk untouched; it is no error and so is
    // not logged.
    if (FCPPreferencesBackup::finalCutIsRunning()) {
        return {FCPPreferencesBackup::describe(FCPPreferencesBackup::Problem::finalCutRunning),
                Alert{QStringLiteral("Quit Final Cut Pro first"),
                      QStringLiteral(
                          "Settings are not put back while Final Cut Pro is open. Nothing was changed.")},
                std::nullopt};
    }
    const FCPPreferencesBackup::Outcome restored = FCPPreferencesBackup::restoreLive();
    if (!restored)
        return failed(restored);
    return {QStringLiteral("Put ") + restored.result->files.join(QStringLiteral(", ")) +
                QStringLiteral(" back. Open Final Cut Pro to use them."),
            std::nullopt, std::nullopt};
}

} // namespace pellimor::FinalCutSettings
