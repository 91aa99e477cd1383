#pragma once

#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <limits>
#include <utility>

// Numbers and their texts: byte counts as the file manager writes them, sums of byte counts
// that cannot overflow, the shortest text of a double and the key of a version text.

namespace pellimor::ByteCount {

// A byte count as the file manager shows file sizes, in decimal units (1 KB = 1000 bytes):
//   0 → "Zero KB"; 1 → "1 byte"; 2…999 → "N bytes";
//   KB without decimals, MB with one, GB, TB, PB and EB with two, rounded half up, with
//   trailing zeros (and a bare decimal point) dropped: "1 KB", "1.5 MB", "2.25 GB", "2 GB".
// A value that rounds up to 1000 of one unit is written in the next unit: 999,999 bytes is
// "1 MB", never "1000 KB". Negative counts are a minus sign followed by the same text.
// The decimal separator is always ".", whatever the locale, so texts are the same on every
// machine and in every log. Thread-safe.
QString file(qint64 bytes);
// file(bytes).size(), without making the text: a column of a million sizes finds its widest
// texts by length first.
qsizetype fileLength(qint64 bytes);

} // namespace pellimor::ByteCount

// Sums of byte counts that never overflow. Sizes come from a catalogue file a user (or a
// damaged disk) may have changed, so a sum can meet values near 2^63; signed overflow would be
// undefined, so these sums stop at the largest (or smallest) 64-bit value instead: a sum that
// cannot be written is as large as a sum can be. Thread-safe.
namespace pellimor::ByteSum {

constexpr qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Overflow happens only when both have the same sign, and then points that way.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// Adds from left to right, each step saturating.
constexpr qint64 saturatingSum(std::initializer_list<qint64> counts) {
    qint64 sum = 0;
    for (const qint64 count : counts)
        sum = saturatingAdd(sum, count);
    return sum;
}

} // namespace pellimor::ByteSum

namespace pellimor {

// The shortest decimal text that reads back to the same double, always with a decimal point
// or an exponent, so a whole number still reads as a fraction ("13.0", "16.900000000000002",
// "0.25", "1700000000.0"). Magnitudes below 0.0001 or from 2^53 on take an exponent ("1e-05",
// "1e+16"). Style sheets, timings and cache keys that must tell 13 from 13.000000001 write
// their numbers with it. Safe from any thread.
QString shortestDouble(double value);

// The first two numbers of a version text, which alone decide whether Final Cut Pro opens a
// library without updating it: "10.4.6" → (10, 4); "11" → (11, 0); "10.x" → (10, 0);
// "10..6" → (10, 6); "" → (0, 0). Pieces are split at "." with empty ones dropped; a piece
// that is not a plain decimal number (an optional sign and ASCII digits, within 64 bits)
// counts as 0. Pairs compare major first, then minor. Any thread.
std::pair<qint64, qint64> versionKey(const QString& version);

} // namespace pellimor
