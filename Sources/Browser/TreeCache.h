#pragma once

#include "Browser/BuiltTree.h"
#include "Browser/TreeInputs.h"
#include "Browser/TreeQueries.h"

#include <QString>
#include <stop_token>

namespace pellimor {

// The library browser's last tree, kept while nothing it was built from has changed: the view
// redraws for every catalogue change, selection and scroll, and building walks every library,
// event and project. One cache is used by one thread at a time; it needs no lock.
class TreeCache {
public:
    // The tree of `inputs`, built (BrowserTree::build) only when the key differs from the last
    // one's. The key hashes, in this order: the query's terms, the date mode, the grouping, the
    // result's id, the expansion state (its terms, `expanded`, `collapsed`), the sort's text,
    // the installed Final Cut Pro's version, the plug-in counts' revision, then per library its
    // path, event and project counts, total size, modification date and online state. Anything
    // else (a drive's role) shows once one of those changes. Asks every library's online state,
    // the installed version and the revision on every call.
    const BuiltTree& cachedBuild(const TreeInputs& inputs, TreeQueries& queries);

    // The key of `inputs`, as above; `online` gets each library's online state, in order, as
    // the key asked it. Any thread, given queries that may be asked there. Once `stop` is
    // requested it ends early with no key worth comparing.
    static QString key(const TreeInputs& inputs, TreeQueries& queries, QList<bool>& online,
                       std::stop_token stop = {});

    // The key in parts, for a build that keeps the last one's rows when none changed. The first
    // hashes all but the libraries and the expansion's sets (a search or a sort changes it) and
    // asks the installed version and the revision; the sets, tens of thousands of rows after an
    // Expand All, are compared as they are (shared copies at once); the second the libraries'
    // records and their online states, as key() does, a walk over every event, on the pool. A
    // build whose first parts differ from the rows shown needs no second one.
    static size_t settingsKey(const TreeInputs& inputs, TreeQueries& queries);
    static size_t recordsKey(const QList<LibraryInfo>& libraries, const QList<bool>& online,
                             std::stop_token stop = {});
    // Each library's online state, in order, into `online`, as key() asks it.
    static void askOnline(const QList<LibraryInfo>& libraries, TreeQueries& queries, QList<bool>& online,
                          std::stop_token stop = {});

    // The last key, the decimal text of a hash seeded per process (never stored); empty before
    // the first build.
    const QString& key() const { return m_key; }
    const BuiltTree& tree() const { return m_tree; }

private:
    QString m_key;
    BuiltTree m_tree;
};

} // namespace pellimor
