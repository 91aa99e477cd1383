/*
 * Builds the Plug-ins table's two-level tree over every listed library. build() groups each
 * library's pack summaries by pack id and checks each library's use with the caller's health
 * function. It then drops packs that fail the only-problems filter or the search, and emits one
 * pack row per pack with one library row per library that uses it, sorting each level with
 * in.sort. A pack row's id is the pack key, and a library row's id is the key, a bar and the
 * library path. The file also holds the search test, shared by two forms of library data, and the
 * details texts. It also has the saturating counts, the header texts, and the lookup from a row id
 * back to its LibraryInfo.
 */
#include "Plugins/PluginTree.h"

#include "Support/NodeTree.h"
#include "Support/Text.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace pellimor::PluginTree {

namespace {

// Separates the pack key from the library path in a library row's id.
const QString kBar = QStringLiteral("|");
const QString kEllipsis = QStringLiteral(" \u2026");

// One pack across the listed libraries, in the order they were visited.
struct Global {
    // The PackSummary id that groups a pack's uses across libraries. It becomes the pack row's id.
    QString key;
    QString kind;
    QString pack;
    // Each pointer refers into Inputs::libraries, so a Global must not outlive those inputs.
    QList<std::pair<const LibraryInfo*, PackSummary>> libs;
    QList<PluginStatus> statuses; // each pair's health
    // Starts at installed, the least urgent rank, so the most urgent status among the libraries
    // replaces it.
    PluginStatus status = PluginStatus::installed;
    // The sorted union of the names missing in any library.
    QStringList missingNames;
};

QStringList sortedPlain(QStringList texts) {
    std::sort(texts.begin(), texts.end(), TextCompare::codePointLess);
    return texts;
}

QString joinedFirst(const QStringList& texts, qsizetype count) {
    return QStringList(texts.mid(0, count)).join(QStringLiteral(", "));
}

// Missing names take priority. Only when none are missing does it list the union of item names
// used across all the pack's libraries, sorted by code point.
QString packDetails(const Global& g) {
    if (!g.missingNames.isEmpty())
        return PluginTree::packDetails(g.status, g.missingNames, {});
    QSet<QString> names;
    for (const auto& pair : g.libs) {
        for (auto item = pair.second.items.cbegin(); item != pair.second.items.cend(); ++item)
            names.insert(item.key());
    }
    return PluginTree::packDetails(g.status, {}, sortedPlain(QStringList(names.cbegin(), names.cend())));
}

// Shows at most four places, with the ellipsis added only when there are more than four.
QString placesDetails(const PackSummary& summary) {
    const QStringList places = sortedPlain(QStringList(summary.projects.cbegin(), summary.projects.cend()));
    QString text = joinedFirst(places, 4);
    if (places.size() > 4)
        text += kEllipsis;
    return text;
}

// The text itself must pass anyIn, while the context and the text, joined by a space, must pass
// allIn together.
bool hits(const SearchQuery& query, const QString& text, const QString& context) {
    return query.anyIn(text) && query.allIn(context + QLatin1Char(' ') + text);
}

} // namespace

namespace {

// The search test over any form of a pack's libraries: `items(lib, add)` gives each item name
// of one library's use, `name(lib)` the library's name, `labels(lib, add)` its place labels.
template <typename Lib, typename Items, typename Name, typename Labels>
bool passesOver(const SearchQuery& query, const QString& kind, const QString& pack, const QList<Lib>& libs,
                Items items, Name name, Labels labels) {
    // An inactive query lets every pack through.
    if (!query.isActive())
        return true;
    // The searched text is the pack name followed by each distinct item name, in first-seen order
    // across all libraries.
    QSet<QString> seen;
    QString text = pack;
    for (const Lib& lib : libs) {
        items(lib, [&](const QString& item) {
            if (!seen.contains(item)) {
                seen.insert(item);
                text += QLatin1Char(' ') + item;
            }
        });
    }
    // There are three chances to match, each tried in order. First the items, with the pack and
    // kind as context. Then each library's name, with the pack as context. Then each place label,
    // with the pack as context.
    if (hits(query, text, pack + QLatin1Char(' ') + kind))
        return true;
    for (const Lib& lib : libs) {
        if (hits(query, name(lib), name(lib) + QLatin1Char(' ') + pack))
            return true;
    }
    // The label callback cannot leave the loop, so once hit is set, the remaining labels skip the
    // test.
    bool hit = false;
    for (const Lib& lib : libs) {
        labels(lib, [&](const QString& label) {
            if (!hit && hits(query, label, label + QLatin1Char(' ') + pack))
                hit = true;
        });
        if (hit)
            return true;
    }
    return false;
}

} // namespace

