/*
 * Opens a keyed archive for reading. It parses the data, requires "$objects" as an array and
 * "$top" as a dictionary, and takes the root from the first of the given keys present in "$top".
 * The object nodes are copied into a vector for lookup by index.
 */
#include "KeyedArchive/KeyedArchiveTable.h"

namespace pellimor {

std::optional<KeyedArchiveTable> KeyedArchiveTable::open(const QByteArray& data) {
    return open(data, {"root"});
}

std::optional<KeyedArchiveTable> KeyedArchiveTable::open(const QByteArray& data,
                                                         std::initializer_list<const char*> rootKeys) {
    std::optional<PropertyList> list = PropertyList::parse(data);
    if (!list || !PropertyList::isDict(list->root()))
        return std::nullopt;
    plist_t objects = PropertyList::item(list->root(), "$objects");
    plist_t top = PropertyList::item(list->root(), "$top");
    if (!PropertyList::isArray(objects) || !PropertyList::isDict(top))
        return std::nullopt;
    plist_t root = nullptr;
    // The first key present wins, whatever kind of value it holds.
    for (const char* key : rootKeys) {
        root = PropertyList::item(top, key);
        if (root)
            break;
    }
    if (!root)
        return std::nullopt;
    const QList<plist_t> elements = PropertyList::elements(objects);
    // The parsed list moves into the table, so the copied node pointers stay valid as long as the
    // table lives.
    return KeyedArchiveTable(std::move(*list), std::vector<plist_t>(elements.begin(), elements.end()), root);
}

} // namespace pellimor
