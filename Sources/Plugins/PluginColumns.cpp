/*
 * Declares the Plug-ins table's columns and turns a tree's cell texts into a width for each
 * column, keyed by column title. To choose texts, it runs ColumnWidths::measure against a measurer
 * that records what it is asked to render and renders nothing, so the texts kept are the ones a
 * real measurement would use. kidTexts picks from one pack's library rows. texts(packRows, kids)
 * adds the pack rows' own texts to those per-pack results and picks again, so each pack's kid
 * texts can be computed once and joined later. widths then measures the chosen texts with the real
 * measurer.
 */
#include "Plugins/PluginColumns.h"

#include "Support/TextHash.h"

#include <algorithm>
#include <unordered_set>

namespace pellimor::PluginColumns {

namespace {

using Weight = TextMeasurer::Weight;
using Field = PluginSort::Field;

} // namespace

// widths() indexes this table by Column value, so its entries must stay in the Column enum's
// order. Details and Open have no sort field.
const QList<Def>& defs() {
    // A function-local static is built once, on the first call, and that start-up is thread-safe.
    // The returned reference stays valid for the life of the program.
    static const QList<Def> table = {
        // A status is a word or two, and half of one reads as none: whole, as figures are.
        {QStringLiteral("Status"), QStringLiteral("status"), Field::rank, 90, 120, false, true},
        {QStringLiteral("Pack / Library"), QStringLiteral("name"), Field::name, 200, 320, false},
        {QStringLiteral("Type / Drive"), QStringLiteral("kind"), Field::kind, 80, 110, false},
        {QStringLiteral("Libraries"), QStringLiteral("libraries"), Field::libraries, 60, 70, true, true},
        {QStringLiteral("Projects"), QStringLiteral("projects"), Field::projects, 60, 70, true, true},
        {QStringLiteral("Uses"), QStringLiteral("uses"), Field::uses, 50, 60, true, true},
        {QStringLiteral("Details"), QStringLiteral("details"), std::nullopt, 160, 380, false},
        {QStringLiteral("Open"), QStringLiteral("open"), std::nullopt, 60, 70, false},
    };
    return table;
}

// Taken from defs() so that the identifiers always match the table.
QStringList declared() {
    return columnIds(defs());
}

QString tableName() {
    return QStringLiteral("plugins.v2");
}

QString statusLabel(PluginStatus status) {
    switch (status) {
    case PluginStatus::installed:
        return QStringLiteral("OK");
    case PluginStatus::missing:
        return QStringLiteral("Not installed");
    case PluginStatus::unverified:
        return QStringLiteral("Unverified");
    case PluginStatus::partial:
        return QStringLiteral("Incomplete");
    }
    // Reached only by a value outside the four enumerators, which then reads as unverified.
    return QStringLiteral("Unverified");
}

QString folderSymbol() {
    return QStringLiteral("folder");
}

QString folderTip() {
    return QStringLiteral("Open the folder that contains this library");
}

QString finalCutSymbol() {
    return QStringLiteral("play.rectangle");
}

QString finalCutTip() {
    return QStringLiteral("Open this library in Final Cut Pro");
}

namespace {

// Records the texts ColumnWidths would render, and renders none.
class Picker final : public TextMeasurer {
public:
    // Records every text it is asked for, in call order, with repeats, and ignores the size and
    // weight. The width it returns is never used to size anything.
    double width(const QString& text, double, Weight) const override {
        picked.append(text);
        return 0;
    }
    // Mutable because width() is a const override and the Picker in picked() is const.
    mutable QStringList picked;
};

// The texts of `texts` that ColumnWidths::measure would render, in its order.
QStringList picked(const QStringList& texts) {
    // The numeric arguments do not matter here: the recorder ignores the point size, and the
    // returned width is thrown away.
    const Picker picker;
    ColumnWidths(1.0, picker).measure(texts, 1);
    return picker.picked;
}

// The pointer to member lets one function serve kinds, projects, uses and details. It takes the
// pack rows' picks first, adds each kid's list in kids order, then picks again from the combined
// list.
QStringList joined(QStringList first, const QList<const Texts*>& kids, QStringList Texts::*member) {
    for (const Texts* kid : kids)
        first += kid->*member;
    return picked(first);
}

// Builds one text per row into a full list before picking. It is used for pack rows, so the list
// has one entry per pack.
template <typename Text> QStringList pickedOf(const QList<PNode>& rows, Text text) {
    QStringList list;
    list.reserve(rows.size());
    for (const PNode& row : rows)
        list.append(text(row));
    return picked(list);
}

// What pickedOf() gives of one text field of the rows, gathered without a list of the texts: a
// pack every library uses has a row for each. A text offered just before, as most kinds are,
// changes nothing and is not offered again.
QStringList pickedTexts(const QList<PNode>& rows, QString PNode::*field) {
    // Only the text just before is compared, so a text that repeats after a different one is
    // offered again. For example, kinds A, A, B, A offer A, B, A.
    ColumnWidths::Longest kept;
    const QString* last = nullptr;
    for (const PNode& row : rows) {
        const QString& text = row.*field;
        if (last && sameText(*last, text))
            continue;
        kept.offer(text);
        // last points into an element of rows, which stays alive and unchanged for the whole loop.
        last = &text;
    }
    return kept.texts();
}

// The same of a count field, written out once per count: a text offered again never changes
// which texts are kept.
QStringList pickedCounts(const QList<PNode>& rows, qint64 PNode::*field) {
    // Unlike pickedTexts, this skips every repeat, not only adjacent ones. For example, counts 3,
    // 3, 5, 3 offer "3" and "5", and each number is formatted only when it is new.
    ColumnWidths::Longest kept;
    std::unordered_set<qint64> offered;
    for (const PNode& row : rows) {
        if (offered.insert(row.*field).second)
            kept.offer(QString::number(row.*field));
    }
    return kept.texts();
}

// Keeps the first-seen order. There are at most four distinct statuses, so the linear contains
// check stays cheap.
void addStatus(QList<PluginStatus>& statuses, PluginStatus status) {
    if (!statuses.contains(status))
        statuses.append(status);
}

} // namespace

// Fills only the fields that library rows supply. packNames and libraries stay empty because only
// pack rows have them.
Texts kidTexts(const QList<PNode>& libraryRows) {
    Texts t;
    for (const PNode& row : libraryRows)
        addStatus(t.statuses, row.status);
    t.libraryNames = pickedTexts(libraryRows, &PNode::name);
    t.kinds = pickedTexts(libraryRows, &PNode::kind);
    t.projects = pickedCounts(libraryRows, &PNode::projects);
    t.uses = pickedCounts(libraryRows, &PNode::uses);
    t.details = pickedTexts(libraryRows, &PNode::details);
    return t;
}

Texts texts(const QList<PNode>& packRows, const QList<const Texts*>& kids) {
    Texts t;
    for (const PNode& row : packRows)
        addStatus(t.statuses, row.status);
    // Statuses met in the kids come after the pack rows' own statuses, and only the first sighting
    // of each is kept.
    for (const Texts* kid : kids) {
        for (const PluginStatus status : kid->statuses)
            addStatus(t.statuses, status);
    }
    t.packNames = pickedOf(packRows, [](const PNode& r) { return r.name; });
    t.libraries = pickedOf(packRows, [](const PNode& r) { return QString::number(r.libraries); });
    // Library names come only from the kids. Each kid's list has already been picked, and their
    // concatenation is picked once more.
    QStringList names;
    for (const Texts* kid : kids)
        names += kid->libraryNames;
    t.libraryNames = picked(names);
    // Each of these four columns holds the pack rows' picks first, then every kid's list.
    t.kinds = joined(pickedOf(packRows, [](const PNode& r) { return r.kind; }), kids, &Texts::kinds);
    t.projects = joined(pickedOf(packRows, [](const PNode& r) { return QString::number(r.projects); }), kids,
                        &Texts::projects);
    t.uses = joined(pickedOf(packRows, [](const PNode& r) { return QString::number(r.uses); }), kids,
                    &Texts::uses);
    t.details = joined(pickedOf(packRows, [](const PNode& r) { return r.details; }), kids, &Texts::details);
    return t;
}

// kids is filled completely before any address is taken and is not resized afterwards, so the
// pointers stay valid until texts() returns.
Texts texts(const QList<PNode>& packRows) {
    QList<Texts> kids;
    kids.reserve(packRows.size());
    for (const PNode& pack : packRows)
        kids.append(kidTexts(pack.kids));
    QList<const Texts*> pointers;
    pointers.reserve(kids.size());
    // Iterating through a const view cannot detach kids, so the addresses taken are those of its
    // own storage.
    for (const Texts& kid : std::as_const(kids))
        pointers.append(&kid);
    return texts(packRows, pointers);
}

QHash<QString, double> widths(const QList<PNode>& packRows, const ColumnWidths& measure) {
    return widths(texts(packRows), measure);
}

// The Column values index defs() to get each title, which is the key in the result.
QHash<QString, double> widths(const Texts& t, const ColumnWidths& measure) {
    const QList<Def>& s = defs();
    QHash<QString, double> map;
    QStringList labels;
    for (const PluginStatus status : t.statuses)
        labels.append(statusLabel(status));
    // Only the labels of the statuses that actually occur are measured. A tree with just installed
    // packs, for example, is measured on "OK" alone.
    map.insert(s[status].title, measure.measure(labels, 12) + 24);
    // The name column must fit both kinds of row, so it takes the larger of the two widths.
    map.insert(s[name].title, std::max(measure.measure(t.packNames, 13, Weight::semibold),
                                       measure.measure(t.libraryNames, 13) + 12));
    // A zero width leaves no entry for the column, rather than an entry of 0.
    if (const double w = measure.measure(t.kinds, 12); w > 0)
        map.insert(s[kind].title, w);
    map.insert(s[libraries].title, measure.measureFigures(t.libraries, 13) + 2);
    map.insert(s[projects].title, measure.measureFigures(t.projects, 13) + 2);
    map.insert(s[uses].title, measure.measureFigures(t.uses, 13) + 2);
    if (const double w = measure.measure(t.details, 12); w > 0)
        map.insert(s[details].title, w);
    // The Open column holds two buttons, for the folder and for the editor.
    map.insert(s[open].title, measure.buttons(2));
    return map;
}

} // namespace pellimor::PluginColumns