// This form is used during build(): a LibraryInfo paired with that library's PackSummary.
bool passes(const SearchQuery& query, const QString& kind, const QString& pack,
            const QList<std::pair<const LibraryInfo*, const PackSummary*>>& libs) {
    using Lib = std::pair<const LibraryInfo*, const PackSummary*>;
    return passesOver(
        query, kind, pack, libs,
        [](const Lib& lib, const auto& add) {
            for (auto item = lib.second->items.cbegin(); item != lib.second->items.cend(); ++item)
                add(item.key());
        },
        [](const Lib& lib) -> const QString& { return lib.first->name; },
        [](const Lib& lib, const auto& add) {
            for (const QString& label : lib.second->projects)
                add(label);
        });
}

// This form takes a library name and a PackUse. Items and places come from the PackUse's own
// lists.
bool passes(const SearchQuery& query, const QString& kind, const QString& pack,
            const QList<std::pair<const QString*, const PackUse*>>& libs) {
    using Lib = std::pair<const QString*, const PackUse*>;
    return passesOver(
        query, kind, pack, libs,
        [](const Lib& lib, const auto& add) {
            for (const QString& item : lib.second->items)
                add(item);
        },
        [](const Lib& lib) -> const QString& { return *lib.first; },
        [](const Lib& lib, const auto& add) {
            for (const QString& label : lib.second->places)
                add(label);
        });
}

QList<PNode> build(const Inputs& in, const Health& health, const Online& online) {
    // Maps a pack key to its position in globals, so each pack is gathered once in first-seen
    // order.
    QHash<QString, qsizetype> index;
    QList<Global> globals;
    for (const LibraryInfo& library : in.libraries) {
        for (PackSummary& summary : packSummaries(library)) {
            const QString key = summary.id();
            auto found = index.constFind(key);
            if (found == index.constEnd()) {
                found = index.insert(key, globals.size());
                Global g;
                g.key = key;
                g.kind = summary.kind;
                g.pack = summary.pack;
                globals.append(std::move(g));
            }
            // The address points into in.libraries. Each summary is moved into its Global, out of
            // packSummaries' temporary list.
            globals[found.value()].libs.append({&library, std::move(summary)});
        }
    }
    // Records in key order, so rows that tie under every comparator come out the same way
    // on every run.
    std::sort(globals.begin(), globals.end(),
              [](const Global& a, const Global& b) { return TextCompare::codePointLess(a.key, b.key); });

    QList<PNode> rows;
    // Caches online() per library, so it is called at most once per library, however many packs
    // that library uses.
    QHash<const LibraryInfo*, bool> onlineOf;
    for (Global& g : globals) {
        QSet<QString> missing;
        for (const auto& pair : g.libs) {
            // Health is checked for every library of every pack, even packs later filtered out,
            // because the only-problems filter needs the combined status.
            const PackHealth h = health(pair.second);
            g.statuses.append(h.status);
            if (statusRank(h.status) < statusRank(g.status))
                g.status = h.status;
            for (const QString& name : h.missing)
                missing.insert(name);
        }
        g.missingNames = sortedPlain(QStringList(missing.cbegin(), missing.cend()));
        // With onlyMissing set, only missing or partial packs are kept.
        if (in.onlyMissing && g.status != PluginStatus::missing && g.status != PluginStatus::partial)
            continue;
        if (in.query.isActive()) {
            // The pointer view of the libraries is built only when a search is active.
            QList<std::pair<const LibraryInfo*, const PackSummary*>> libs;
            libs.reserve(g.libs.size());
            for (const auto& pair : g.libs)
                libs.append({pair.first, &pair.second});
            if (!passes(in.query, g.kind, g.pack, libs))
                continue;
        }

        PNode pack;
        pack.id = g.key;
        pack.isPack = true;
        pack.name = g.pack;
        pack.kind = g.kind;
        pack.status = g.status;
        pack.libraries = g.libs.size();
        pack.details = packDetails(g);
        // Reserves one kid per library, and the loop below adds exactly one for each.
        pack.kids.reserve(g.libs.size());
        for (qsizetype i = 0; i < g.libs.size(); ++i) {
            const LibraryInfo& library = *g.libs[i].first;
            const PackSummary& summary = g.libs[i].second;
            PNode row;
            // The same library under two packs gets two different ids.
            row.id = g.key + kBar + library.path;
            row.name = library.name;
            // The Type / Drive column shows the library's volume name on library rows.
            row.kind = library.volumeName;
            // statuses runs parallel to libs, index for index.
            row.status = g.statuses[i];
            row.projects = summary.projects.size();
            row.uses = summary.uses();
            row.details = placesDetails(summary);
            row.libPath = library.path;
            auto known = onlineOf.constFind(&library);
            if (known == onlineOf.constEnd())
                known = onlineOf.insert(&library, online(library));
            row.online = known.value();
            // The pack totals are saturating sums of the kids' counts.
            pack.projects = addCounts(pack.projects, row.projects);
            pack.uses = addCounts(pack.uses, row.uses);
            pack.kids.append(std::move(row));
        }
        // Kids are sorted with the same keys as the pack rows, before the packs themselves are
        // sorted.
        in.sort.sort(pack.kids);
        rows.append(std::move(pack));
    }
    in.sort.sort(rows);
    return rows;
}

