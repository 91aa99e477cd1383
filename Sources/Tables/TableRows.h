#pragma once

#include "App/Mode.h"
#include "Browser/ProjectFocus.h"
#include "Browser/SearchQuery.h"
#include "Browser/SearchResult.h"
#include "Catalogue/Records/EventRow.h"
#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Records/LibraryRow.h"
#include "Catalogue/Records/MediaEntry.h"
#include "Catalogue/Records/MediaRow.h"
#include "Catalogue/Records/ProjectRow.h"
#include "Tables/SortKey.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace pellimor {

class Catalog;

// The rows of the main window's Libraries, Events, Projects and Media Files tables, built
// afresh from the catalogue each time a table is drawn, already filtered by the sidebar (the
// visible libraries) and the applied search, and sorted by the table's sort order.
//
// Row identifiers: a library row is its path; an event row path + "|" + event name; a
// project row path + "|" + event + "|" + project; a media row the decimal position of its
// entry in Catalog::media().
//
// A build comes in two halves so that the long one can leave the main thread: what only the
// Catalog answers beyond the library records (catalogueFacts: main thread, one step per visible
// library, for the Libraries table alone), and the rest on any thread: each library's online
// flag and copies (fillIn), then the rows. The overloads that take the Catalog do it all at
// once (main thread only).
namespace TableRows {

// What every builder takes besides the catalogue.
struct RowInputs {
    QList<LibraryInfo> visible; // the libraries the window lists, in catalogue order
    SearchQuery query;          // parsed from the window's appliedSearch
    SearchResult result;        // the window's searchResult
    QString dateMode;           // the "dateMode" setting
};

// Counts, per internal library identifier, the catalogued libraries the window counts as
// copies of each other (the sidebar's own count over Catalog::shownLibraries(), which its
// caller holds). Called on a worker; none: every library is its only copy.
using CopyCounts = std::function<QHash<QString, qint64>()>;

// What a library's rows take from the catalogue besides its record; `online` serves every
// table, the rest only the Libraries table.
struct LibraryFacts {
    bool online = false;
    UpdateStatus update = UpdateStatus::current;
    qint64 missingPlugins = 0;
    qint64 partialPlugins = 0;
    qint64 copies = 1; // see copies()
};

// The most media rows a table holds; the walk over the media list stops there, before sorting.
inline constexpr qsizetype kMediaRowCap = 5000;

// Earlier than every real date: where a row has no date to show.
QDateTime distantPast();

// The date rule: the creation date when `dateMode` is exactly "created", else the
// modification date; distantPast() when the chosen one is absent.
QDateTime pick(const std::optional<QDateTime>& created, const std::optional<QDateTime>& modified,
               const QString& dateMode);

// How many libraries carry this library's internal identifier, from counts made by a
// CopyCounts; 1 without an identifier or count.
qint64 copies(const LibraryInfo& library, const QHash<QString, qint64>& counts);

// While a search is active, only libraries with a library result give rows; events and
// projects also need a hit of their own (or one at library level, or, for projects, the
// event's name). `matched` words why a row matches; "" without a search.
QList<LibraryRow> libraryRows(Catalog& catalog, const RowInputs& in, const SortOrder<LibraryField>& sort,
                              const CopyCounts& copyCounts = {});
QList<EventRow> eventRows(const Catalog& catalog, const RowInputs& in, const SortOrder<EventField>& sort);
QList<ProjectRow> projectRows(const Catalog& catalog, const RowInputs& in,
                              const SortOrder<ProjectField>& sort);
// Only while a search is active (none at all without one): the media entries of visible
// libraries whose file names hold every term, in media-list order, at most kMediaRowCap of
// them (taken from the start of the list), then sorted.
QList<MediaRow> mediaRows(const Catalog& catalog, const RowInputs& in, const SortOrder<MediaField>& sort);

// The facts of each of `visible`, in its order: every one for the Libraries table (`all`),
// else the online flag alone. Main thread only.
QList<LibraryFacts> facts(Catalog& catalog, const QList<LibraryInfo>& visible, bool all,
                          const CopyCounts& copyCounts = {});
QList<LibraryFacts> onlineFacts(const Catalog& catalog, const QList<LibraryInfo>& visible);
// The Libraries table's facts that only the catalogue knows (update status, plug-in counts),
// one per library of `visible`, the others left to fillIn(). Main thread only.
QList<LibraryFacts> catalogueFacts(Catalog& catalog, const QList<LibraryInfo>& visible);
// Completes facts made by catalogueFacts() (or none: `facts` grows to one per library) off the
// main thread: each library's online flag under the mounted set `mounted` (Catalog::mounted()),
// and, when `copyCounts` is given, its copies. Any thread; asks the disk about libraries on
// mounted drives.
void fillIn(QList<LibraryFacts>& facts, const QList<LibraryInfo>& visible, const QSet<QString>& mounted,
            const CopyCounts& copyCounts, std::stop_token stop = {});

// The same rows from facts made beforehand, `facts` holding one entry for each of `in.visible`
// (`media`: Catalog::media()). Any thread; once `stop` is requested they return what they
// have, which the caller drops.
QList<LibraryRow> libraryRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                              const SortOrder<LibraryField>& sort, std::stop_token stop = {});
QList<EventRow> eventRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                          const SortOrder<EventField>& sort, std::stop_token stop = {});
QList<ProjectRow> projectRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                              const SortOrder<ProjectField>& sort, std::stop_token stop = {});
QList<MediaRow> mediaRows(const QList<MediaEntry2>& media, const RowInputs& in,
                          const QList<LibraryFacts>& facts, const SortOrder<MediaField>& sort,
                          std::stop_token stop = {});

