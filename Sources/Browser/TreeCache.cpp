#include "Browser/TreeCache.h"

#include "Browser/BrowserTree.h"
#include "Support/ParallelChunks.h"

#include <QHashFunctions>
#include <QSet>
#include <optional>
#include <vector>

namespace pellimor {

namespace {

// Terms are hashed one by one with their count, so "a b" and the one term "a␞b" differ.
size_t hashTerms(const QStringList& terms, size_t seed) {
    size_t h = qHashMulti(seed, terms.size());
    for (const QString& term : terms)
        h = qHashMulti(h, term);
    return h;
}

// Independent of the sets' iteration order, which equal sets need not share.
size_t hashSet(const QSet<QString>& set, size_t seed) {
    return qHashMulti(seed, set.size(), qHashRangeCommutative(set.cbegin(), set.cend(), 0));
}

} // namespace

const BuiltTree& TreeCache::cachedBuild(const TreeInputs& inputs, TreeQueries& queries) {
    QList<bool> online;
    const QString key = TreeCache::key(inputs, queries, online);
    if (key != m_key) {
        m_tree = BrowserTree::build(inputs, queries, online);
        m_key = key;
    }
    return m_tree;
}

size_t TreeCache::settingsKey(const TreeInputs& inputs, TreeQueries& queries) {
    size_t h = QHashSeed::globalSeed();
    h = hashTerms(inputs.query.tokens, h);
    h = qHashMulti(h, inputs.dateMode, inputs.groupByDrive, inputs.result.id);
    h = hashTerms(inputs.expansion.query, h);
    h = qHashMulti(h, inputs.sort.text());
    // Every library's "FCP version" marks and update state follow the installed version, which
    // changes while the program is in the background.
    const std::optional<QString> installed = queries.installedFCP();
    h = installed ? qHashMulti(h, 1, *installed) : qHashMulti(h, 0);
    // The plug-in counts are worked out after a library is read: a tree built before they
    // came shows none.
    return qHashMulti(h, queries.pluginRevision());
}

namespace {

// Asks each library whether it is online, into `asked`, where `queries` is given (else `online`
// holds the answers asked before); the hash of the records with their online states when
// `hashing`. Asking touches each library's drive: at tens of thousands of libraries the pool
// asks, and hashes on the way (most of that work: a walk over every event); a stop is looked
// for as it goes.
size_t walkLibraries(const QList<LibraryInfo>& libraries, TreeQueries* queries, QList<bool>* asked,
                     const QList<bool>& online, bool hashing, const std::stop_token& stop) {
    constexpr qsizetype kStopEvery = 64;
    const qsizetype count = libraries.size();
    bool* answers = nullptr;
    if (queries && asked) {
        asked->clear();
        asked->resize(count);
        answers = asked->data();
    }
    const bool* known = answers ? answers : online.constData();
    const qsizetype knownCount = answers ? count : online.size();
    std::vector<size_t> hashes(hashing ? size_t(count) : 0);
    const auto walk = [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            if ((i - begin) % kStopEvery == 0 && stop.stop_requested())
                return;
            const LibraryInfo& library = libraries.at(i);
            if (answers)
                answers[i] = queries->isOnline(library);
            if (!hashing)
                continue;
            // The counts and the total size in one walk over the events. The size is summed
            // modulo 2^64: it changes whenever LibraryInfo::totalSize() does.
            qint64 projects = 0;
            quint64 size = quint64(library.extraSize);
            for (const EventInfo& event : library.events) {
                projects += event.projects.size();
                size += quint64(event.originalSize) + quint64(event.optimizedSize) +
                        quint64(event.proxySize) + quint64(event.renderSize) + quint64(event.analysisSize) +
                        quint64(event.otherSize);
            }
            size_t one = qHashMulti(0, library.path, library.events.size(), projects, size);
            one = library.modified ? qHashMulti(one, 1, library.modified->toMSecsSinceEpoch())
                                   : qHashMulti(one, 0);
            hashes[size_t(i)] = qHashMulti(one, i < knownCount && known[i]);
        }
    };
    constexpr qsizetype kAskedTogether = 512;
    if (!answers || queries->answersConcurrently())
        runShownInChunks(count, (count + kAskedTogether - 1) / kAskedTogether, walk);
    else
        walk(0, count);
    size_t h = qHashMulti(0, count);
    for (const size_t one : hashes)
        h = qHashMulti(h, one);
    return h;
}

} // namespace

void TreeCache::askOnline(const QList<LibraryInfo>& libraries, TreeQueries& queries, QList<bool>& online,
                          std::stop_token stop) {
    walkLibraries(libraries, &queries, &online, {}, false, stop);
}

size_t TreeCache::recordsKey(const QList<LibraryInfo>& libraries, const QList<bool>& online,
                             std::stop_token stop) {
    return walkLibraries(libraries, nullptr, nullptr, online, true, stop);
}

QString TreeCache::key(const TreeInputs& inputs, TreeQueries& queries, QList<bool>& online,
                       std::stop_token stop) {
    size_t settings = settingsKey(inputs, queries);
    settings = hashSet(inputs.expansion.expanded, settings);
    settings = hashSet(inputs.expansion.collapsed, settings);
    settings = hashSet(inputs.expansion.everyEventOf, settings);
    const size_t records = walkLibraries(inputs.libraries, &queries, &online, {}, true, stop);
    if (stop.stop_requested())
        return QString();
    return QString::number(quint64(qHashMulti(settings, records)));
}

} // namespace pellimor
