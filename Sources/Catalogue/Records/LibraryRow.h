#pragma once

#include "Catalogue/Records/PluginProblems.h"
#include "Catalogue/Records/UpdateStatus.h"

#include <QDateTime>
#include <QString>

namespace pellimor {

// One row of the Libraries table, made from a catalogued library each time the table is drawn. A
// plain value: `id` tells rows apart; equality says whether two builds of a row show the same.
struct LibraryRow {
    QString id;    // the library's path
    QString name;  // the library's name
    QString drive; // the library's volume name
    bool online = false;
    qint64 size = 0;                             // the library's total size in bytes
    qint64 events = 0;                           // number of events
    qint64 projects = 0;                         // number of projects over all events
    qint64 mediaFiles = 0;                       // media files over all events
    qint64 reclaimable = 0;                      // optimized, proxy and render bytes
    QDateTime modified;                          // the date the window's date setting picks
    QString fcp;                                 // the Final Cut Pro version, "—" when unknown
    qint64 copies = 0;                           // catalogued copies of the same library
    qint64 brokenLinks = 0;                      // broken links to original media over all events
    UpdateStatus update = UpdateStatus::current; // against the installed Final Cut Pro
    QString path;                                // the library's path
    QString matched;           // why the row matches the current search, reasons joined by ", "
    qint64 missingPlugins = 0; // plug-in packs missing on this computer
    qint64 partialPlugins = 0; // plug-in packs only partly installed

    // The plug-in column's sort key (pluginProblemScore).
    qint64 pluginProblems() const { return pluginProblemScore(missingPlugins, partialPlugins); }

    bool operator==(const LibraryRow&) const = default;
};

} // namespace pellimor
