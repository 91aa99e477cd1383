#include "Support/Numbers.h"

#include <QStringList>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace pellimor::ByteCount {

namespace {

struct Unit {
    const char* name;
    quint64 size;  // bytes in one unit
    int decimals;  // digits after the point before trailing zeros are dropped
    quint64 scale; // 10^decimals
};

constexpr std::array<Unit, 6> kUnits{{
    {"KB", 1'000ULL, 0, 1},
    {"MB", 1'000'000ULL, 1, 10},
    {"GB", 1'000'000'000ULL, 2, 100},
    {"TB", 1'000'000'000'000ULL, 2, 100},
    {"PB", 1'000'000'000'000'000ULL, 2, 100},
    {"EB", 1'000'000'000'000'000'000ULL, 2, 100},
}};

// The unit a count of 1000 bytes or more is written in, and the count in that unit's last shown
// digit, rounded half up.
struct Scaled {
    const Unit* unit;
    quint64 scaled;
};
Scaled scaledOf(quint64 bytes) {
    for (std::size_t i = 0; i < kUnits.size(); ++i) {
        const Unit& unit = kUnits[i];
        // Whole multiples of the last shown digit, rounded half up. Integer arithmetic keeps
        // the boundaries exact; bytes + step/2 stays far below 2^64 for every qint64 input.
        const quint64 step = unit.size / unit.scale;
        const quint64 scaled = (bytes + step / 2) / step;
        const bool last = i + 1 == kUnits.size();
        if (scaled >= 1000 * unit.scale && !last)
            continue; // rounds up to 1000 of this unit: the next unit writes it
        return {&unit, scaled};
    }
    return {&kUnits.back(), 0}; // not reached: the last unit always answers
}

QString magnitude(quint64 bytes) {
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" bytes");
    const auto [unit, scaled] = scaledOf(bytes);
    QString text = QString::number(scaled / unit->scale);
    if (unit->decimals > 0) {
        QString fraction = QString::number(scaled % unit->scale).rightJustified(unit->decimals, u'0');
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        if (!fraction.isEmpty())
            text += u'.' + fraction;
    }
    return text + u' ' + QLatin1String(unit->name);
}

} // namespace

namespace {

qsizetype digits(quint64 value) {
    qsizetype count = 1;
    for (; value >= 10; value /= 10)
        ++count;
    return count;
}

// magnitude(bytes).size(), worked out without the text.
qsizetype magnitudeLength(quint64 bytes) {
    if (bytes == 0)
        return QStringLiteral("Zero KB").size();
    if (bytes == 1)
        return QStringLiteral("1 byte").size();
    if (bytes < 1000)
        return digits(bytes) + QStringLiteral(" bytes").size();
    const auto [unit, scaled] = scaledOf(bytes);
    qsizetype length = digits(scaled / unit->scale);
    quint64 fraction = scaled % unit->scale;
    if (unit->decimals > 0 && fraction != 0) {
        qsizetype shown = unit->decimals;
        for (; fraction % 10 == 0; fraction /= 10)
            --shown;
        length += 1 + shown;
    }
    return length + 1 + qsizetype(std::strlen(unit->name));
}

} // namespace

qsizetype fileLength(qint64 bytes) {
    if (bytes < 0)
        return 1 + magnitudeLength(0ULL - static_cast<quint64>(bytes));
    return magnitudeLength(static_cast<quint64>(bytes));
}

QString file(qint64 bytes) {
    if (bytes < 0) // via unsigned negation, so the smallest qint64 does not overflow
        return u'-' + magnitude(0ULL - static_cast<quint64>(bytes));
    return magnitude(static_cast<quint64>(bytes));
}

} // namespace pellimor::ByteCount

namespace pellimor {

QString shortestDouble(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    // Plain decimals for every magnitude a person reads as a number (a size, seconds, a time
    // since 1970); an exponent only for the very small and for those beyond exact integers.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 0x1p53);
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            plain ? std::chars_format::fixed : std::chars_format::scientific);
    if (error != std::errc())
        return QString::number(value, 'g', 17);
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (plain && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace pellimor

namespace pellimor {

namespace {

// One piece of a version text as a number: an optional sign and ASCII digits only, nothing
// else (no blanks, no other scripts' digits). Anything else, or a value beyond 64 bits,
// counts as 0.
qint64 versionNumber(QStringView piece) {
    bool negative = false;
    if (piece.startsWith(u'+') || piece.startsWith(u'-')) {
        negative = piece.front() == u'-';
        piece = piece.mid(1);
    }
    if (piece.isEmpty())
        return 0;
    // Accumulated as a magnitude, so the most negative 64-bit value still fits.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9')
            return 0;
        const quint64 digit = quint64(c.unicode() - u'0');
        if (magnitude > (limit - digit) / 10)
            return 0;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return qint64(magnitude);
    return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
}

} // namespace

std::pair<qint64, qint64> versionKey(const QString& version) {
    const QStringList pieces = version.split(u'.', Qt::SkipEmptyParts);
    return {pieces.isEmpty() ? 0 : versionNumber(pieces.at(0)),
            pieces.size() < 2 ? 0 : versionNumber(pieces.at(1))};
}

} // namespace pellimor
