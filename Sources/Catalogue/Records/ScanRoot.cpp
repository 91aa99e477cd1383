/*
 * Writes a watched folder to JSON and reads it back through one field list, and hashes the same
 * two fields that the defaulted equality compares.
 */
#include "Catalogue/Records/ScanRoot.h"

#include "Catalogue/Records/RecordHash.h"
#include "Catalogue/Records/RecordReader.h"
#include "Catalogue/Records/RecordWriter.h"

namespace pellimor {

namespace {

// The stored fields, in declaration order: one list for writing and for reading.
template <typename Record, typename Fields> void fields(Record& r, Fields& f) {
    // Both writing and reading go through this one list, so the stored key names and their order
    // cannot drift apart.
    f("path", r.path);
    // An absent lastScan leaves its key out on write; a missing key or null reads back as absent.
    f("lastScan", r.lastScan);
}

} // namespace

void RecordJson::write(RecordWriter& writer, const ScanRoot& record) {
    fields(record, writer);
}

void RecordJson::read(RecordReader& reader, ScanRoot& record) {
    fields(record, reader);
}

Result<QJsonObject> ScanRoot::toJson(RecordJson::DateForm form) const {
    return RecordJson::toObject(*this, form);
}

Result<ScanRoot> ScanRoot::fromJson(const QJsonObject& object, RecordJson::DateForm form) {
    return RecordJson::fromObject<ScanRoot>(object, form);
}

size_t qHash(const ScanRoot& root, size_t seed) noexcept {
    return RecordHash::Hasher(seed).add(root.path).add(root.lastScan).result();
}

} // namespace pellimor
