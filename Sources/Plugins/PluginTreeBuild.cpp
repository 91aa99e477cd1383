#include "Plugins/PluginTreeBuild.h"

#include "Plugins/PackDigest.h"
#include "Support/ParallelChunks.h"
#include "Support/Text.h"
#include "Support/TextHash.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace pellimor::PluginTreeBuild {

// One listed library as the last build left it.
struct LibEntry {
    LibraryInfo record;
    std::shared_ptr<const PackDigest> digest;
    bool online = true;
    QList<PNode> rows; // its row under each pack of its digest, in the digest's order
};

// One pack across the listed libraries. Never changed once made: a build that changes a pack
// makes a new one, so the last state still holds the old.
struct PackEntry {
    QString id;
    QStringList members; // the paths of the libraries that use it, in the listed order
    PNode row;           // with its library rows, sorted
    bool passes = true;  // under the state's search
    PluginColumns::Texts kidTexts;
};

using LibPtr = std::shared_ptr<const LibEntry>;
using PackPtr = std::shared_ptr<const PackEntry>;

struct State {
    QStringList order; // the listed paths, in order
    QHash<QString, LibPtr> libs;
    QHash<QString, PackPtr> packs;
    QList<PackPtr> shown; // the pack rows, in their order
    QSet<QString> mounted;
    SearchQuery query;
    PluginSort sort;
};

