/*
 * Reads back what the fixture writers produce, using libplist and the SQLite C API directly.
 * readPlist and plainValue turn any property list into nested QVariant values. decodeArchive and
 * ArchiveResolver follow a keyed archive's UID references through its "$objects" table into tagged
 * QVariants. query() runs one SQL statement against a database opened read-only and immutable.
 * ParsedPlist owns the parsed libplist tree, so each plist_t handed to the converters is valid
 * only while that object lives; the QVariants returned hold their own copies.
 */
#pragma once

// Test-only readers that check what the fixture writers wrote, through the same libraries the
// program uses (libplist and the SQLite C API) but independently of the program's own
// readers. Header-only; used by the fixture tests.

#include "Tests/Fixtures/PlistValue.h"
#include "Tests/Harness/QtPrinters.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>
#include <ostream>
#include <plist/plist.h>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace pellimor::fixtures {
// Declared in the fixtures namespace so argument-dependent lookup finds it, letting test printers
// show a PlistFormat as "Binary" or "Xml".
inline void PrintTo(PlistFormat format, std::ostream* os) {
    *os << (format == PlistFormat::Binary ? "Binary" : "Xml");
}
} // namespace pellimor::fixtures

namespace pellimor::fixtures::readback {

// A reference: a UID value, or the {"CF$UID": n} dictionary that stands for one in XML.
inline std::optional<qint64> uidOf(plist_t node) {
    // A null node yields no UID, so the result of a failed dictionary lookup can be passed
    // straight in.
    if (!node)
        return std::nullopt;
    if (plist_get_node_type(node) == PLIST_UID) {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return qint64(value);
    }
    // Only a dictionary with exactly one entry, "CF$UID", holding an unsigned integer counts as a
    // reference; a dictionary with any extra key is treated as ordinary data.
    if (plist_get_node_type(node) == PLIST_DICT && plist_dict_get_size(node) == 1) {
        plist_t inner = plist_dict_get_item(node, "CF$UID");
        if (inner && plist_get_node_type(inner) == PLIST_UINT) {
            uint64_t value = 0;
            plist_get_uint_val(inner, &value);
            return qint64(value);
        }
    }
    return std::nullopt;
}

// Anything that is not a string, including null, gives an empty QString. libplist hands back a
// heap copy of the text, which is freed here after conversion.
inline QString stringOf(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    char* text = nullptr;
    plist_get_string_val(node, &text);
    const QString result = QString::fromUtf8(text);
    free(text);
    return result;
}

// A plain property-list value: maps, lists, texts, numbers, flags, data, dates; a UID becomes
// {"@uid": n}.
inline QVariant plainValue(plist_t node) {
    // UIDs are checked first because in XML a UID is a one-entry dictionary that would otherwise
    // come out as an ordinary map.
    if (auto uid = uidOf(node))
        return QVariantMap{{"@uid", *uid}};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return qint64(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING:
        return stringOf(node);
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return QByteArray(bytes, qsizetype(length));
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The stored seconds are offset by a fixed 978307200 before becoming Unix time, and
        // microseconds are truncated to milliseconds. For example, sec 10 and usec 1999 give
        // 978307210000 + 1 ms.
        return QDateTime::fromMSecsSinceEpoch((978307200LL + sec) * 1000 + usec / 1000, Qt::UTC);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            list << plainValue(plist_array_get_item(node, i));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        char* key = nullptr;
        plist_t value = nullptr;
        // libplist signals the end of a dictionary by returning a null value, so the loop reads
        // one item ahead and frees each key after it is copied.
        plist_dict_next_item(node, it, &key, &value);
        while (value) {
            map.insert(QString::fromUtf8(key), plainValue(value));
            free(key);
            key = nullptr;
            plist_dict_next_item(node, it, &key, &value);
        }
        // The last call may still have allocated a key; that key and the iterator are both
        // released here.
        free(key);
        free(it);
        return map;
    }
    // Node types not handled above produce an invalid QVariant.
    default:
        return {};
    }
}

