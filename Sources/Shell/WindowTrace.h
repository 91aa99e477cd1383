#pragma once

#include "Sidebar/SidebarItem.h"

#include <QString>

namespace pellimor {

class Catalog;
struct WindowState;

// The main window's part of the UI trace (UITrace), which the main-thread watchdog's lines and
// the search logging read: the tab, the search's length, the sidebar selection and whether a
// scan runs. Main thread only.
namespace WindowTrace {

// A text naming the sidebar selection, parts joined by "+": the one smart filter's name
// ("Everything" for all — only when no drive or favourite is selected —, "Duplicates",
// "Drive not connected", "Over 1 GB reclaimable", "Missing files", "Needs FCP update",
// "Missing plug-ins", "Damaged"), "<n> drives", "<n> favorites"; "Everything" when no part
// results. Two drives and a favourite: "2 drives+1 favorites".
QString sidebarTrace(const SidebarSelection& sidebar);

// User-perceived characters of a text (Graphemes::count), as the trace and the search log
// count the search text.
qint64 characterCount(const QString& text);

// What traceUI() writes.
struct TraceFields {
    qint64 queryLen = 0; // characterCount(appliedSearch)
    QString tab;         // the tab's title (raw value)
    QString sidebar;     // sidebarTrace()
    bool scanning = false;
    bool operator==(const TraceFields&) const = default;
};
TraceFields traceFields(const WindowState& state, bool isScanning);

// Writes traceFields() into UITrace::shared() under its lock; the browser's counts are left
// alone.
void traceUI(const WindowState& state, const Catalog& catalog);

} // namespace WindowTrace

} // namespace pellimor