// The same rows in build order (library by library, in `in.visible`'s order), unsorted: several
// threads of the work pool build them for many libraries, so a large table is built on a
// worker, never on the main thread.
QList<LibraryRow> unsortedLibraryRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                                      std::stop_token stop = {});
QList<EventRow> unsortedEventRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                                  std::stop_token stop = {});
QList<ProjectRow> unsortedProjectRows(const RowInputs& in, const QList<LibraryFacts>& facts,
                                      std::stop_token stop = {});
QList<MediaRow> unsortedMediaRows(const QList<MediaEntry2>& media, const RowInputs& in,
                                  const QList<LibraryFacts>& facts, std::stop_token stop = {});

// How many rows the table of `mode` holds at most for these libraries (for media: how many
// entries its walk may look at), without building them: what a caller weighs before choosing
// where to build. Any thread.
qsizetype estimate(Mode mode, const QList<LibraryInfo>& visible, qsizetype mediaEntries);

// One column's sort key per row, made once when the rows are made: texts as their ranks
// (TextRanks), dates as milliseconds, counts and sizes as they are; lengths stay fractional.
struct KeyColumn {
    std::vector<qint64> whole;
    std::vector<double> real;

    int compare(qsizetype a, qsizetype b) const {
        if (!real.empty())
            return real[size_t(a)] < real[size_t(b)] ? -1 : (real[size_t(b)] < real[size_t(a)] ? 1 : 0);
        return whole[size_t(a)] < whole[size_t(b)] ? -1 : (whole[size_t(b)] < whole[size_t(a)] ? 1 : 0);
    }
};
// The keys of every declared column (TableColumns) of a table's rows, in column order.
using SortKeys = std::vector<KeyColumn>;

// Only the keys of the columns `by` names (keyColumns), the others left unmade: what ordering
// the rows takes. A text column of a large table is ranked on several threads of the work
// pool, so not from the main thread for one. Empty once `stop` is requested.
template <typename Row>
SortKeys keysOf(const QList<Row>& rows, const QList<std::pair<qsizetype, bool>>& by,
                std::stop_token stop = {});
// Makes the keys `keys` lacks of the columns `by` names, as keysOf() does; a key cut short by
// `stop` is not kept.
template <typename Row>
void fillKeys(const QList<Row>& rows, SortKeys& keys, const QList<std::pair<qsizetype, bool>>& by,
              std::stop_token stop = {});
// Whether `key` holds one key for each of `rows` rows.
bool isMade(const KeyColumn& key, qsizetype rows);
// The columns (positions among the declared ones, with their direction) that sort by the
// fields of `sort` (SortKey.h fields as ints), in the same order; fields no column sorts by
// are left out.
template <typename Row> QList<std::pair<qsizetype, bool>> keyColumns(const QList<std::pair<int, bool>>& sort);
// The positions of the rows whose keys these are, in the order the columns `by` give: first
// key first, ties kept in build order. Only the first `count` when `count` is 0 or more
// (exactly those of the whole order, found without sorting the rest). Compares numbers only.
// Any thread; a whole order of tens of thousands of rows is sorted on the work pool's threads
// too, which the main thread must not wait for.
std::vector<quint32> orderOf(const SortKeys& keys, const QList<std::pair<qsizetype, bool>>& by,
                             qsizetype count = -1, std::stop_token stop = {});

// Stable sorts by a sort order: first key first, ties kept in build order. Texts are ranked
// once each (TextRanks), so the sort compares numbers. Any thread.
void sortRows(QList<LibraryRow>& rows, const SortOrder<LibraryField>& sort, std::stop_token stop = {});
void sortRows(QList<EventRow>& rows, const SortOrder<EventField>& sort, std::stop_token stop = {});
void sortRows(QList<ProjectRow>& rows, const SortOrder<ProjectField>& sort, std::stop_token stop = {});
void sortRows(QList<MediaRow>& rows, const SortOrder<MediaField>& sort, std::stop_token stop = {});

// The catalogued library a selected row belongs to, in the tab `mode`; none without a row,
// for an identifier the tab cannot resolve, or a library no longer catalogued.
//   Libraries: the library whose path is the identifier.
//   Media Files: a decimal position ("+"/"-" allowed) into Catalog::media(), its entry's
//     library; none outside the list. (WindowState::mediaReplaced() clears a selection the
//     list no longer backs.)
//   Events, Projects, Browser: RowLibrary::find over the catalogued libraries, the rest of
//     the identifier naming an event (Events), an event and project (Projects) or anything
//     (Browser).
std::optional<LibraryInfo> library(const std::optional<QString>& row, Mode mode, const Catalog& catalog);

// The project the details panel focuses in the Projects tab: the event and the project of the
// row's library that the rest of the identifier names (what follows the library's path and its
// "|" is the event's name, "|" and the project's name). Names may hold "|" themselves, so the
// pair is found among the library's own events and projects, the first event in stored order
// that fits; none in other tabs, or when the identifier names no project of the library.
std::optional<ProjectFocus> focusedProject(const std::optional<QString>& row, Mode mode,
                                           const Catalog& catalog);

} // namespace TableRows

} // namespace pellimor