struct ParsedPlist {
    plist_t root = nullptr;
    // plist_from_memory accepts both binary and XML input. On unparseable bytes root stays null,
    // which every caller tests before use.
    explicit ParsedPlist(const QByteArray& bytes) {
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    }
    ~ParsedPlist() {
        if (root)
            plist_free(root);
    }
    // Copying is disabled so the tree is freed exactly once, by the destructor.
    ParsedPlist(const ParsedPlist&) = delete;
    ParsedPlist& operator=(const ParsedPlist&) = delete;
};

inline QVariant readPlist(const QByteArray& bytes) {
    ParsedPlist parsed(bytes);
    // Unparseable bytes give an invalid QVariant.
    return parsed.root ? plainValue(parsed.root) : QVariant();
}

inline QVariant readPlistFile(const QString& path) {
    QFile file(path);
    // An unreadable file gives the same invalid QVariant as unparseable bytes.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readPlist(file.readAll());
}

// Resolves a keyed archive into tagged values, so a test sees which class each object had:
// NSDictionary → map, NSArray → list, NSSet → {"@set": list}, NSDate → date,
// NSMutableString → text, NSMutableData → data, NSURL → {"@url": relative, "@base": base},
// any other class → its fields plus "@class"; "$null" → an invalid QVariant.
class ArchiveResolver {
public:
    explicit ArchiveResolver(plist_t objects) : m_objects(objects) {}

    QVariant resolve(plist_t node, int depth = 0) const {
        // Each nested call adds one to depth, and past 40 the text "@too-deep" is returned, so a
        // cyclic archive cannot recurse forever. UID 0 is the "$null" slot and resolves to an
        // invalid QVariant, and a UID outside the table resolves to "@bad-reference".
        if (depth > 40)
            return QStringLiteral("@too-deep");
        if (auto uid = uidOf(node)) {
            if (*uid == 0)
                return {};
            if (*uid < 0 || *uid >= qint64(plist_array_get_size(m_objects)))
                return QStringLiteral("@bad-reference");
            node = plist_array_get_item(m_objects, uint32_t(*uid));
        }
        // Non-dictionaries, and dictionaries without "$class", are converted as plain data. UIDs
        // inside them are not followed and appear as {"@uid": n}.
        if (plist_get_node_type(node) != PLIST_DICT)
            return plainValue(node);
        plist_t classRef = plist_dict_get_item(node, "$class");
        if (!classRef)
            return plainValue(node);
        const QString className = classNameOf(classRef);
        // Resolves each element of the array under `key` one level deeper; a missing key yields an
        // empty list.
        auto list = [&](const char* key) {
            QVariantList items;
            plist_t array = plist_dict_get_item(node, key);
            for (uint32_t i = 0; array && i < plist_array_get_size(array); ++i)
                items << resolve(plist_array_get_item(array, i), depth + 1);
            return items;
        };
        if (className == "NSDictionary" || className == "NSMutableDictionary") {
            const QVariantList keys = list("NS.keys");
            const QVariantList values = list("NS.objects");
            QVariantMap map;
            // Pairs keys and values by position and stops at the shorter list. Keys are converted
            // to text, and a later duplicate key replaces an earlier one.
            for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i)
                map.insert(keys[i].toString(), values[i]);
            return map;
        }
        if (className == "NSArray" || className == "NSMutableArray")
            return list("NS.objects");
        if (className == "NSSet" || className == "NSMutableSet")
            return QVariantMap{{"@set", list("NS.objects")}};
        if (className == "NSDate") {
            double seconds = 0;
            plist_get_real_val(plist_dict_get_item(node, "NS.time"), &seconds);
            // NS.time holds a real. The same fixed offset as in plainValue is added, and the cast
            // to qint64 truncates the milliseconds toward zero.
            return QDateTime::fromMSecsSinceEpoch(qint64((978307200.0 + seconds) * 1000.0), Qt::UTC);
        }
        if (className == "NSMutableString")
            return stringOf(plist_dict_get_item(node, "NS.string"));
        if (className == "NSMutableData")
            return plainValue(plist_dict_get_item(node, "NS.data"));
        if (className == "NSURL") {
            // Both parts are resolved, so an absent base stored as UID 0 shows up as an invalid
            // value under "@base".
            return QVariantMap{{"@url", resolve(plist_dict_get_item(node, "NS.relative"), depth + 1)},
                               {"@base", resolve(plist_dict_get_item(node, "NS.base"), depth + 1)}};
        }
        // Every other field is resolved recursively: scalar fields stay plain values and
        // references are followed. "$class" itself is dropped in favour of "@class".
        QVariantMap fields{{"@class", className}};
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        while (value) {
            const QString name = QString::fromUtf8(key);
            if (name != "$class")
                fields.insert(name, resolve(value, depth + 1));
            free(key);
            key = nullptr;
            plist_dict_next_item(node, it, &key, &value);
        }
        free(key);
        free(it);
        return fields;
    }

    QString classNameOf(plist_t classRef) const {
        auto uid = uidOf(classRef);
        // Returns an empty text when the reference is not a UID or points outside the table; a
        // class entry without a "$classname" string also gives empty text.
        if (!uid || *uid < 0 || *uid >= qint64(plist_array_get_size(m_objects)))
            return {};
        return stringOf(plist_dict_get_item(plist_array_get_item(m_objects, uint32_t(*uid)), "$classname"));
    }