namespace {

QStringList sortedPlain(QStringList texts) {
    std::sort(texts.begin(), texts.end(), TextCompare::codePointLess);
    return texts;
}

qsizetype useIndex(const PackDigest& digest, const QString& id) {
    const PackUse* use = digest.find(id);
    return use ? use - digest.packs.constData() : -1;
}

QList<PNode> rowsOf(const LibraryInfo& record, const PackDigest& digest, bool online) {
    QList<PNode> rows;
    rows.reserve(digest.packs.size());
    for (const PackUse& use : digest.packs) {
        PNode row;
        row.id = use.id + QLatin1Char('|') + record.path;
        row.name = record.name;
        row.kind = record.volumeName;
        row.status = use.status;
        row.projects = use.places.size();
        row.uses = use.uses;
        row.details = use.placesText();
        row.libPath = record.path;
        row.online = online;
        rows.append(std::move(row));
    }
    return rows;
}

// The entry of a listed library, read in place: copying its pointer would count a reference on
// it, and every pack made at once walks the same libraries on its own thread.
const LibEntry& entryOf(const QHash<QString, LibPtr>& libs, const QString& path) {
    return *libs.constFind(path).value();
}

// The first `keep` distinct texts of lists each in plain code-point order, in that order: a
// list is read only while it can still add one. A pack's details name its first few items
// over every library that uses it, and most libraries list the same ones.
void keepFirst(std::vector<QString>& first, const QStringList& sorted, size_t keep) {
    // Both in order: the place of each text is after the place of the one before.
    size_t at = 0;
    for (const QString& text : sorted) {
        while (at < first.size() && TextCompare::codePointLess(first[at], text))
            ++at;
        if (at == keep)
            return;
        if (at < first.size() && sameText(first[at], text)) {
            ++at;
            continue;
        }
        first.insert(first.begin() + qsizetype(at), text);
        if (first.size() > keep)
            first.pop_back();
        ++at;
    }
}

bool searchPasses(const PackEntry& pack, const QHash<QString, LibPtr>& libs, const SearchQuery& query) {
    if (!query.isActive())
        return true;
    QList<std::pair<const QString*, const PackUse*>> uses;
    uses.reserve(pack.members.size());
    for (const QString& path : pack.members) {
        const LibEntry& lib = entryOf(libs, path);
        uses.append({&lib.record.name, lib.digest->find(pack.id)});
    }
    return PluginTree::passes(query, pack.row.kind, pack.row.name, uses);
}

PackPtr makePack(const QString& id, const QStringList& members, const QHash<QString, LibPtr>& libs,
                 const PluginSort& sort, const SearchQuery& query) {
    auto pack = std::make_shared<PackEntry>();
    pack->id = id;
    pack->members = members;
    PNode& row = pack->row;
    row.id = id;
    row.isPack = true;
    row.libraries = members.size();
    row.kids.reserve(members.size());
    // Sets of short texts that every member library adds to: hashed without Qt's seed.
    std::unordered_set<QString, TextHash, TextEqual> missing;
    const PackUse* first = nullptr;
    // Each member's use of the pack, found once: a pack every library uses has as many.
    std::vector<const PackUse*> uses;
    uses.reserve(size_t(members.size()));
    // Libraries mostly use the same packs, so a pack mostly lies where it lay in the member
    // before: looked at there first, then searched for. A digest holds one use per pack.
    qsizetype lastAt = -1;
    for (const QString& path : members) {
        const LibEntry& lib = entryOf(libs, path);
        const QList<PackUse>& packs = lib.digest->packs;
        const qsizetype at = lastAt >= 0 && lastAt < packs.size() && sameText(packs[lastAt].id, id)
                                 ? lastAt
                                 : useIndex(*lib.digest, id);
        lastAt = at;
        const PackUse& use = packs[at];
        uses.push_back(&use);
        if (!first)
            first = &use;
        if (statusRank(use.status) < statusRank(row.status))
            row.status = use.status;
        for (const QString& name : use.missing) {
            if (missing.find(QStringView(name)) == missing.end())
                missing.insert(name);
        }
        const PNode& kid = lib.rows[at];
        row.projects = PluginTree::addCounts(row.projects, kid.projects);
        row.uses = PluginTree::addCounts(row.uses, kid.uses);
        row.kids.append(kid);
    }
    // The first library's kind and name, as in a tree made from scratch.
    row.kind = first->kind;
    row.name = first->pack;
    const QStringList missingNames = sortedPlain(QStringList(missing.cbegin(), missing.cend()));
    QStringList items;
    if (missingNames.isEmpty()) {
        // The details show six items and whether there are more.
        constexpr size_t kItemsTold = 7;
        std::vector<QString> told;
        told.reserve(kItemsTold + 1);
        for (const PackUse* use : uses)
            keepFirst(told, use->items, kItemsTold);
        items = QStringList(told.cbegin(), told.cend());
    }
    row.details = PluginTree::packDetails(row.status, missingNames, items);
    sort.sort(row.kids);
    pack->kidTexts = PluginColumns::kidTexts(row.kids);
    pack->passes = searchPasses(*pack, libs, query);
    return pack;
}

// Whether the libraries listed both times are in the same order both times.
bool keepsOrder(const QStringList& before, const QStringList& now, const QSet<QString>& listed,
                const QHash<QString, LibPtr>& known) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (true) {
        while (i < before.size() && !listed.contains(before[i]))
            ++i;
        while (j < now.size() && !known.contains(now[j]))
            ++j;
        if (i == before.size() || j == now.size())
            return i == before.size() && j == now.size();
        if (before[i] != now[j])
            return false;
        ++i;
        ++j;
    }
}

std::shared_ptr<const PackDigest> emptyDigest(const LibraryInfo& record, quint64 answers) {
    auto digest = std::make_shared<PackDigest>();
    digest->events = record.events;
    digest->answers = answers;
    return digest;
}

} // namespace

std::optional<std::pair<int, int>> RowIndex::find(const QString& id, const QList<PNode>& rows) const {
    const auto pack = top.constFind(id);
    if (pack != top.constEnd())
        return std::pair{pack.value(), -1};
    for (qsizetype bar = id.indexOf(QLatin1Char('|')); bar >= 0;
         bar = id.indexOf(QLatin1Char('|'), bar + 1)) {
        const auto under = top.constFind(id.left(bar));
        if (under == top.constEnd() || under.value() >= rows.size())
            continue;
        const QList<PNode>& kids = rows[under.value()].kids;
        const auto kid =
            std::find_if(kids.cbegin(), kids.cend(), [&](const PNode& row) { return sameText(row.id, id); });
        if (kid != kids.cend())
            return std::pair{under.value(), int(kid - kids.cbegin())};
    }
    return std::nullopt;
}

