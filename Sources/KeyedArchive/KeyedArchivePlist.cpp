/*
 * Turns a keyed archive into a QVariantMap. decode opens the object table, and a Resolver walks
 * from the root, following UID references into the table and turning each object into Qt values.
 * Objects with NS.keys and NS.objects become maps, NS.objects alone becomes a list, NS.string
 * becomes text, NS.relative is followed, NS.time becomes a date, and any other object becomes its
 * fields. Every value produced goes through the one BudgetedMemo, which bounds depth and total
 * size for the whole decode.
 */
#include "KeyedArchive/KeyedArchivePlist.h"

#include "KeyedArchive/BudgetedMemo.h"
#include "KeyedArchive/KeyedArchiveTable.h"
#include "KeyedArchive/PropertyList.h"

namespace pellimor::KeyedArchivePlist {

namespace {

// Resolves references against one archive's object table, each object at most once per depth
// and the expanded result within maxValues (BudgetedMemo.h).
class Resolver {
public:
    explicit Resolver(const KeyedArchiveTable& table) : m_table(table) {}

    // Non-references are checked against the depth limit here and then resolved in place. A
    // reference is first range-checked, then depth-checked, then expanded through the memo.
    QVariant resolve(plist_t value, int depth) {
        const std::optional<quint64> index = PropertyList::uid(value);
        if (!index) {
            if (depth >= maxDepth)
                return counted(tooDeep);
            return resolveValue(value, depth);
        }
        // For example, index 7 in a five-object table gives a counted null, so the rest of the
        // archive still decodes.
        if (*index >= m_table.size())
            return counted(nullValue());
        if (depth >= maxDepth)
            return counted(tooDeep);

        // The memo is keyed by index and depth, so an object reached many times at one depth
        // expands at most once there.
        return m_memo.once(*index, depth, tooDeep,
                           [&] { return resolveValue(m_table.object(*index), depth); });
    }

private:
    const KeyedArchiveTable& m_table;
    BudgetedMemo m_memo{maxDepth, maxValues};

    QVariant counted(QVariant value) { return m_memo.counted(std::move(value)); }
    bool exhausted() const { return m_memo.exhausted(); }

    // A value that is not a reference (any more).
    QVariant resolveValue(plist_t value, int depth) {
        if (exhausted())
            return counted(tooDeep);
        if (PropertyList::isData(value))
            return counted(dataLeftOut);
        // A table entry that is itself a UID goes to plain and stays {"CF$UID": n}, not followed,
        // so a chain of references cannot recurse here.
        if (!PropertyList::isDict(value) || PropertyList::uid(value))
            return plain(value, depth);

        plist_t keys = PropertyList::item(value, "NS.keys");
        plist_t objects = PropertyList::item(value, "NS.objects");
        if (PropertyList::isArray(keys) && PropertyList::isArray(objects)) {
            const QList<plist_t> keyNodes = PropertyList::elements(keys);
            const QList<plist_t> objectNodes = PropertyList::elements(objects);
            QVariantMap map;
            // Pairs stop at the shorter list: 3 keys with 2 objects give at most 2 entries.
            const qsizetype count = std::min(keyNodes.size(), objectNodes.size());
            for (qsizetype i = 0; i < count; ++i) {
                const QVariant key = resolve(keyNodes[i], depth + 1);
                // A key that does not resolve to text is dropped, and its value is never resolved,
                // so it spends no budget.
                if (key.metaType() == QMetaType::fromType<QString>())
                    map.insert(key.toString(), resolve(objectNodes[i], depth + 1));
            }
            return counted(map);
        }
        if (PropertyList::isArray(objects)) {
            QVariantList list;
            const QList<plist_t> objectNodes = PropertyList::elements(objects);
            list.reserve(objectNodes.size());
            for (plist_t element : objectNodes)
                list.append(resolve(element, depth + 1));
            return counted(list);
        }
        if (const auto text = PropertyList::text(PropertyList::item(value, "NS.string")))
            return counted(*text);
        // Not counted again here, since resolve counts the result.
        if (plist_t relative = PropertyList::item(value, "NS.relative"))
            return resolve(relative, depth + 1);
        if (plist_t time = PropertyList::item(value, "NS.time")) {
            const std::optional<double> seconds = PropertyList::number(time);
            // A non-numeric NS.time leaves the whole object copied as stored.
            if (!seconds)
                return plain(value, depth);
            // A number no calendar holds has no date; the null value says so without failing
            // the whole archive.
            const std::optional<QDateTime> date = PropertyList::dateSince2001(*seconds);
            return counted(date ? QVariant(*date) : nullValue());
        }

        // Any other object becomes a map of its fields, resolved one level deeper, without
        // "$class".
        QVariantMap fields;
        PropertyList::forEachEntry(value, [&](const QString& name, plist_t field) {
            if (name != QLatin1String("$class"))
                fields.insert(name, resolve(field, depth + 1));
        });
        return counted(fields);
    }

    // A value as stored, references left as {"CF$UID": n}. Containers below the depth limit
    // read "..." as resolved ones do, and data stays out, so a stored value is no way around
    // either bound.
    QVariant plain(plist_t value, int depth) {
        if (const auto index = PropertyList::uid(value)) {
            // The map and the number inside it.
            return m_memo.counted(
                QVariantMap{{QStringLiteral("CF$UID"), QVariant::fromValue(qint64(*index))}}, 2);
        }
        if (PropertyList::isData(value))
            return counted(dataLeftOut);
        if (const auto text = PropertyList::text(value))
            return counted(*text);
        if (const auto integer = PropertyList::integer(value))
            return counted(QVariant::fromValue(*integer));
        if (const auto number = PropertyList::number(value))
            return counted(*number);
        if (const auto flag = PropertyList::boolean(value))
            return counted(*flag);
        if (const auto date = PropertyList::date(value))
            return counted(*date);
        const bool isArray = PropertyList::isArray(value);
        // Any other node kind, a null node included, reads as null.
        if (!isArray && !PropertyList::isDict(value))
            return counted(nullValue());
        // Only containers are refused here; scalars above are counted at any depth.
        if (depth >= maxDepth || exhausted())
            return counted(tooDeep);
        if (isArray) {
            QVariantList list;
            for (plist_t element : PropertyList::elements(value))
                list.append(plain(element, depth + 1));
            return counted(list);
        }
        QVariantMap map;
        PropertyList::forEachEntry(
            value, [&](const QString& name, plist_t field) { map.insert(name, plain(field, depth + 1)); });
        return counted(map);
    }
};

} // namespace

// Nothing when the table does not open or the root resolves to anything but a map, such as text or
// the too-deep marker.
std::optional<QVariantMap> decode(const QByteArray& data) {
    const std::optional<KeyedArchiveTable> table = KeyedArchiveTable::open(data);
    if (!table)
        return std::nullopt;
    Resolver resolver(*table);
    const QVariant root = resolver.resolve(table->root(), 0);
    if (root.metaType() != QMetaType::fromType<QVariantMap>())
        return std::nullopt;
    return root.toMap();
}

} // namespace pellimor::KeyedArchivePlist
