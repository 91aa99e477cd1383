/*
 * Works out a library's totals and poster from its events, and reads, writes and hashes the
 * record. The totals walk `events` on every call and add through ByteSum::saturatingAdd, so a huge
 * stored size stops at the 64-bit limit instead of wrapping. One field list feeds both
 * RecordJson::write and RecordJson::read, keeping the written and read keys alike, and qHash adds
 * the same fields.
 */
#include "Catalogue/Records/LibraryInfo.h"

#include "Catalogue/Records/RecordHash.h"
#include "Catalogue/Records/RecordReader.h"
#include "Catalogue/Records/RecordWriter.h"
#include "Support/Numbers.h"

namespace pellimor {

qint64 LibraryInfo::totalSize() const {
    // Starts from the bytes outside event folders: extraSize 10 with events totalling 100 and 200
    // gives 310.
    qint64 total = extraSize;
    for (const EventInfo& e : events)
        total = ByteSum::saturatingAdd(total, e.totalSize());
    return total;
}

qint64 LibraryInfo::originalSize() const {
    qint64 total = 0;
    for (const EventInfo& e : events)
        total = ByteSum::saturatingAdd(total, e.originalSize);
    return total;
}

qint64 LibraryInfo::clearableSize() const {
    qint64 total = 0;
    for (const EventInfo& e : events)
        total = ByteSum::saturatingAdd(total, e.clearableSize());
    return total;
}

qint64 LibraryInfo::brokenLinks() const {
    qint64 total = 0;
    for (const EventInfo& e : events)
        total = ByteSum::saturatingAdd(total, e.brokenLinkCount);
    return total;
}

qint64 LibraryInfo::projectCount() const {
    qint64 total = 0;
    // Adds each event's number of projects; a library with no events gives 0.
    for (const EventInfo& e : events)
        total += e.projects.size();
    return total;
}

std::optional<LibraryInfo::Poster> LibraryInfo::poster() const {
    for (const EventInfo& e : events) {
        // Events are tried in list order, so the first with a poster wins over any later one; with
        // none, the result is nullopt.
        if (e.poster)
            return Poster{e.name, *e.poster};
    }
    return std::nullopt;
}

namespace {

// The stored fields, in declaration order: one list for writing and for reading.
template <typename Record, typename Fields> void fields(Record& r, Fields& f) {
    // Each string is the JSON key the field is stored under, the same for writing and reading.
    f("path", r.path);
    f("name", r.name);
    f("volumeName", r.volumeName);
    f("volumeUUID", r.volumeUUID);
    f("isNetwork", r.isNetwork);
    f("isInternal", r.isInternal);
    f("libraryIdentifier", r.libraryIdentifier);
    f("fcpVersion", r.fcpVersion);
    f("lastHost", r.lastHost);
    f("created", r.created);
    f("modified", r.modified);
    f("scannedAt", r.scannedAt);
    f("signature", r.signature);
    f("isBackup", r.isBackup);
    f("events", r.events);
    f("problem", r.problem);
    f("extraSize", r.extraSize);
}

} // namespace

void RecordJson::write(RecordWriter& writer, const LibraryInfo& record) {
    fields(record, writer);
}

void RecordJson::read(RecordReader& reader, LibraryInfo& record) {
    fields(record, reader);
}

Result<QJsonObject> LibraryInfo::toJson(RecordJson::DateForm form) const {
    return RecordJson::toObject(*this, form);
}

Result<LibraryInfo> LibraryInfo::fromJson(const QJsonObject& object, RecordJson::DateForm form) {
    return RecordJson::fromObject<LibraryInfo>(object, form);
}

size_t qHash(const LibraryInfo& l, size_t seed) noexcept {
    // Adds every field the defaulted == compares, so equal libraries hash alike; a new field
    // belongs both here and in the field list above.
    return RecordHash::Hasher(seed)
        .add(l.path)
        .add(l.name)
        .add(l.volumeName)
        .add(l.volumeUUID)
        .add(l.isNetwork)
        .add(l.isInternal)
        .add(l.libraryIdentifier)
        .add(l.fcpVersion)
        .add(l.lastHost)
        .add(l.created)
        .add(l.modified)
        .add(l.scannedAt)
        .add(l.signature)
        .add(l.isBackup)
        .add(l.events)
        .add(l.problem)
        .add(l.extraSize)
        .result();
}

} // namespace pellimor