private:
    plist_t m_objects;
};

// The resolved root of a keyed archive (the object "$top" holds under `topKey`), or an invalid
// QVariant when the bytes are not one.
inline QVariant decodeArchive(const QByteArray& bytes, const char* topKey = "root") {
    ParsedPlist parsed(bytes);
    // Anything other than a dictionary with a "$objects" array and a "$top" entry is rejected as
    // not an archive.
    if (!parsed.root || plist_get_node_type(parsed.root) != PLIST_DICT)
        return {};
    plist_t objects = plist_dict_get_item(parsed.root, "$objects");
    plist_t top = plist_dict_get_item(parsed.root, "$top");
    if (!objects || !top || plist_get_node_type(objects) != PLIST_ARRAY)
        return {};
    // Role-set bytes from CollectionRow::roleSetData must be read with topKey "mainRoles", because
    // their "$top" has no "root" key.
    return ArchiveResolver(objects).resolve(plist_dict_get_item(top, topKey));
}

// "file:" + percent-encoded path + "?mode=ro&immutable=1", the way the program opens a
// library's databases.
inline QByteArray readOnlyUri(const QString& path) {
    // Slashes are left unescaped so the path keeps its shape. In SQLite's URI form, immutable=1
    // tells SQLite the file will not change, so it skips locking.
    return "file:" + QUrl::toPercentEncoding(path, "/") + "?mode=ro&immutable=1";
}

struct QueryResult {
    bool ok = false; // opened, prepared and stepped to the end without an error
    QString error;
    std::vector<std::pair<QString, QByteArray>> rows; // column 0 as text, column 1 as bytes
};

// Reads only the first two columns of each row: column 0 as text, where SQL NULL becomes empty,
// and column 1 as a blob, where NULL becomes a null QByteArray. A failure at any stage sets error
// and leaves ok false. Rows read before a step error are kept.
inline QueryResult query(const QString& databasePath, const char* sql) {
    QueryResult result;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(readOnlyUri(databasePath).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        // A handle can come back even when opening fails, and it must still be closed;
        // sqlite3_close also accepts a null handle.
        result.error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "open failed");
        sqlite3_close(db);
        return result;
    }
    sqlite3_stmt* statement = nullptr;
    // With a length of -1, the SQL is read up to its terminator, and only the first statement in
    // it is compiled.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        result.error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return result;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        QByteArray second;
        if (sqlite3_column_type(statement, 1) != SQLITE_NULL) {
            const void* bytes = sqlite3_column_blob(statement, 1);
            second = QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(statement, 1));
        }
        result.rows.emplace_back(QString::fromUtf8(text ? text : ""), second);
    }
    // Only SQLITE_DONE counts as success; the statement is finalized and the database closed on
    // both outcomes.
    result.ok = rc == SQLITE_DONE;
    if (!result.ok)
        result.error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

} // namespace pellimor::fixtures::readback
