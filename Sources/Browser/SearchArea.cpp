/*
 * Holds every area's words in one table of Latin-1 literals and answers each query from it.
 * words() picks a row by the enum's integer value, while searchAreaFromRawValue scans the rows for
 * an exact match. Texts are built from the literals on every call; only the list of all areas is
 * built once.
 */
#include "Browser/SearchArea.h"

namespace pellimor {

namespace {

struct AreaWords {
    SearchArea area;
    const char* raw;
    const char* title;
    const char* one;
    const char* many;
};

// One row per area, in declaration order.
constexpr AreaWords kWords[] = {
    {SearchArea::libraryName, "libraryName", "Library name", "library name", "library names"},
    {SearchArea::eventName, "eventName", "Event name", "event name", "event names"},
    {SearchArea::projectName, "projectName", "Project name", "project", "projects"},
    {SearchArea::keywords, "keywords", "Keywords", "keyword", "keywords"},
    {SearchArea::metaTags, "metaTags", "Meta tags", "meta tag", "meta tags"},
    {SearchArea::notesMarkers, "notesMarkers", "Notes and markers", "note or marker", "notes and markers"},
    {SearchArea::clipNames, "clipNames", "Clip names", "clip name", "clip names"},
    {SearchArea::mediaFiles, "mediaFiles", "Media file names", "media file", "media files"},
    {SearchArea::cameraFormat, "cameraFormat", "Camera and format", "camera or format",
     "camera and format details"},
    {SearchArea::roles, "roles", "Roles", "role", "roles"},
    {SearchArea::plugins, "plugins", "Plug-ins", "plug-in", "plug-ins"},
    {SearchArea::pathDrive, "pathDrive", "Path and drive", "path or drive", "path and drive details"},
    {SearchArea::fcpVersion, "fcpVersion", "FCP version", "FCP version", "FCP versions"},
};

// Indexes by the enum's value, so a row added or moved out of declaration order would give another
// area's words.
const AreaWords& words(SearchArea area) {
    return kWords[static_cast<int>(area)];
}

} // namespace

QString rawValue(SearchArea area) {
    return QString::fromLatin1(words(area).raw);
}

std::optional<SearchArea> searchAreaFromRawValue(const QString& raw) {
    // A linear scan over thirteen rows with a case-sensitive compare: "LibraryName" gives nothing.
    for (const AreaWords& w : kWords) {
        if (raw == QLatin1StringView(w.raw))
            return w.area;
    }
    return std::nullopt;
}

const QList<SearchArea>& allSearchAreas() {
    // Filled once on the first call, under the language's guarantee for function-local statics, so
    // later calls on any thread share it.
    static const QList<SearchArea> areas = [] {
        QList<SearchArea> list;
        for (const AreaWords& w : kWords)
            list.append(w.area);
        return list;
    }();
    return areas;
}

QString title(SearchArea area) {
    return QString::fromLatin1(words(area).title);
}

SearchAreaNoun noun(SearchArea area) {
    return {QString::fromLatin1(words(area).one), QString::fromLatin1(words(area).many)};
}

QString count(SearchArea area, qint64 n) {
    // Singular only for exactly 1; 0 and negative counts take the plural: (projectName, 2) gives
    // "2 projects".
    return QString::number(n) + u' ' + QString::fromLatin1(n == 1 ? words(area).one : words(area).many);
}

} // namespace pellimor