bool sameListing(const QList<LibraryInfo>& a, const QList<LibraryInfo>& b) {
    if (a.size() != b.size())
        return false;
    if (a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const LibraryInfo& x = a[i];
        const LibraryInfo& y = b[i];
        if (x.events.constData() != y.events.constData() || x.events.size() != y.events.size() ||
            !sameText(x.path, y.path) || !sameText(x.name, y.name) || !sameText(x.volumeName, y.volumeName))
            return false;
    }
    return true;
}

Result build(const Request& rq) {
    Result out;
    const State none;
    const State& prev = rq.previous ? *rq.previous : none;
    const bool first = !rq.previous;

    // The listed libraries, the first record of each path.
    QList<const LibraryInfo*> records;
    QStringList order;
    QSet<QString> listed;
    records.reserve(rq.libraries.size());
    order.reserve(rq.libraries.size());
    listed.reserve(rq.libraries.size());
    for (const LibraryInfo& record : rq.libraries) {
        const qsizetype before = listed.size();
        listed.insert(record.path);
        if (listed.size() == before)
            continue;
        order.append(record.path);
        records.append(&record);
    }

    // Each one's digest: the catalogue's, else the one kept from the last build, else worked
    // out here when the catalogue is not about to. The first two are looked up on the pool:
    // tens of thousands of paths, each hashed twice.
    QList<std::shared_ptr<const PackDigest>> digests(records.size());
    std::shared_ptr<const PackDigest>* const found = digests.data();
    constexpr qsizetype kLookupsPerPiece = 1024;
    runShownInChunks(records.size(), (records.size() + kLookupsPerPiece - 1) / kLookupsPerPiece,
                     [&](qsizetype begin, qsizetype end) {
                         for (qsizetype i = begin; i < end; ++i) {
                             const LibraryInfo& record = *records.at(i);
                             const auto kept = rq.digests.constFind(record.path);
                             if (kept != rq.digests.cend()) {
                                 auto digest = std::dynamic_pointer_cast<const PackDigest>(kept.value());
                                 if (digest && digest->standsFor(record, rq.answers)) {
                                     found[i] = std::move(digest);
                                     continue;
                                 }
                             }
                             const auto old = prev.libs.constFind(record.path);
                             if (old != prev.libs.cend() &&
                                 old.value()->digest->standsFor(record, rq.answers))
                                 found[i] = old.value()->digest;
                         }
                     });
    QList<qsizetype> missing;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!digests[i])
            missing.append(i);
    }
    if (!missing.isEmpty()) {
        if (rq.catalogueBusy || !rq.work) {
            out.waiting = true;
            return out;
        }
        for (const qsizetype i : std::as_const(missing)) {
            auto made = std::dynamic_pointer_cast<const PackDigest>(rq.work->digest(*records[i]));
            digests[i] = made ? std::move(made) : emptyDigest(*records[i], rq.answers);
        }
        out.workedOut = true;
    }

    auto next = std::make_shared<State>();
    State& s = *next;
    s.order = order;
    s.libs = prev.libs;
    s.packs = prev.packs;
    s.mounted = rq.mounted;
    s.query = rq.query;
    s.sort = rq.sort;
    const bool mountedChanged = first || rq.mounted != prev.mounted;
    const bool sortChanged = first || !(rq.sort == prev.sort);
    const bool queryChanged = first || !(rq.query == prev.query);
    const bool sameOrder = !first && order == prev.order;

    // The libraries new or changed, and the packs they leave and join.
    QSet<QString> dirty;
    QHash<QString, QSet<QString>> leaving;
    QHash<QString, QStringList> joining;
    // Each one's entry where it is new or changed, and the packs it moves, library by library on
    // the pool: the first build asks every drive whether the library is there and makes every
    // library's rows. Each piece keeps its own account of the packs, added up in the listed
    // order afterwards, so that a pack's new members stay in that order.
    struct Piece {
        qsizetype begin = 0;
        QSet<QString> dirty;
        QHash<QString, QSet<QString>> leaving;
        QHash<QString, QStringList> joining;
    };
    std::vector<LibPtr> made(size_t(records.size()));
    std::vector<Piece> pieces;
    std::mutex piecesDone;
    constexpr qsizetype kLibrariesPerPiece = 256;
    runShownInChunks(records.size(), (records.size() + kLibrariesPerPiece - 1) / kLibrariesPerPiece,
                     [&](qsizetype begin, qsizetype end) {
                         Piece piece{begin, {}, {}, {}};
                         for (qsizetype i = begin; i < end; ++i) {
                             const LibraryInfo& record = *records[i];
                             const std::shared_ptr<const PackDigest>& digest = digests[i];
                             const LibPtr old = prev.libs.value(record.path);
                             const bool sameRecord = old && sameText(old->record.name, record.name) &&
                                                     sameText(old->record.volumeName, record.volumeName);
                             const bool online = sameRecord && !mountedChanged
                                                     ? old->online
                                                     : (rq.online ? rq.online(record) : true);
                             if (sameRecord && old->digest == digest && old->online == online)
                                 continue;
                             auto lib = std::make_shared<LibEntry>();
                             lib->record = record;
                             lib->digest = digest;
                             lib->online = online;
                             lib->rows = rowsOf(record, *digest, online);
                             made[size_t(i)] = std::move(lib);
                             // A pack it uses as before, with its row as before, is left as it is.
                             const bool sameRows = sameRecord && old->online == online;
                             if (old) {
                                 for (const PackUse& use : old->digest->packs) {
                                     const PackUse* now = digest->find(use.id);
                                     if (!now)
                                         piece.leaving[use.id].insert(record.path);
                                     if (!now || !sameRows || !(*now == use))
                                         piece.dirty.insert(use.id);
                                 }
                             }
                             for (const PackUse& use : digest->packs) {
                                 if (!old || !old->digest->find(use.id)) {
                                     piece.joining[use.id].append(record.path);
                                     piece.dirty.insert(use.id);
                                 }
                             }
                         }
                         const std::lock_guard lock(piecesDone);
                         pieces.push_back(std::move(piece));
                     });
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
    for (Piece& piece : pieces) {
        dirty.unite(piece.dirty);
        for (auto it = piece.leaving.cbegin(); it != piece.leaving.cend(); ++it)
            leaving[it.key()].unite(it.value());
        for (auto it = piece.joining.cbegin(); it != piece.joining.cend(); ++it)
            joining[it.key()].append(it.value());
    }
    if (first)
        s.libs.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (made[size_t(i)])
            s.libs.emplace(records[i]->path, std::move(made[size_t(i)]));
    }
    // The libraries no longer listed.
    if (!first && !sameOrder) {
        for (const QString& path : prev.order) {
            if (listed.contains(path))
                continue;
            for (const PackUse& use : prev.libs.value(path)->digest->packs) {
                dirty.insert(use.id);
                leaving[use.id].insert(path);
            }
            s.libs.remove(path);
        }
    }

    // The members of each pack, in the listed order: kept and patched while the libraries
    // listed both times keep their order; made again from the listing when they do not.
    QHash<QString, QStringList> members;
    if (!first && !sameOrder && !keepsOrder(prev.order, order, listed, prev.libs)) {
        for (const QString& path : std::as_const(order)) {
            for (const PackUse& use : s.libs.value(path)->digest->packs)
                members[use.id].append(path);
        }
        dirty = QSet<QString>(prev.packs.keyBegin(), prev.packs.keyEnd());
        for (auto pack = members.cbegin(); pack != members.cend(); ++pack)
            dirty.insert(pack.key());
    } else {
        QHash<QString, int> position;
        if (!joining.isEmpty() && !first) {
            position.reserve(order.size());
            for (qsizetype i = 0; i < order.size(); ++i)
                position.insert(order[i], int(i));
        }
        for (const QString& id : std::as_const(dirty)) {
            const PackPtr old = prev.packs.value(id);
            QStringList list = old ? old->members : QStringList();
            if (const auto gone = leaving.constFind(id); gone != leaving.constEnd())
                list.removeIf([&](const QString& path) { return gone->contains(path); });
            if (const auto joined = joining.constFind(id); joined != joining.constEnd()) {
                if (list.isEmpty()) {
                    list = joined.value(); // already in the listed order
                } else {
                    QStringList merged;
                    merged.reserve(list.size() + joined->size());
                    std::merge(list.cbegin(), list.cend(), joined->cbegin(), joined->cend(),
                               std::back_inserter(merged), [&](const QString& a, const QString& b) {
                                   return position.value(a) < position.value(b);
                               });
                    list = std::move(merged);
                }
            }
            members.emplace(id, std::move(list));
        }
    }

    // The packs made again (each one's rows gathered and sorted), one pack at a time on the
    // pool's threads: a pack every library uses gathers as many rows.
    struct Remade {
        QString id;
        QStringList members; // empty: the pack went
        PackPtr pack;
    };
    std::vector<Remade> remade;
    remade.reserve(size_t(dirty.size()));
    for (const QString& id : std::as_const(dirty))
        remade.push_back({id, members.value(id), nullptr});
    // The other packs: sorted again, or searched again.
    if (sortChanged || queryChanged) {
        for (auto pack = s.packs.cbegin(); pack != s.packs.cend(); ++pack) {
            if (!dirty.contains(pack.key()))
                remade.push_back({pack.key(), pack.value()->members, pack.value()});
        }
    }
    runShownInChunks(qsizetype(remade.size()), qsizetype(remade.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            Remade& one = remade[size_t(i)];
            if (one.members.isEmpty())
                continue;
            if (!one.pack || sortChanged) {
                one.pack = makePack(one.id, one.members, s.libs, rq.sort, rq.query);
            } else {
                auto searched = std::make_shared<PackEntry>(*one.pack);
                searched->passes = searchPasses(*searched, s.libs, rq.query);
                one.pack = std::move(searched);
            }
        }
    });
    for (Remade& one : remade) {
        if (one.pack)
            s.packs[one.id] = std::move(one.pack);
        else
            s.packs.remove(one.id);
    }

    // The pack rows shown, in the table's order; ties in the order of their ids, so the same
    // inputs always give the same rows.
    for (const PackPtr& pack : std::as_const(s.packs)) {
        if (!pack->passes)
            continue;
        if (rq.onlyMissing && pack->row.status != PluginStatus::missing &&
            pack->row.status != PluginStatus::partial)
            continue;
        s.shown.append(pack);
    }
    std::sort(s.shown.begin(), s.shown.end(), [&](const PackPtr& a, const PackPtr& b) {
        if (rq.sort.less(a->row, b->row))
            return true;
        if (rq.sort.less(b->row, a->row))
            return false;
        return TextCompare::codePointLess(a->id, b->id);
    });
    out.rows.reserve(s.shown.size());
    out.index.top.reserve(s.shown.size());
    QList<const PluginColumns::Texts*> kidTexts;
    kidTexts.reserve(s.shown.size());
    for (qsizetype t = 0; t < s.shown.size(); ++t) {
        const PackEntry& pack = *s.shown[t];
        out.rows.append(pack.row);
        out.index.top.insert(pack.id, int(t));
        kidTexts.append(&pack.kidTexts);
    }

    // How the table takes it in.
    bool sameTop = !first && prev.shown.size() == s.shown.size();
    for (qsizetype t = 0; sameTop && t < s.shown.size(); ++t)
        sameTop = prev.shown[t]->id == s.shown[t]->id;
    if (first) {
        out.step = out.rows.isEmpty() ? Step::none : Step::reset;
    } else if (!sameTop) {
        out.step = Step::reset;
    } else {
        for (qsizetype t = 0; t < s.shown.size(); ++t) {
            const PackPtr& was = prev.shown[t];
            const PackPtr& now = s.shown[t];
            if (was == now || was->row == now->row)
                continue;
            bool sameKids = was->row.kids.size() == now->row.kids.size();
            for (qsizetype k = 0; sameKids && k < now->row.kids.size(); ++k)
                sameKids = was->row.kids[k].id == now->row.kids[k].id;
            out.changes.append({int(t), !sameKids, int(was->row.kids.size())});
        }
        out.step = out.changes.isEmpty() ? Step::none : Step::ranges;
    }

    out.counts = PluginTree::counts(out.rows);
    if (out.rows.isEmpty())
        out.notRead = PluginTree::anyNotRead(rq.catalogue);
    out.texts = PluginColumns::texts(out.rows, kidTexts);
    out.state = std::move(next);
    return out;
}

} // namespace pellimor::PluginTreeBuild
