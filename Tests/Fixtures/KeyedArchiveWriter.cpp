/*
 * Turns a PlistValue tree into NSKeyedArchiver-style property lists. Flattener walks the tree
 * depth first and builds the "$objects" table: slot 0 is always "$null", each container or object
 * reserves its slot before its children, and each distinct class chain is written once and shared
 * by reference. flatten() returns that table with the root's UID. rawArchive() wraps a table and a
 * "$top" dictionary with "$version" and "$archiver", and toNode() and serialise() turn the result
 * into binary or XML bytes. plist() skips archiving and writes a value as a plain property list.
 */
#include "Tests/Fixtures/KeyedArchiveWriter.h"

#include <QHash>
#include <cmath>
#include <memory>
#include <plist/plist.h>
#include <stdexcept>

namespace pellimor::fixtures::KeyedArchiveWriter {

namespace {

using Kind = PlistValue::Kind;

// The class chain the archiver writes for the classes it knows; anything else (Final Cut
// Pro's own classes) descends straight from NSObject.
QStringList defaultClasses(const QString& name) {
    // Only these mutable classes get an intermediate superclass. For example, "NSMutableArray"
    // gives ["NSMutableArray", "NSArray", "NSObject"], while "FFRole" or "NSArray" gives just the
    // name followed by "NSObject".
    static const QHash<QString, QStringList> chains = {
        {"NSMutableDictionary", {"NSDictionary"}},
        {"NSMutableArray", {"NSArray"}},
        {"NSMutableSet", {"NSSet"}},
        {"NSMutableString", {"NSString"}},
        {"NSMutableData", {"NSData"}},
    };
    QStringList classes{name};
    classes += chains.value(name);
    classes << "NSObject";
    return classes;
}

// This is the class used when a value sets no className. Text and Data map to the mutable classes
// because only their mutableForm is archived as an object. Bool, Integer, Real, Null, Uid, Raw and
// Object kinds get an empty name.
QString usualClass(const PlistValue& v) {
    switch (v.kind) {
    case Kind::Array:
        return "NSArray";
    case Kind::Set:
        return "NSSet";
    case Kind::Dictionary:
        return "NSDictionary";
    case Kind::Date:
        return "NSDate";
    case Kind::Url:
        return "NSURL";
    case Kind::Text:
        return "NSMutableString";
    case Kind::Data:
        return "NSMutableData";
    default:
        return {};
    }
}

class Flattener {
public:
    Parts parts;

    // "$null" takes slot 0 before anything else, so UID 0 always means null.
    Flattener() { parts.objects.emplace_back("$null"); }

    // The reference to `v`, adding it (and what it holds) to the object table.
    PlistValue reference(const PlistValue& v) {
        switch (v.kind) {
        case Kind::Null:
            return PlistValue::uid(0);
        case Kind::Uid:
            // A Uid passes through unchanged, letting a test point at any slot. A Raw value is
            // stored as given in a new slot, or as the text "$null" when it holds nothing.
            return v;
        case Kind::Raw:
            return add(v.items.empty() ? PlistValue("$null") : v.items.front());
        case Kind::Bool:
        case Kind::Integer:
        case Kind::Real:
            return add(v);
        case Kind::Text:
            // Immutable text and data are stored as plain values in their own slot. Only
            // mutableForm wraps them in an object with NS.string or NS.data.
            if (!v.mutableForm)
                return add(v);
            return addObject(v, {{"NS.string", PlistValue(v.textValue)}});
        case Kind::Data:
            if (!v.mutableForm)
                return add(v);
            return addObject(v, {{"NS.data", PlistValue(v.dataValue)}});
        case Kind::Date:
            // Dates are always archived as objects, holding their seconds as a real under NS.time.
            return addObject(v, {{"NS.time", PlistValue(v.doubleValue)}});
        case Kind::Array:
        case Kind::Set: {
            // The slot is reserved before the items are referenced, so the container's UID
            // precedes its items' UIDs. For ["a"], the array is UID 1, "a" is UID 2 and the
            // NSArray class dictionary is UID 3. Sets are written with an NS.objects array too.
            const qint64 slot = reserve();
            std::vector<PlistValue> refs;
            for (const PlistValue& item : v.items)
                refs.push_back(reference(item));
            return fill(slot, v, {{"NS.objects", PlistValue::array(std::move(refs))}});
        }
        case Kind::Dictionary: {
            const qint64 slot = reserve();
            std::vector<PlistValue> keys;
            std::vector<PlistValue> objects;
            // Keys are referenced like values, so each key text takes its own slot. Only class
            // dictionaries are shared, so equal texts in two dictionaries are stored twice.
            for (const auto& [key, value] : v.entries) {
                keys.push_back(reference(key));
                objects.push_back(reference(value));
            }
            return fill(slot, v,
                        {{"NS.keys", PlistValue::array(std::move(keys))},
                         {"NS.objects", PlistValue::array(std::move(objects))}});
        }
        case Kind::Url: {
            const qint64 slot = reserve();
            // Without a base item the base is UID 0 ("$null"); the relative part is always stored
            // as plain text.
            PlistValue base = v.items.empty() ? PlistValue::uid(0) : reference(v.items.front());
            PlistValue relative = reference(PlistValue(v.textValue));
            return fill(slot, v, {{"NS.base", base}, {"NS.relative", relative}});
        }
        case Kind::Object: {
            const qint64 slot = reserve();
            std::vector<std::pair<QString, PlistValue>> fields;
            for (const auto& [name, value] : v.fields) {
                // Bool, Integer and Real fields are written inline in the object's dictionary;
                // every other field, including text, becomes a reference.
                const bool scalar =
                    value.kind == Kind::Bool || value.kind == Kind::Integer || value.kind == Kind::Real;
                fields.emplace_back(name, scalar ? value : reference(value));
            }
            return fill(slot, v, std::move(fields));
        }
        }
        return PlistValue::uid(0);
    }

private:
    QHash<QString, qint64> m_classes;

