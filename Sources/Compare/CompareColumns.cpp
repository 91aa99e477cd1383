/*
 * Defines the Compare table's columns and works out how wide each must be to show its contents.
 * defs() is the one shared column table. widths() measures the texts of group rows and their copy
 * rows through the given ColumnWidths. For each column it keeps the largest of several measured
 * candidates, and returns those widths keyed by column title.
 */
#include "Compare/CompareColumns.h"

#include "Catalogue/Records/Fmt.h"
#include "Support/Numbers.h"

#include <algorithm>

namespace pellimor::CompareColumns {

namespace {

using Weight = TextMeasurer::Weight;
using Field = CompareSort::Field;

// A key set to the larger of its value and `width`.
void raise(QHash<QString, double>& map, const QString& key, double width) {
    // operator[] inserts 0.0 for an absent key, so a negative width never enters the map; the
    // entry still gets created.
    double& current = map[key];
    current = std::max(current, width);
}

} // namespace

const QList<Def>& defs() {
    // widths() indexes this list through s[status], s[name] and the like, so reordering rows
    // changes which definition each of those picks out.
    static const QList<Def> table = {
        // A status is one word, and half of one ("Di…") reads as none: whole, as figures are.
        {QStringLiteral("Status"), QStringLiteral("status"), Field::rank, 90, 110, false, true},
        {QStringLiteral("Library / Drive"), QStringLiteral("name"), Field::name, 180, 260, false},
        {QStringLiteral("Copies"), QStringLiteral("copies"), Field::copies, 50, 60, true, true},
        {QStringLiteral("Last saved in FCP"), QStringLiteral("saved"), Field::lastSaved, 100, 120, false,
         true},
        {QStringLiteral("Projects"), QStringLiteral("projects"), Field::projects, 60, 70, true, true},
        {QStringLiteral("Size"), QStringLiteral("size"), Field::size, 70, 85, true, true},
        {QStringLiteral("Details"), QStringLiteral("details"), std::nullopt, 160, 420, false},
        {QStringLiteral("Open"), QStringLiteral("open"), std::nullopt, 60, 70, false},
    };
    return table;
}

QStringList declared() {
    return columnIds(defs());
}

QString tableName() {
    return QStringLiteral("compare.v2");
}

QString savedText(const QDateTime& date) {
    return Fmt::dateOrDash(date);
}

QString sizeText(qint64 bytes) {
    return ByteCount::file(bytes);
}

QHash<QString, double> widths(const QList<CNode>& groupRows, const ColumnWidths& measure) {
    // Copy rows are held by pointer into groupRows, which stays alive and unchanged for this call.
    QList<const CNode*> copyRows;
    for (const CNode& group : groupRows) {
        for (const CNode& copy : group.kids)
            copyRows.append(&copy);
    }
    QList<const CNode*> all;
    for (const CNode& group : groupRows)
        all.append(&group);
    all.append(copyRows);

    QList<const CNode*> groups;
    for (const CNode& group : groupRows)
        groups.append(&group);

    const QList<Def>& s = defs();
    QHash<QString, double> map;

    // Group labels are bold and get 24 points beside the text; copy labels are measured plain and
    // count only when wider than zero.
    raise(map, s[status].title,
          measure.measure(columnTexts(groups, [](const CNode& r) { return r.label; }), 12, Weight::bold) +
              24);
    if (const double w = measure.measure(columnTexts(copyRows, [](const CNode& r) { return r.label; }), 12);
        w > 0)
        raise(map, s[status].title, w);

    if (const double w =
            measure.measure(columnTexts(groups, [](const CNode& r) { return r.name; }), 13, Weight::semibold);
        w > 0)
        raise(map, s[name].title, w);
    raise(map, s[name].title,
          measure.measure(columnTexts(copyRows, [](const CNode& r) { return r.name; }), 13) + 12);

    // Counted from group rows alone; the copy rows' counts are not measured.
    raise(map, s[copies].title,
          measure.measureFigures(
              columnTexts(groups, [](const CNode& r) { return QString::number(r.copies); }), 13) +
              2);

    // Guarded because raise would otherwise insert the key at zero: with no measurable dates the
    // column gets no entry in the map.
    if (const double w =
            measure.measure(columnTexts(all, [](const CNode& r) { return savedText(r.lastSaved); }), 13);
        w > 0)
        raise(map, s[saved].title, w);

    raise(map, s[projects].title,
          measure.measureFigures(columnTexts(all, [](const CNode& r) { return QString::number(r.projects); }),
                                 13) +
              2);
    raise(map, s[size].title,
          measure.measureFigures(columnTexts(all, [](const CNode& r) { return sizeText(r.size); }), 13) + 2);

    if (const double w = measure.measure(columnTexts(all, [](const CNode& r) { return r.details; }), 12);
        w > 0)
        raise(map, s[details].title, w);

    // Open holds two buttons, so it is sized by the button measure rather than by any text.
    raise(map, s[open].title, measure.buttons(2));
    return map;
}

} // namespace pellimor::CompareColumns
