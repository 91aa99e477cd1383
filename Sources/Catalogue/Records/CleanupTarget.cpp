/*
 * Maps GeneratedKind to and from its stored text, and hashes a CleanupTarget over all four fields,
 * with the kind hashed by its text.
 */
#include "Catalogue/Records/CleanupTarget.h"

#include <QHashFunctions>

namespace pellimor {

QString rawValue(GeneratedKind kind) {
    switch (kind) {
    case GeneratedKind::proxy:
        return QStringLiteral("proxy");
    case GeneratedKind::optimized:
        return QStringLiteral("optimized");
    case GeneratedKind::render:
        return QStringLiteral("render");
    }
    // Reached only for a value outside the three enumerators; it gives an empty text.
    return {};
}

std::optional<GeneratedKind> generatedKindFromRawValue(const QString& raw) {
    // Unknown text, including a case variant such as "Proxy", gives nothing.
    for (GeneratedKind k : {GeneratedKind::proxy, GeneratedKind::optimized, GeneratedKind::render}) {
        if (rawValue(k) == raw)
            return k;
    }
    return std::nullopt;
}

size_t qHash(const CleanupTarget& t, size_t seed) noexcept {
    return qHashMulti(seed, t.url, rawValue(t.kind), t.event, t.bytes);
}

} // namespace pellimor