    // Appends without checking for duplicates and returns the new slot's UID.
    PlistValue add(const PlistValue& plain) {
        parts.objects.push_back(plain);
        return PlistValue::uid(qint64(parts.objects.size()) - 1);
    }

    // Appends a placeholder for fill() to overwrite; the slot's index is its UID.
    qint64 reserve() {
        parts.objects.emplace_back();
        return qint64(parts.objects.size()) - 1;
    }

    PlistValue addObject(const PlistValue& v, std::vector<std::pair<QString, PlistValue>> fields) {
        return fill(reserve(), v, std::move(fields));
    }

    // Writes the archived object into its reserved slot: its fields, then "$class".
    PlistValue fill(qint64 slot, const PlistValue& v, std::vector<std::pair<QString, PlistValue>> fields) {
        // An explicit className wins over the kind's usual class. Explicit superclasses replace
        // the default chain entirely, with the name itself placed in front.
        const QString name = v.className.isEmpty() ? usualClass(v) : v.className;
        QStringList classes =
            v.superclasses.isEmpty() ? defaultClasses(name) : (QStringList{name} + v.superclasses);
        PlistValue object = PlistValue::dict({});
        for (auto& [key, value] : fields)
            object.entries.emplace_back(PlistValue(key), std::move(value));
        // "$class" is always the object's last key.
        object.entries.emplace_back(PlistValue("$class"), classReference(name, classes));
        parts.objects[size_t(slot)] = std::move(object);
        return PlistValue::uid(slot);
    }

