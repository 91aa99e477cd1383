/*
 * Decodes a keyed archive's object table into plain QVariant values. unarchive and
 * unarchiveRoleSet open a KeyedArchiveTable and hand it to rootOf, which runs one Unarchiver from
 * the table's root reference at depth 0. decodeValue turns a reference or an inline scalar into a
 * value, guarding against cycles with the on-path set and sharing repeated work through the
 * BudgetedMemo. decodeObject picks a decoding by class name through kindOf and recurses into
 * children one level deeper. A damaged UTF-8 text sets a flag that rootOf checks after the whole
 * walk, and the result then becomes nothing.
 */
#include "Catalogue/Reader/PlaceholderUnarchiver.h"

#include "Catalogue/Reader/ArchivedObject.h"
#include "KeyedArchive/BudgetedMemo.h"
#include "KeyedArchive/KeyedArchivePlist.h"
#include "KeyedArchive/KeyedArchiveTable.h"
#include "KeyedArchive/PlistGuard.h"
#include "KeyedArchive/PropertyList.h"

#include <QHash>
#include <QSet>

namespace pellimor::PlaceholderUnarchiver {

namespace {

using KeyedArchivePlist::nullValue;

// How an object of a given class is decoded; Placeholder stands for every class name that kindOf
// does not list.
enum class Kind { Dictionary, List, Text, Data, Date, Url, Null, Placeholder };

Kind kindOf(const QString& className) {
    static const QHash<QString, Kind> known = {
        {QStringLiteral("NSDictionary"), Kind::Dictionary},
        {QStringLiteral("NSMutableDictionary"), Kind::Dictionary},
        {QStringLiteral("NSArray"), Kind::List},
        {QStringLiteral("NSMutableArray"), Kind::List},
        {QStringLiteral("NSSet"), Kind::List},
        {QStringLiteral("NSMutableSet"), Kind::List},
        {QStringLiteral("NSOrderedSet"), Kind::List},
        {QStringLiteral("NSMutableOrderedSet"), Kind::List},
        {QStringLiteral("NSString"), Kind::Text},
        {QStringLiteral("NSMutableString"), Kind::Text},
        {QStringLiteral("NSData"), Kind::Data},
        {QStringLiteral("NSMutableData"), Kind::Data},
        {QStringLiteral("NSDate"), Kind::Date},
        {QStringLiteral("NSURL"), Kind::Url},
        {QStringLiteral("NSNull"), Kind::Null},
    };
    // The table is built once, on the first call; any class name not in it, such as a custom role
    // class, decodes as a Placeholder.
    return known.value(className, Kind::Placeholder);
}

bool isText(const QVariant& value) {
    // This is an exact type check: a QVariant that merely converts to text, such as a number or a
    // byte array, does not count. Only decoded strings therefore become dictionary keys, URL texts
    // or names.
    return value.metaType() == QMetaType::fromType<QString>();
}

// A scalar stored as a plain property-list value; nothing for containers and references.
std::optional<QVariant> scalar(plist_t value) {
    // The accessors are tried in order, and the first one that yields a value decides the result.
    if (const auto text = PropertyList::text(value))
        return QVariant(*text);
    if (const auto integer = PropertyList::integer(value))
        return QVariant::fromValue(*integer);
    if (const auto number = PropertyList::number(value))
        return QVariant(*number);
    if (const auto flag = PropertyList::boolean(value))
        return QVariant(*flag);
    if (const auto date = PropertyList::date(value))
        return QVariant(*date);
    if (PropertyList::isData(value))
        return QVariant(PropertyList::data(value));
    return std::nullopt;
}

// Decodes objects of one archive, each at most once per depth and the expanded result within
// maxValues (BudgetedMemo.h): the work stays proportional to the archive, and no reuse can
// carry a result deeper than maxDepth.
class Unarchiver {
public:
    explicit Unarchiver(const KeyedArchiveTable& table) : m_table(table) {}

    // A text inside the archive was damaged: the archive as a whole is not to be believed.
    bool damaged() const { return m_damaged; }

    // A field or element, as the archiver stores it: a reference, or a plain scalar.
    QVariant decodeValue(plist_t value, int depth) {
        // A UID value is a reference into the object table; any other value is stored inline.
        const std::optional<quint64> index = PropertyList::uid(value);
        if (!index) {
            // The archiver stores scalars of an object's own fields in place.
            const std::optional<QVariant> plain = scalar(value);
            return counted(plain ? *plain : nullValue());
        }
        // Index 0 is the archive's null object. An index already on the current path is a cycle:
        // for A → B → A, B's field decodes to null instead of recursing. At maxDepth the subtree
        // is cut off.
        if (*index == 0 || *index >= m_table.size() || m_onPath.contains(*index) || depth >= maxDepth)
            return counted(nullValue());
        // Goes through BudgetedMemo::once so that repeated references to one index share their
        // work under the per-depth rule in the class comment.
        return m_memo.once(*index, depth, nullValue(), [&] {
            // Once the maxValues budget is spent, each further object decodes to null without
            // being read.
            if (m_memo.exhausted())
                return counted(nullValue());
            // The index is marked before decoding and removed afterwards, so only ancestors count
            // as a cycle. A shared object that two siblings reference still decodes under both of
            // them.
            m_onPath.insert(*index);
            QVariant result = decodeObject(m_table.object(*index), depth);
            m_onPath.remove(*index);
            return result;
        });
    }

private:
    const KeyedArchiveTable& m_table;
    // Uses the same maxDepth and maxValues limits that decodeValue checks, and charges each value
    // that passes through counted().
    BudgetedMemo m_memo{maxDepth, maxValues};
    // Indices of the objects being decoded on the current recursion path.
    QSet<quint64> m_onPath;
    // Only the Text case sets this flag, and it stays set for the rest of the walk.
    bool m_damaged = false;

