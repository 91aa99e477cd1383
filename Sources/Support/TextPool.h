#pragma once

#include "Support/TextHash.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <cstddef>
#include <unordered_set>

namespace pellimor {

// Hands out one shared QString for every run of equal texts. The catalogue repeats a few
// thousand distinct texts (drive names, keywords, roles, camera and format names, event names in
// the media lists) millions of times; decoded through one pool, equal texts share one buffer
// instead of each holding its own copy. Whole lists of texts and counted texts repeat too (the
// roles of every event of a library, its cameras, the file types of its events), and are shared
// the same way: Qt's containers share equal copies until one of them is changed.
//
// The pool holds a reference to every text it has handed out, so it is meant to live as long
// as one decoding and be dropped with it: what it shared stays shared, and what no record kept
// goes with the pool. Not thread-safe: one pool per thread.
class TextPool {
public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // The pooled text equal to `text`, which becomes the pooled one when it is the first of its
    // kind. Takes the buffer of `text` as it is, so an equal text later shares it.
    QString intern(const QString& text);
    // The same for text given as UTF-8, read as QString::fromUtf8 reads it. A text the pool
    // already holds costs no allocation.
    QString internUtf8(const char* bytes, qsizetype size);

    // The pooled list or map equal to `values` (its texts already pooled), or `values` itself,
    // which becomes the pooled one, when it is the first of its kind.
    QList<QString> intern(const QList<QString>& values);
    QMap<QString, qint64> intern(const QMap<QString, qint64>& values);

    // Distinct texts held.
    qsizetype size() const { return qsizetype(m_texts.size()); }

private:
    struct ListHash {
        size_t operator()(const QList<QString>& values) const noexcept;
        size_t operator()(const QMap<QString, qint64>& values) const noexcept;
    };

    std::unordered_set<QString, TextHash, TextEqual> m_texts;
    std::unordered_set<QList<QString>, ListHash> m_lists;
    std::unordered_set<QMap<QString, qint64>, ListHash> m_maps;
    QVarLengthArray<char16_t, 256> m_scratch; // the ASCII text being looked up, widened
};

} // namespace pellimor