    PlistValue classReference(const QString& name, const QStringList& classes) {
        // Chains are keyed by their joined class names, so values of the same class share one
        // class dictionary, added the first time that chain appears. The same name with a
        // different chain gets a separate entry.
        const QString key = classes.join('\n');
        auto found = m_classes.constFind(key);
        if (found != m_classes.constEnd())
            return PlistValue::uid(*found);
        PlistValue ref =
            add(PlistValue::dict({{"$classname", name}, {"$classes", PlistValue::strings(classes)}}));
        m_classes.insert(key, ref.intValue);
        return ref;
    }
};

// Lets std::unique_ptr own a libplist tree so it is freed on every path, including when serialise
// throws.
struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// Each kind maps to one new libplist node owned by the caller. Null becomes the text "$null" and
// Url only its textValue, because within an archive these appear only as table entries.
plist_t toNode(const PlistValue& v) {
    switch (v.kind) {
    case Kind::Null:
        return plist_new_string("$null");
    case Kind::Bool:
        return plist_new_bool(v.boolValue ? 1 : 0);
    case Kind::Integer:
        return plist_new_uint(static_cast<uint64_t>(v.intValue));
    case Kind::Real:
        return plist_new_real(v.doubleValue);
    case Kind::Text:
        return plist_new_string(v.textValue.toUtf8().constData());
    case Kind::Data:
        return plist_new_data(v.dataValue.constData(), uint64_t(v.dataValue.size()));
    case Kind::Date: {
        // Splits the seconds into a whole part and microseconds; 12.25 gives 12 and 250000. Using
        // floor keeps the microseconds non-negative for negative times, so -0.5 gives -1 and
        // 500000.
        const double whole = std::floor(v.doubleValue);
        return plist_new_date(int32_t(whole), int32_t(std::lround((v.doubleValue - whole) * 1e6)));
    }
    case Kind::Array:
    // Sets are written as ordinary arrays; the Set kind matters only to Flattener.
    case Kind::Set: {
        plist_t array = plist_new_array();
        for (const PlistValue& item : v.items)
            plist_array_append_item(array, toNode(item));
        return array;
    }
    case Kind::Dictionary: {
        plist_t dict = plist_new_dict();
        // Keys are taken from each key's textValue, and libplist's set_item replaces an earlier
        // entry with the same key.
        for (const auto& [key, value] : v.entries)
            plist_dict_set_item(dict, key.textValue.toUtf8().constData(), toNode(value));
        return dict;
    }
    case Kind::Url:
        return plist_new_string(v.textValue.toUtf8().constData());
    case Kind::Object: {
        plist_t dict = plist_new_dict();
        for (const auto& [key, value] : v.fields)
            plist_dict_set_item(dict, key.toUtf8().constData(), toNode(value));
        return dict;
    }
    case Kind::Uid:
        return plist_new_uid(static_cast<uint64_t>(v.intValue));
    case Kind::Raw:
        return v.items.empty() ? plist_new_string("$null") : toNode(v.items.front());
    }
    return plist_new_string("$null");
}

QByteArray serialise(plist_t root, PlistFormat format) {
    char* bytes = nullptr;
    uint32_t length = 0;
    QByteArray result;
    // Each branch copies the libplist buffer into a QByteArray and releases it with that format's
    // matching free function.
    if (format == PlistFormat::Binary) {
        plist_to_bin(root, &bytes, &length);
        if (bytes)
            result = QByteArray(bytes, qsizetype(length));
        plist_to_bin_free(bytes);
    } else {
        plist_to_xml(root, &bytes, &length);
        if (bytes)
            result = QByteArray(bytes, qsizetype(length));
        plist_to_xml_free(bytes);
    }
    // An empty result, including a failed conversion, throws instead of returning empty bytes.
    if (result.isEmpty())
        throw std::runtime_error("libplist could not serialise a property list");
    return result;
}

} // namespace

Parts flatten(const PlistValue& root) {
    Flattener flattener;
    // The root's slot number is read back from its reference; a root that is itself a Uid value
    // keeps that number unchanged.
    flattener.parts.root = flattener.reference(root).intValue;
    return std::move(flattener.parts);
}

QByteArray archive(const PlistValue& root, PlistFormat format, const QString& topKey) {
    return rawArchive(flatten(root), format, topKey);
}

// The "$top" value is converted as given, so its entries are written exactly as the caller built
// them. Objects are appended in order, so each vector index is that object's UID.
QByteArray rawArchive(const std::vector<PlistValue>& objects, const PlistValue& top, PlistFormat format) {
    Node dict(plist_new_dict());
    plist_dict_set_item(dict.get(), "$version", plist_new_uint(100000));
    plist_dict_set_item(dict.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(dict.get(), "$top", toNode(top));
    plist_t table = plist_new_array();
    for (const PlistValue& object : objects)
        plist_array_append_item(table, toNode(object));
    plist_dict_set_item(dict.get(), "$objects", table);
    return serialise(dict.get(), format);
}

QByteArray rawArchive(const Parts& parts, PlistFormat format, const QString& topKey) {
    // Puts the root's UID under topKey in "$top"; for example, topKey "mainRoles" with root 1
    // gives {"mainRoles": UID 1}.
    return rawArchive(parts.objects, PlistValue::dict({{topKey, PlistValue::uid(parts.root)}}), format);
}

QByteArray plist(const PlistValue& value, PlistFormat format) {
    // Node owns the converted tree, so it is freed even when serialise throws.
    Node node(toNode(value));
    return serialise(node.get(), format);
}

} // namespace pellimor::fixtures::KeyedArchiveWriter
