#pragma once

#include "Browser/BNode.h"
#include "Browser/SearchResult.h"
#include "Browser/TreeInputs.h"
#include "Catalogue/Records/EventInfo.h"
#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Records/PluginStats.h"
#include "Catalogue/Records/ProjectInfo.h"
#include "Catalogue/Records/UpdateStatus.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <algorithm>
#include <optional>
#include <vector>

namespace pellimor {

// The library browser's rows one at a time, without what lies below them: the tree built whole
// (BrowserTree::build) and the rows made only when the table shows them (BrowserLayout) make
// every row here, so the two never differ. Holds a reference to the inputs, which must outlive
// it. Const and free of shared state: any number of threads may use one at once.
class TreeNodes {
public:
    TreeNodes(const TreeInputs& inputs, QString installed);

    const TreeInputs& inputs() const { return m_in; }
    // The query has terms.
    bool searching() const { return m_searching; }
    // The expansion state belongs to the query.
    bool belongs() const { return m_belongs; }

    // What the catalogue says about one library (TreeQueries), asked before the row is made.
    struct LibraryFacts {
        bool online = false;
        UpdateStatus update = UpdateStatus::current;
        PluginStats plugins;
        bool backup = false;
    };

    // What of `result` the library still holds. A search that ran before a rescan may name events
    // and projects the catalogue no longer has; they give no rows, so they give no reasons,
    // counts or openings either. Shares the result's data when nothing is missing.
    static SearchResult::Library present(const LibraryInfo& library, const SearchResult::Library& result);
    // Whether the engine matched `result` against this very list of the library's events, which
    // the result keeps alive (so no other list can have taken its place), none of whose names
    // repeat: then the result names nothing the library lacks, and each event it holds is a row.
    static bool matchedWhole(const LibraryInfo& library, const SearchResult::Library& result) {
        return result.source && result.source->events.constData() == library.events.constData() &&
               result.source->events.size() == library.events.size() && !result.twinEvents;
    }

    // A library's row, its `autoOpen` and `hasChildren` set, without children. `result` is the
    // library's present() result while searching, else null.
    BNode library(const LibraryInfo& library, const SearchResult::Library* result,
                  const LibraryFacts& facts) const;
    // Whether the library's events are made: it is open by the user, or by the search.
    bool madeOpen(const LibraryInfo& library, const SearchResult::Library* result) const;
    // Whether an event of a library whose events are made shows.
    bool takesEvent(const LibraryInfo& library, const EventInfo& event,
                    const SearchResult::Library* result) const;

    // An event's row without children; its `autoOpen` and `hasChildren` follow from them
    // (finishEvent).
    BNode event(const LibraryInfo& library, const EventInfo& event, const SearchResult::Event* result,
                bool online) const;
    // Sets the event row's `autoOpen` and `hasChildren` once its children are known.
    void finishEvent(BNode& row, const EventInfo& event, bool anyChildren) const;
    // Whether a project shows under its event: `hits` are its hits in the event's result.
    bool takesProject(const QString& libraryPath, const QString& eventId, const QList<SearchHit>* hits) const;
    BNode project(const QString& eventId, const ProjectInfo& project, const QList<SearchHit>* hits,
                  bool online) const;

    // One hit row of an event, before it is made: the area, its text (or, for a "more" row, how
    // many more there are).
    struct HitLine {
        SearchArea area = SearchArea::libraryName;
        // The hit's text, in the result the line was made from, which must outlive it; null for
        // a "more" row. A pointer: the texts are shared by every event that found them, and the
        // pool's threads copying one text at once would fight over its count.
        const QString* text = nullptr;
        qsizetype more = 0; // a "more" row: the hits of the area not shown
        bool isMore() const { return more > 0; }
    };
    // The event's hit rows in their order: area by area (event names aside) up to
    // kHitRowsPerArea, keywords the most used first, identical hits of an area once, then a
    // "more" row for the rest of an area.
    static QList<HitLine> hitLines(const EventInfo& event, const SearchResult::Event& result);
    // The same into `lines`, whose room is kept from one event to the next. Unless `inOrder`,
    // the lines of an area that shows whole may come in any order: the lines shown, and so
    // their count and names, are the same, without looking up how often each keyword is used.
    static void hitLines(const EventInfo& event, const SearchResult::Event& result, QList<HitLine>& lines,
                         bool inOrder = true);
    // How many hit rows the event shows: hitLines().size() without making them.
    static qsizetype hitLineCount(const SearchResult::Event& result);
    BNode hit(const QString& eventId, const EventInfo& event, const HitLine& line, bool online) const;
    // The name of a hit row.
    static QString hitName(const HitLine& line);

private:
    // The date the date column shows of a record: its creation date in the "created" mode.
    const std::optional<QDateTime>& shownDate(const std::optional<QDateTime>& created,
                                              const std::optional<QDateTime>& modified) const;

    const TreeInputs& m_in;
    bool m_searching = false;
    bool m_belongs = false;
    QString m_installed;
    QString m_root; // the volumes root, worked out once for all the rows
};

// The most hit rows of one area under an event; more hits of it add one "more" row.
inline constexpr int kHitRowsPerArea = 8;

} // namespace pellimor