    // Each produced value passes through here, so the memo can charge it to the maxValues budget.
    QVariant counted(QVariant value) { return m_memo.counted(std::move(value)); }

    std::optional<QString> className(plist_t object) const {
        // The class is itself a table object, referenced by "$class", and its "$classname" text
        // names it. A missing or non-UID "$class" gives nothing.
        const std::optional<quint64> classIndex = PropertyList::uid(PropertyList::item(object, "$class"));
        if (!classIndex)
            return std::nullopt;
        return PropertyList::text(PropertyList::item(m_table.object(*classIndex), "$classname"));
    }

    QVariant decodeObject(plist_t object, int depth) {
        // A table entry that is not a dictionary, or that is itself a UID, is an object stored
        // directly as a property-list value.
        if (!PropertyList::isDict(object) || PropertyList::uid(object)) {
            const std::optional<QVariant> plain = scalar(object);
            return counted(plain ? *plain : nullValue());
        }
        const std::optional<QString> name = className(object);
        if (!name)
            return counted(nullValue());

        switch (kindOf(*name)) {
        case Kind::Dictionary: {
            const QList<plist_t> keys = PropertyList::elements(PropertyList::item(object, "NS.keys"));
            const QList<plist_t> values = PropertyList::elements(PropertyList::item(object, "NS.objects"));
            QVariantMap map;
            // Keys and values pair up by position, and the surplus of the longer list is dropped.
            // For example, 3 keys and 2 objects give at most 2 entries.
            const qsizetype count = std::min(keys.size(), values.size());
            for (qsizetype i = 0; i < count; ++i) {
                const QVariant key = decodeValue(keys[i], depth + 1);
                // A key that is not text drops its pair, and the pair's value is never decoded.
                if (isText(key))
                    map.insert(key.toString(), decodeValue(values[i], depth + 1));
            }
            return counted(map);
        }
        case Kind::List: {
            const QList<plist_t> elements = PropertyList::elements(PropertyList::item(object, "NS.objects"));
            QVariantList list;
            list.reserve(elements.size());
            for (plist_t element : elements)
                list.append(decodeValue(element, depth + 1));
            return counted(list);
        }
        case Kind::Text: {
            if (const auto text = PropertyList::text(PropertyList::item(object, "NS.string")))
                return counted(*text);
            // Fallback for when "NS.string" is absent or is not text.
            const QByteArray bytes = PropertyList::data(PropertyList::item(object, "NS.bytes"));
            // Text stored as bytes is held to the rule the property list's own texts are
            // (PlistGuard): bytes that are not UTF-8 make the archive damaged, never a name
            // with a stand-in character.
            if (!PlistGuard::validUtf8(bytes.constData(), bytes.size())) {
                m_damaged = true;
                return counted(nullValue());
            }
            return counted(QString::fromUtf8(bytes));
        }
        case Kind::Data:
            return counted(PropertyList::data(PropertyList::item(object, "NS.data")));
        case Kind::Date: {
            const auto seconds = PropertyList::number(PropertyList::item(object, "NS.time"));
            // "NS.time" holds seconds since the 2001 reference date. A missing or non-number
            // value, or one that dateSince2001 rejects, gives null.
            const auto date = seconds ? PropertyList::dateSince2001(*seconds) : std::nullopt;
            return counted(date ? QVariant(*date) : nullValue());
        }
        case Kind::Url: {
            // Only the relative text is kept. A URL whose "NS.relative" does not decode to text
            // becomes null.
            const QVariant relative = decodeValue(PropertyList::item(object, "NS.relative"), depth + 1);
            return counted(isText(relative) ? relative : nullValue());
        }
        case Kind::Null:
            return counted(nullValue());
        case Kind::Placeholder:
            break;
        }

        // Only the two fields a role carries are decoded; the rest of an unknown object is
        // never looked at.
        ArchivedObject placeholder;
        // A field may be inline or a reference, so it goes through decodeValue like any element.
        if (plist_t field = PropertyList::item(object, "name")) {
            const QVariant value = decodeValue(field, depth + 1);
            if (isText(value))
                placeholder.name = value.toString();
        }
        if (plist_t field = PropertyList::item(object, "subRoles")) {
            const QVariant value = decodeValue(field, depth + 1);
            // Sub-roles are kept only when they decode to a list, for example an NSArray of
            // further placeholders.
            if (value.metaType() == QMetaType::fromType<QVariantList>())
                placeholder.subRoles = value.toList();
        }
        // The placeholder itself is counted once, on top of the fields already counted.
        return counted(QVariant::fromValue(placeholder));
    }
};

std::optional<QVariant> rootOf(const std::optional<KeyedArchiveTable>& table) {
    if (!table)
        return std::nullopt;
    Unarchiver unarchiver(*table);
    // The root reference comes from whichever "$top" entry KeyedArchiveTable::open accepted.
    QVariant root = unarchiver.decodeValue(table->root(), 0);
    // This is checked only after the full walk, so one bad text anywhere, even deep inside a
    // sub-role, voids the whole result.
    if (unarchiver.damaged())
        return std::nullopt;
    return root;
}

} // namespace

std::optional<QVariant> unarchive(const QByteArray& data) {
    return rootOf(KeyedArchiveTable::open(data));
}

std::optional<QVariant> unarchiveRoleSet(const QByteArray& data) {
    // The key list tells open which "$top" entries may serve as the root: "root" first, otherwise
    // "mainRoles".
    return rootOf(KeyedArchiveTable::open(data, {"root", "mainRoles"}));
}

} // namespace pellimor::PlaceholderUnarchiver
