#pragma once

#include "Browser/SearchQuery.h"
#include "Catalogue/Records/LibraryInfo.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace pellimor {

class Catalog;

// The tools' pages that stand in the main window rather than over it: the Compare and
// Plug-ins tabs' contents and the details panel's plug-ins section, made for the window so
// that it needs none of their views' headers.
//
// Main thread only; the catalogue outlives the pages.
namespace ToolPages {

// The Compare tab's content, a child of `parent` named "comparePage", and what the window
// calls on every redraw: the catalogue's comparable libraries and the applied search text.
// The page holds a CompareView, made afresh the first time it is presented after another page
// was shown in its place.
struct ComparePage {
    QWidget* widget = nullptr;
    std::function<void(const QList<LibraryInfo>& comparable, const QString& search)> present;
};
ComparePage comparePage(Catalog& catalog, QWidget* parent);

// The Plug-ins tab's content, a child of `parent` named "pluginsPage", and what the window
// calls on every redraw: the libraries the sidebar lets through and the parsed applied search.
// Like the Compare page, its PluginsView is made afresh the first time it is presented after
// another page was shown in its place, so "Only problems", the selection and the sort start
// anew and the column arrangement is read back.
struct PluginsPage {
    QWidget* widget = nullptr;
    std::function<void(const QList<LibraryInfo>& visible, const SearchQuery& query)> present;
};
PluginsPage pluginsPage(Catalog& catalog, QWidget* parent);

// A library's "Third-party plug-ins used" section for the details panel, as a child of `parent`.
QWidget* libraryPlugins(Catalog& catalog, const LibraryInfo& library, QWidget* parent);

} // namespace ToolPages

} // namespace pellimor