// Lists at most six names. For example, 9 missing names in a wholly missing pack give "Not
// installed: " with six names and " … +3 more". A partial pack gets the "Missing items: " prefix
// instead.
QString packDetails(PluginStatus status, const QStringList& missingNames, const QStringList& items) {
    if (!missingNames.isEmpty()) {
        QString text = status == PluginStatus::missing ? QStringLiteral("Not installed: ")
                                                       : QStringLiteral("Missing items: ");
        text += joinedFirst(missingNames, 6);
        if (missingNames.size() >= 7)
            text += QStringLiteral(" \u2026 +") + QString::number(missingNames.size() - 6) +
                    QStringLiteral(" more");
        return text;
    }
    // Without missing names it lists at most six items, with the ellipsis added from seven items
    // on.
    QString text = QStringLiteral("Items used: ") + joinedFirst(items, 6);
    if (items.size() >= 7)
        text += kEllipsis;
    return text;
}

// Any overflow gives the largest qint64 instead of wrapping around.
qint64 addCounts(qint64 a, qint64 b) {
    qint64 sum = 0;
    return qAddOverflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

// Unverified and installed packs count only toward the pack total.
Counts counts(const QList<PNode>& packRows) {
    Counts c;
    c.packs = packRows.size();
    for (const PNode& row : packRows) {
        if (row.status == PluginStatus::missing)
            ++c.missing;
        else if (row.status == PluginStatus::partial)
            ++c.partial;
    }
    return c;
}

QString packsText(qsizetype packs) {
    return QString::number(packs) + QStringLiteral(" third-party plug-in packs used in your libraries");
}

QString missingText(qsizetype missing) {
    return QStringLiteral("\u00b7 ") + QString::number(missing) + QStringLiteral(" not installed");
}

QString incompleteText(qsizetype partial) {
    return QStringLiteral("\u00b7 ") + QString::number(partial) + QStringLiteral(" incomplete");
}

QString busyText() {
    return QStringLiteral("Checking plug-ins\u2026");
}

QString onlyProblemsTitle() {
    return QStringLiteral("Only problems");
}

QString onlyProblemsTip() {
    return QStringLiteral(
        "Show just the packs that are missing or incomplete on this Mac \u2014 the ones that "
        "cause an error screen");
}

QString recheckTitle() {
    return QStringLiteral("Recheck");
}

QString recheckTip() {
    return QStringLiteral("Look again at what is installed, after adding or removing a plug-in");
}

QString note() {
    return QStringLiteral(
        "Checked against this Mac only. Apple's built-in effects are left out. Compiled video "
        "plug-ins can't always be verified and show a ? instead. Click a heading to sort; "
        "expand a pack to see its libraries.");
}

// Picks the empty-state title by whether the only-problems filter is on.
QString emptyTitle(bool onlyMissing) {
    return onlyMissing ? QStringLiteral("No problems found on this Mac")
                       : QStringLiteral("No third-party plug-ins found");
}

QString notReadLine() {
    return QStringLiteral(
        "Some libraries haven't been read for plug-ins yet. Use Scan \u25b8 Refresh Watched Folders.");
}

// Stops at the first project whose plug-ins test false.
bool anyNotRead(const QList<LibraryInfo>& all) {
    for (const LibraryInfo& library : all) {
        for (const EventInfo& event : library.events) {
            for (const ProjectInfo& project : event.projects) {
                if (!project.plugins)
                    return true;
            }
        }
    }
    return false;
}

const PNode* find(const QList<PNode>& rows, const QString& id) {
    return findNode(rows, id);
}

// Gives nullopt when there is no id, when the id matches no row, or when the row has no libPath.
// Only library rows get a libPath in build(), so pack rows always give nullopt. It also gives
// nullopt when no listed library has that path.
std::optional<LibraryInfo> library(const std::optional<QString>& id, const QList<PNode>& rows,
                                   const QList<LibraryInfo>& libraries) {
    if (!id)
        return std::nullopt;
    const PNode* row = find(rows, *id);
    if (!row || !row->libPath)
        return std::nullopt;
    for (const LibraryInfo& candidate : libraries) {
        // Returns a copy of the matching LibraryInfo.
        if (candidate.path == *row->libPath)
            return candidate;
    }
    return std::nullopt;
}

} // namespace pellimor::PluginTree
