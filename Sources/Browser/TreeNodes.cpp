#include "Browser/TreeNodes.h"

#include "Browser/BrowserRowId.h"
#include "Browser/BrowserTree.h"
#include "Catalogue/Records/RowDate.h"
#include "Platform/VolumesRoot.h"
#include "Support/Numbers.h"
#include "Support/Text.h"
#include "Support/TextHash.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace pellimor {

namespace {

using ByteSum::saturatingAdd;
using ByteSum::saturatingSum;

BNode::Kind kindOf(SearchArea area) {
    switch (area) {
    case SearchArea::keywords:
        return BNode::Kind::keyword;
    case SearchArea::metaTags:
        return BNode::Kind::metaTag;
    case SearchArea::notesMarkers:
        return BNode::Kind::marker;
    case SearchArea::mediaFiles:
        return BNode::Kind::media;
    default:
        return BNode::Kind::hit;
    }
}

QString keywordDetails(qint64 uses) {
    if (uses <= 0)
        return QStringLiteral("keyword in this event");
    return QStringLiteral("keyword, used on %1 clip range%2")
        .arg(uses)
        .arg(uses == 1 ? QString() : QStringLiteral("s"));
}

constexpr size_t kAreas = size_t(SearchArea::fcpVersion) + 1;
// Below this many hits a list is searched for a text already seen; above it a set is cheaper.
constexpr qsizetype kScanUpTo = 16;

// Whether two texts are the same, read from their ends: the texts of one event that a search
// finds mostly share their start ("keyword 31", "keyword 32"), so two that differ part at the
// first character read, where a comparison from the start reads the whole shared part first.
bool sameFromTheEnd(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    if (x == y)
        return true;
    for (qsizetype i = a.size(); i-- > 0;) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

// Whether every hit says whether it repeats an earlier one, as the engine's do: then no text
// needs reading to show each once.
bool allMarked(const QList<SearchHit>& hits) {
    return std::all_of(hits.cbegin(), hits.cend(), [](const SearchHit& hit) { return hit.marked(); });
}

// The distinct texts of `hits` per area, each once, in their order.
using AreaTexts = std::array<QList<const QString*>, kAreas>;
void textsByArea(const QList<SearchHit>& hits, AreaTexts& texts) {
    for (QList<const QString*>& list : texts)
        list.clear();
    std::array<QSet<QStringView>, kAreas> seen;
    const bool marked = allMarked(hits);
    const bool few = hits.size() <= kScanUpTo;
    for (const SearchHit& hit : hits) {
        const auto area = size_t(hit.area());
        if (area >= texts.size())
            continue;
        if (marked) {
            if (hit.repeats())
                continue;
        } else if (few) {
            const QList<const QString*>& list = texts[area];
            if (std::any_of(list.cbegin(), list.cend(),
                            [&](const QString* text) { return sameFromTheEnd(*text, hit.text()); }))
                continue;
        } else {
            if (seen[area].contains(hit.text()))
                continue;
            seen[area].insert(hit.text());
        }
        texts[area].append(&hit.text());
    }
}

// What the search says about a project, in a word: the first of its hits that is not on its
// name ("keyword: Drone"); nothing when it matched only by name.
QStringList projectReasons(const QList<SearchHit>* hits) {
    if (!hits)
        return {};
    for (const SearchHit& hit : *hits) {
        if (hit.area() != SearchArea::projectName)
            return {noun(hit.area()).one + QStringLiteral(": ") + hit.text()};
    }
    return {};
}

} // namespace

TreeNodes::TreeNodes(const TreeInputs& inputs, QString installed)
    : m_in(inputs), m_searching(inputs.query.isActive()), m_belongs(inputs.expansion.belongsTo(inputs.query)),
      m_installed(std::move(installed)), m_root(VolumesRoot::root()) {}

const std::optional<QDateTime>& TreeNodes::shownDate(const std::optional<QDateTime>& created,
                                                     const std::optional<QDateTime>& modified) const {
    return m_in.dateMode == QLatin1StringView("created") ? created : modified;
}

SearchResult::Library TreeNodes::present(const LibraryInfo& library, const SearchResult::Library& result) {
    // A result the engine matched against this very list of events (which the result keeps, so
    // no other list can have taken its place) names them and their projects by their own texts:
    // it holds nothing the library does not, unless two events share a name, whose projects are
    // looked for in the first. At a search that finds every event this spares reading every
    // project's name.
    if (matchedWhole(library, result))
        return result;
    // Most results name only what the library holds, by the very texts its records hold: looked
    // through first, copied only when not. Each thread keeps its open tables of the library's
    // events from one library to the next, with no allocation for each library.
    //
    // A result's event whose name shares its characters with an event's name is that event:
    // found by where the characters lie, without reading a name (at tens of thousands of
    // libraries, reading every event's name is most of this). That tells whether the event is
    // there. Its projects are looked for in the first event of that name, as the rows show
    // it, which only the names tell: the second table, made the first time it is needed, holds
    // the events by name, the first of two twins put in first and the second finding its place
    // taken.
    const size_t size = openTableSize(size_t(library.events.size()));
    const size_t mask = size - 1;
    thread_local std::vector<const EventInfo*> byData;
    thread_local std::vector<const EventInfo*> byName;
    byData.assign(size, nullptr);
    const auto dataSlotOf = [&](const QString& name) {
        size_t at = dataSlot(name, mask);
        while (byData[at] && !sharesCharacters(byData[at]->name, name))
            at = (at + 1) & mask;
        return at;
    };
    for (const EventInfo& event : library.events) {
        const size_t at = dataSlotOf(event.name);
        if (!byData[at])
            byData[at] = &event;
    }
    bool named = false;
    const auto nameSlot = [&](const QString& name) {
        size_t at = TextHash()(name) & mask;
        while (byName[at] && !sameText(byName[at]->name, name))
            at = (at + 1) & mask;
        return at;
    };
    const auto byNameOf = [&](const QString& name) {
        if (!named) {
            named = true;
            byName.assign(size, nullptr);
            for (const EventInfo& event : library.events) {
                const size_t at = nameSlot(event.name);
                if (!byName[at])
                    byName[at] = &event;
            }
        }
        return byName[nameSlot(name)];
    };
    const auto holds = [](const EventInfo& event, const QString& project) {
        return std::any_of(event.projects.cbegin(), event.projects.cend(),
                           [&](const ProjectInfo& p) { return sameText(p.name, project); });
    };
    SearchResult::Library kept = result;
    for (auto it = result.events.cbegin(); it != result.events.cend(); ++it) {
        const EventInfo* event = nullptr;
        if (it->projects.isEmpty())
            event = byData[dataSlotOf(it.key())];
        if (!event)
            event = byNameOf(it.key());
        if (!event) {
            kept.events.remove(it.key());
            continue;
        }
        for (auto project = it->projects.cbegin(); project != it->projects.cend(); ++project) {
            if (!holds(*event, project.key()))
                kept.events[it.key()].projects.remove(project.key());
        }
    }
    return kept;
}

BNode TreeNodes::library(const LibraryInfo& library, const SearchResult::Library* result,
                         const LibraryFacts& facts) const {
    BNode row;
    row.id = BrowserRowId::library(library.path);
    row.kind = BNode::Kind::library;
    row.name = library.name;
    row.details = library.volumeName + u'/' + BrowserTree::parentPath(library, m_root);
    const std::optional<QDateTime>& date = shownDate(library.created, library.modified);
    row.modified = RowDate::pick(library.created, library.modified, m_in.dateMode);
    row.hasDate = date && date->isValid();
    row.size = library.totalSize();
    row.original = library.originalSize();
    qint64 other = library.extraSize;
    for (const EventInfo& event : library.events) {
        row.optimized = saturatingAdd(row.optimized, event.optimizedSize);
        row.proxy = saturatingAdd(row.proxy, event.proxySize);
        row.render = saturatingAdd(row.render, event.renderSize);
        other = saturatingSum({other, event.analysisSize, event.otherSize});
    }
    row.other = other;
    row.online = facts.online;
    row.update = facts.update;
    row.missingPlugins = facts.plugins.missing;
    row.partialPlugins = facts.plugins.partial;
    row.missingFiles = library.brokenLinks();
    row.isBackup = facts.backup;
    row.damaged = library.problem.has_value();
    row.fcpVersion = library.fcpVersion.value_or(QString());
    row.fcpInstalled = m_installed;
    if (result)
        row.reasons = result->reasons();
    row.drive = library.volumeName;
    row.hasChildren = !library.events.isEmpty();
    const bool hasResultEvents = result && !result->events.isEmpty();
    const bool heldClosed = m_belongs && m_in.expansion.collapsed.contains(library.path);
    row.autoOpen = m_searching && hasResultEvents && !heldClosed;
    return row;
}

bool TreeNodes::madeOpen(const LibraryInfo& library, const SearchResult::Library* result) const {
    if (!m_belongs)
        return false;
    if (m_in.expansion.expanded.contains(library.path))
        return true;
    return m_searching && result && !result->events.isEmpty() &&
           !m_in.expansion.collapsed.contains(library.path);
}

bool TreeNodes::takesEvent(const LibraryInfo& library, const EventInfo& event,
                           const SearchResult::Library* result) const {
    if (!m_searching)
        return true;
    if (m_belongs && m_in.expansion.expanded.contains(library.path))
        return true;
    return result && result->events.contains(event.name);
}

BNode TreeNodes::event(const LibraryInfo& library, const EventInfo& event, const SearchResult::Event* result,
                       bool online) const {
    BNode row;
    row.id = BrowserRowId::event(library.path, event.name);
    row.kind = BNode::Kind::event;
    row.name = event.name;
    row.details = BrowserTree::mediaLine(event);
    const std::optional<QDateTime>& date = shownDate(event.created, event.modified);
    row.modified = RowDate::pick(event.created, event.modified, m_in.dateMode);
    row.hasDate = date && RowDate::isAfterEpoch(*date);
    row.size = event.totalSize();
    row.original = event.originalSize;
    row.optimized = event.optimizedSize;
    row.proxy = event.proxySize;
    row.render = event.renderSize;
    row.other = saturatingAdd(event.analysisSize, event.otherSize);
    row.online = online;
    row.dim = m_searching && !result;
    if (result)
        row.reasons = result->reasons();
    return row;
}

void TreeNodes::finishEvent(BNode& row, const EventInfo& event, bool anyChildren) const {
    row.autoOpen = m_searching && anyChildren && (!m_belongs || !m_in.expansion.collapsed.contains(row.id));
    row.hasChildren = !event.projects.isEmpty() || anyChildren;
}

bool TreeNodes::takesProject(const QString& libraryPath, const QString& eventId,
                             const QList<SearchHit>* hits) const {
    return hits || !m_searching || m_in.expansion.isOpened(eventId, libraryPath);
}

BNode TreeNodes::project(const QString& eventId, const ProjectInfo& project, const QList<SearchHit>* hits,
                         bool online) const {
    BNode row;
    row.id = BrowserRowId::project(eventId, project.name);
    row.kind = BNode::Kind::project;
    row.name = project.name;
    row.details = BrowserTree::projectLine(project);
    const std::optional<QDateTime>& date = shownDate(project.created, project.modified);
    row.modified = RowDate::pick(project.created, project.modified, m_in.dateMode);
    row.hasDate = date && date->isValid();
    row.online = online;
    row.dim = m_searching && (!hits || hits->isEmpty());
    row.reasons = projectReasons(hits);
    return row;
}

namespace {

// The lists textsByArea() fills, kept by each thread from one event to the next: a search that
// found every event works out the texts of hundreds of thousands.
AreaTexts& areaTexts() {
    thread_local AreaTexts texts;
    return texts;
}

} // namespace

QList<TreeNodes::HitLine> TreeNodes::hitLines(const EventInfo& event, const SearchResult::Event& result) {
    QList<HitLine> lines;
    hitLines(event, result, lines);
    return lines;
}

void TreeNodes::hitLines(const EventInfo& event, const SearchResult::Event& result, QList<HitLine>& lines,
                         bool inOrder) {
    lines.clear();
    AreaTexts& byArea = areaTexts();
    textsByArea(result.hits, byArea);
    for (const SearchArea area : allSearchAreas()) {
        if (area == SearchArea::eventName)
            continue;
        QList<const QString*>& texts = byArea[size_t(area)];
        if (texts.isEmpty())
            continue;
        if (area == SearchArea::keywords && texts.size() > 1 && (inOrder || texts.size() > kHitRowsPerArea)) {
            // Each keyword's uses looked up once, not at every comparison.
            std::vector<std::pair<qint64, const QString*>> byUses;
            byUses.reserve(size_t(texts.size()));
            for (const QString* text : std::as_const(texts))
                byUses.emplace_back(event.keywords ? event.keywords->value(*text, 0) : 0, text);
            std::stable_sort(byUses.begin(), byUses.end(), [](const auto& a, const auto& b) {
                if (a.first != b.first)
                    return a.first > b.first;
                return TextCompare::codePointLess(*a.second, *b.second);
            });
            for (size_t i = 0; i < byUses.size(); ++i)
                texts[qsizetype(i)] = byUses[i].second;
        }
        const qsizetype shown = std::min<qsizetype>(texts.size(), kHitRowsPerArea);
        for (qsizetype i = 0; i < shown; ++i)
            lines.append({area, texts.at(i), 0});
        if (texts.size() > kHitRowsPerArea)
            lines.append({area, nullptr, texts.size() - kHitRowsPerArea});
    }
}

qsizetype TreeNodes::hitLineCount(const SearchResult::Event& result) {
    if (result.hits.isEmpty())
        return 0;
    std::array<qsizetype, kAreas> texts{};
    if (allMarked(result.hits)) {
        for (const SearchHit& hit : result.hits) {
            if (!hit.repeats() && size_t(hit.area()) < kAreas)
                ++texts[size_t(hit.area())];
        }
    } else {
        // The common case: one hit, or hits of one text.
        const SearchHit& first = result.hits.constFirst();
        const bool alike = std::all_of(result.hits.cbegin(), result.hits.cend(), [&](const SearchHit& hit) {
            return hit.area() == first.area() && sameText(hit.text(), first.text());
        });
        if (alike)
            return first.area() == SearchArea::eventName || size_t(first.area()) >= kAreas ? 0 : 1;
        AreaTexts& byArea = areaTexts();
        textsByArea(result.hits, byArea);
        for (size_t area = 0; area < kAreas; ++area)
            texts[area] = byArea[area].size();
    }
    qsizetype count = 0;
    for (const SearchArea area : allSearchAreas()) {
        if (area == SearchArea::eventName)
            continue;
        const qsizetype n = texts[size_t(area)];
        count += std::min<qsizetype>(n, kHitRowsPerArea) + (n > kHitRowsPerArea ? 1 : 0);
    }
    return count;
}

QString TreeNodes::hitName(const HitLine& line) {
    if (!line.isMore())
        return line.text ? *line.text : QString();
    return QStringLiteral("+ %1 more %2").arg(line.more).arg(noun(line.area).many);
}

BNode TreeNodes::hit(const QString& eventId, const EventInfo& event, const HitLine& line, bool online) const {
    BNode row;
    row.online = online;
    if (line.isMore()) {
        row.id = BrowserRowId::more(eventId, line.area);
        row.kind = BNode::Kind::more;
        row.name = hitName(line);
        return row;
    }
    const QString text = hitName(line);
    row.id = BrowserRowId::hit(eventId, line.area, text);
    row.kind = kindOf(line.area);
    row.name = text;
    if (line.area == SearchArea::keywords)
        row.details = keywordDetails(event.keywords ? event.keywords->value(text, 0) : 0);
    else
        row.details = noun(line.area).one;
    return row;
}

} // namespace pellimor
