/*
 * Gives each notification name as a function-local static QString, built once on its first call
 * and returned by reference, so posters and listeners compare the same text. allNames gathers the
 * eight menu names in a fixed order. mountedVolumes asks the platform's volume service for its
 * mounts each time it is called and filters and sorts them. modeShortcut turns a mode's position
 * in allModes into a digit.
 */
#include "App/AppAction.h"

#include "Platform/Services.h"
#include "Platform/VolumeFacts.h"
#include "Platform/VolumesRoot.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace pellimor::AppAction {

const QString& setMode() {
    static const QString name = QStringLiteral("fcp.SetMode");
    return name;
}
const QString& exportCSV() {
    static const QString name = QStringLiteral("fcp.ExportCSV");
    return name;
}
const QString& addWatchFolder() {
    static const QString name = QStringLiteral("fcp.AddWatchFolder");
    return name;
}
const QString& scanEntireDrive() {
    static const QString name = QStringLiteral("fcp.ScanEntireDrive");
    return name;
}
const QString& focusSearch() {
    static const QString name = QStringLiteral("fcp.FocusSearch");
    return name;
}
const QString& saveFCPSettings() {
    static const QString name = QStringLiteral("fcp.SaveFCPSettings");
    return name;
}
const QString& restoreFCPSettings() {
    static const QString name = QStringLiteral("fcp.RestoreFCPSettings");
    return name;
}
const QString& putDeRoomBack() {
    static const QString name = QStringLiteral("fcp.PutDeRoomBack");
    return name;
}

// Built from the getters above, so each entry is the same text the getter returns; changing this
// list's order changes what allNames promises.
const QStringList& allNames() {
    static const QStringList names{setMode(),     exportCSV(),       addWatchFolder(),     scanEntireDrive(),
                                   focusSearch(), saveFCPSettings(), restoreFCPSettings(), putDeRoomBack()};
    return names;
}

const QString& toggleSidebar() {
    static const QString name = QStringLiteral("fcp.ToggleSidebar");
    return name;
}
const QString& toggleInspector() {
    static const QString name = QStringLiteral("fcp.ToggleInspector");
    return name;
}

const QString& revealRow() {
    static const QString name = QStringLiteral("TovlinRevealRow");
    return name;
}

QStringList mountedVolumes() {
    // With no volume service, no drive is offered and the result is empty.
    const auto volumes = platform::services().volumes;
    if (!volumes)
        return {};
    QStringList drives;
    for (const QString& mount : volumes->mountedVolumes()) {
        // Cleaning drops a trailing "/" and doubled separators, so the mountOf comparison and the
        // duplicate check below see one form of each path.
        const QString path = QDir::cleanPath(mount);
        // The platform may list the start-up volume or mounts elsewhere; only drives under the
        // volumes root are offered, and a hidden one never is.
        if (!VolumesRoot::isUnderRoot(path) || VolumesRoot::mountOf(path) != path)
            continue;
        // A hidden name is dropped, and so is a path the platform listed twice, since two raw
        // spellings can clean to the same path.
        if (QFileInfo(path).fileName().startsWith(QLatin1Char('.')) || drives.contains(path))
            continue;
        drives.append(path);
    }
    std::sort(drives.begin(), drives.end(), [](const QString& a, const QString& b) {
        // QString's operator< compares UTF-16 code units: plain text order, no locale.
        const QString nameA = QFileInfo(a).fileName();
        const QString nameB = QFileInfo(b).fileName();
        // Equal last components fall back to the whole path, so two drives both named "Data" still
        // come out in a fixed order.
        return nameA == nameB ? a < b : nameA < nameB;
    });
    return drives;
}

QChar modeShortcut(Mode mode) {
    // Position 0 gives '1' and position 2 gives '3'.
    return QChar(u'1' + static_cast<char16_t>(allModes().indexOf(mode)));
}

} // namespace pellimor::AppAction
