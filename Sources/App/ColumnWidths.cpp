/*
 * Works out how wide a table column's content is while measuring only a few of its texts. Longest
 * keeps the kCandidates texts with the most user-perceived characters, longest first, and widest()
 * runs every text through it before asking the TextMeasurer for each kept text's width at the
 * scaled size. PillRows gathers, for each row, its pill count and its labels joined into one text.
 * pills() then combines the highest count with the widest measured joined text. buttons() lays out
 * a row of icons from the class constants.
 */
#include "App/ColumnWidths.h"

#include "Support/Text.h"

#include <algorithm>
#include <cmath>

namespace pellimor {

namespace {

constexpr double kPillPoints = 10;
// pills() multiplies this by m_scale, so at scale 1.3 each pill adds 13 of padding.
constexpr double kPillPadding = 10; // 5 left and 5 right, in points before scaling

} // namespace

qsizetype ColumnWidths::characters(const QString& text) {
    // Plain ASCII has one per code unit except a CR LF pair, so most texts skip the boundary
    // finder.
    const bool plain =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
    // Any non-ASCII unit or any CR sends the text to the grapheme counter, even when the rest is
    // ASCII; "abc" returns 3 straight from size().
    return plain ? text.size() : Graphemes::count(text);
}

void ColumnWidths::Longest::offer(const QString& text) {
    // Empty texts are never kept, so a column of empty cells leaves nothing to measure and
    // measure() returns 0.
    if (text.isEmpty())
        return;
    const qsizetype count = characters(text);
    // Once the list is full, a text no longer than the shortest kept one is dropped at once; equal
    // length loses, so the earlier text stays.
    if (m_texts.size() >= kCandidates && count <= m_characters.last())
        return;
    // After every kept text at least as long, so of equally long texts the earlier stays.
    qsizetype at = 0;
    // m_characters runs parallel to m_texts in descending order. For example, with counts [9, 7,
    // 7], offering a 7 passes both 7s and inserts at index 3.
    while (at < m_texts.size() && m_characters.at(at) >= count) {
        // A duplicate can only sit among the equal counts the scan passes, so checking here is
        // enough to keep each text once.
        if (m_characters.at(at) == count && m_texts.at(at) == text)
            return;
        ++at;
    }
    m_texts.insert(at, text);
    m_characters.insert(at, count);
    // An insertion can make kCandidates + 1 entries; dropping the last removes the shortest, or
    // the latest of equally short ones.
    if (m_texts.size() > kCandidates) {
        m_texts.removeLast();
        m_characters.removeLast();
    }
}

void ColumnWidths::Longest::offer(const Longest& later) {
    // Any text the later gathering dropped had kCandidates kept texts at least as long ahead of
    // it, so it could not be kept here either.
    for (const QString& text : later.m_texts)
        offer(text);
}

double ColumnWidths::measure(const QStringList& texts, double size, TextMeasurer::Weight weight) const {
    return widest(texts, size, weight, false);
}

double ColumnWidths::measureFigures(const QStringList& texts, double size,
                                    TextMeasurer::Weight weight) const {
    return widest(texts, size, weight, true);
}

double ColumnWidths::widest(const QStringList& texts, double size, TextMeasurer::Weight weight,
                            bool figures) const {
    Longest kept;
    for (const QString& text : texts)
        kept.offer(text);
    // Stays 0 when no text was kept.
    double result = 0;
    for (const QString& text : kept.texts()) {
        // Sizes are in points before scaling: 12 at scale 1.3 asks for 15.6.
        const double points = size * m_scale;
        const double width =
            figures ? m_measurer->figureWidth(text, points, weight) : m_measurer->width(text, points, weight);
        // Each width is rounded up before taking the maximum, so 40.2 counts as 41.
        result = std::max(result, std::ceil(width));
    }
    return result;
}

double ColumnWidths::pills(const QList<QStringList>& rows, double gap) const {
    PillRows gathered;
    for (const QStringList& row : rows)
        gathered.offer(row);
    return pills(gathered, gap);
}

double ColumnWidths::pills(const PillRows& rows, double gap) const {
    // m_most is 0 only when every offered row was empty or none was offered.
    if (rows.m_most == 0)
        return 0;
    // The gap is counted once per pill, the last one included. For example, 3 pills with gap 4 at
    // scale 1 give 3 × (4 + 10) = 42, plus the widest joined text at 10 bold.
    return double(rows.m_most) * (gap + kPillPadding * m_scale) +
           measure(rows.m_joined.texts(), kPillPoints, TextMeasurer::Weight::bold);
}

void ColumnWidths::PillRows::offer(const QStringList& labels) {
    m_most = std::max(m_most, labels.size());
    // An empty row raises no count and offers no text.
    if (!labels.isEmpty())
        m_joined.offer(labels.join(QString()));
}

void ColumnWidths::PillRows::offer(const PillRows& later) {
    m_most = std::max(m_most, later.m_most);
    m_joined.offer(later.m_joined);
}

double ColumnWidths::buttons(int count) const {
    if (count <= 0)
        return 0;
    // Only the icon is scaled; the gap is not. For example, 3 buttons at scale 1.3 give 3 ×
    // round(20.8) + 2 × 8 = 63 + 16 = 79.
    return double(count) * std::round(kButtonIcon * m_scale) + double(count - 1) * kButtonGap;
}

} // namespace pellimor
