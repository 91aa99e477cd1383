#include "Support/TextPool.h"

#include <QHashFunctions>

namespace pellimor {

size_t TextPool::ListHash::operator()(const QList<QString>& values) const noexcept {
    return qHashRange(values.cbegin(), values.cend());
}

size_t TextPool::ListHash::operator()(const QMap<QString, qint64>& values) const noexcept {
    size_t seed = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        seed = qHashMulti(seed, it.key(), it.value());
    return seed;
}

QList<QString> TextPool::intern(const QList<QString>& values) {
    if (values.isEmpty())
        return values;
    return *m_lists.insert(values).first;
}

QMap<QString, qint64> TextPool::intern(const QMap<QString, qint64>& values) {
    if (values.isEmpty())
        return values;
    return *m_maps.insert(values).first;
}

QString TextPool::intern(const QString& text) {
    // Empty texts share nothing, and keep whatever null-ness they came with.
    if (text.isEmpty())
        return text;
    return *m_texts.insert(text).first;
}

QString TextPool::internUtf8(const char* bytes, qsizetype size) {
    if (size <= 0)
        return QString::fromUtf8(bytes, size);
    // ASCII, nearly all of a catalogue, is widened byte by byte into the scratch, so a text the
    // pool holds costs no allocation. Anything else is decoded by QString::fromUtf8 itself, so
    // it reads exactly as it would unpooled.
    m_scratch.resize(size);
    char16_t* const out = m_scratch.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80)
            return intern(QString::fromUtf8(bytes, size));
        out[i] = char16_t(byte);
    }
    const QStringView text(out, size);
    const auto found = m_texts.find(text);
    if (found != m_texts.end())
        return *found;
    return *m_texts.insert(text.toString()).first;
}

} // namespace pellimor
