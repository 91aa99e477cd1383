/*
 * Builds CollectionRow values for tests: each factory assembles a PlistValue dictionary of the
 * keys one row type carries and hands it to withMetadata(), which keeps it as archiveRoot with a
 * format. Nothing is archived until blob() is called. At that point KeyedArchiveWriter::archive
 * turns the root into bytes, unless exact `metadata` bytes were set. Optional fields that are
 * absent are left out of the dictionary through the put() overloads, not written as null. Role
 * sets are archived on their own into nested bytes and stored as a data value, so a row with roles
 * holds an archive inside an archive.
 */
#include "Tests/Fixtures/CollectionRow.h"

#include "Tests/Fixtures/KeyedArchiveWriter.h"

namespace pellimor::fixtures {

namespace {

using Entries = std::vector<std::pair<PlistValue, PlistValue>>;

// Adds the entry only when the value is present, so an unset optional field leaves its key out
// entirely rather than storing a null.
void put(Entries& entries, const char* key, const std::optional<PlistValue>& value) {
    if (value)
        entries.emplace_back(PlistValue(key), *value);
}

// Same rule for dates, which are wrapped with PlistValue::date so the archiver writes a date
// object rather than text.
void put(Entries& entries, const char* key, const std::optional<QDateTime>& value) {
    if (value)
        entries.emplace_back(PlistValue(key), PlistValue::date(*value));
}

// The role set is archived immediately, in `format`, and stored as data under "roleSetData". Every
// caller passes Binary, and these bytes are fixed at construction, so asXml() later changes only
// the outer archive.
void putRoles(Entries& entries, const std::optional<std::vector<CollectionRow::Role>>& roles,
              PlistFormat format) {
    if (roles)
        entries.emplace_back(PlistValue("roleSetData"),
                             PlistValue(CollectionRow::roleSetData(*roles, format)));
}

// Recurses depth first, so each nested role becomes its own FFRole object holding an array of its
// children. A role with no subRoles still gets an empty "subRoles" array.
PlistValue roleObject(const CollectionRow::Role& role) {
    std::vector<PlistValue> subRoles;
    for (const CollectionRow::Role& sub : role.subRoles)
        subRoles.push_back(roleObject(sub));
    return PlistValue::object("FFRole",
                              {{"name", role.name}, {"subRoles", PlistValue::array(std::move(subRoles))}});
}

// Cuts or pads the code with spaces to exactly four Latin-1 bytes and returns eight lowercase hex
// digits. For example, "aufx" gives "61756678" and "ab" becomes "ab  ", giving "61622020".
QString fourCharHex(const QString& code) {
    QByteArray bytes = code.toLatin1().left(4);
    while (bytes.size() < 4)
        bytes.append(' ');
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

// Exact metadata bytes take precedence over archiveRoot, and a row with neither has no metadata
// row. The archive is produced afresh on each call from archiveRoot and the current format.
std::optional<QByteArray> CollectionRow::blob() const {
    if (metadata)
        return metadata;
    if (archiveRoot)
        return KeyedArchiveWriter::archive(*archiveRoot, format);
    return std::nullopt;
}

// Switches only the outer archive format. Because explicit metadata bytes still win in blob(),
// this has no effect on rows built with withBlob().
CollectionRow CollectionRow::asXml() const {
    CollectionRow row = *this;
    row.format = PlistFormat::Xml;
    return row;
}

CollectionRow CollectionRow::withMetadata(const QString& type, const PlistValue& root,
                                          std::optional<QString> identifier, PlistFormat format) {
    CollectionRow row;
    row.type = type;
    row.identifier = std::move(identifier);
    row.archiveRoot = root;
    row.format = format;
    return row;
}

// No archiveRoot is set, so the given bytes reach ZDICTIONARYDATA unchanged; this is how a test
// stores malformed or non-archive data.
CollectionRow CollectionRow::withBlob(const QString& type, const QByteArray& bytes,
                                      std::optional<QString> identifier) {
    CollectionRow row;
    row.type = type;
    row.identifier = std::move(identifier);
    row.metadata = bytes;
    return row;
}

// Neither archiveRoot nor metadata is set, so blob() returns nullopt for this row.
CollectionRow CollectionRow::identified(const QString& type, const QString& identifier) {
    CollectionRow row;
    row.type = type;
    row.identifier = identifier;
    return row;
}

CollectionRow CollectionRow::library(const QString& identifier) {
    return identified("FFLibrary", identifier);
}

CollectionRow CollectionRow::effect(const QString& type, const QString& effectID,
                                    std::optional<QString> displayName) {
    // "effectID" is always the first entry; "displayName" follows it only when given.
    Entries entries{{"effectID", effectID}};
    if (displayName)
        entries.emplace_back("displayName", *displayName);
    return withMetadata(type, PlistValue::dict(std::move(entries)));
}

CollectionRow CollectionRow::fxPlug(const QString& uuid, std::optional<QString> displayName) {
    // For uuid "X" the effectID is "FxPlug:X".
    return effect("FFFxPlugEffect", "FxPlug:" + uuid, std::move(displayName));
}

CollectionRow CollectionRow::motionTemplate(const QString& path, std::optional<QString> displayName) {
    return effect("FFMotionEffect", path, std::move(displayName));
}

QString CollectionRow::audioUnitID(const QString& type, const QString& subtype, const QString& manufacturer) {
    // Joins three eight-digit codes into 24 digits after the prefix. For example, type "aufx",
    // subtype "ab" and manufacturer "" give "AudioUnit: 0x617566786162202020202020".
    return "AudioUnit: 0x" + fourCharHex(type) + fourCharHex(subtype) + fourCharHex(manufacturer);
}

CollectionRow CollectionRow::audioUnit(const QString& type, const QString& subtype,
                                       const QString& manufacturer, std::optional<QString> displayName,
                                       const QString& rowType) {
    return effect(rowType, audioUnitID(type, subtype, manufacturer), std::move(displayName));
}

CollectionRow CollectionRow::keyword(const QString& name) {
    return withMetadata("FFMediaEventKeyword", PlistValue::dict({{"name", name}}));
}

CollectionRow CollectionRow::keywordMarker(const QStringList& keywords, bool asSet) {
    // PlistValue::strings builds an array; switching its kind to Set makes the archiver write an
    // NSSet of the same texts instead of an NSArray.
    PlistValue list = PlistValue::strings(keywords);
    if (asSet)
        list.kind = PlistValue::Kind::Set;
    return withMetadata("FFAnchoredKeywordMarker",
                        PlistValue::dict({{"metadata", PlistValue::dict({{"keywords", list}})}}));
}

CollectionRow CollectionRow::analysisKeywordMarker(const QStringList& keywords, bool asSet) {
    // Reuses the keyword marker's metadata unchanged and only renames the row type.
    CollectionRow row = keywordMarker(keywords, asSet);
    row.type = "FFAnchoredAnalysisKeywordMarker";
    return row;
}

CollectionRow CollectionRow::timeMarker(const PlistValue& displayName) {
    return withMetadata("FFAnchoredTimeMarker", PlistValue::dict({{"displayName", displayName}}));
}

// Entries go in the order displayName, modDate, metadata, roleSetData. The nested "metadata"
// dictionary is always written, even when it is empty, while the other keys appear only when set.
CollectionRow CollectionRow::anchoredSequence(const Sequence& fields) {
    Entries metadata;
    put(metadata, "FFShareTagsKey", fields.shareTags);
    Entries root;
    put(root, "displayName", fields.displayName);
    put(root, "modDate", fields.modDate);
    root.emplace_back("metadata", PlistValue::dict(std::move(metadata)));
    putRoles(root, fields.roles, PlistFormat::Binary);
    return withMetadata("FFAnchoredSequence", PlistValue::dict(std::move(root)), fields.identifier);
}

// As with sequences, the "metadata" dictionary is always present and may be empty; "notes" and
// "reel" land inside it rather than at the root.
CollectionRow CollectionRow::anchoredCollection(const Collection& fields) {
    Entries metadata;
    put(metadata, "com.apple.proapps.studio.notes", fields.notes);
    put(metadata, "reel", fields.reel);
    Entries root;
    put(root, "displayName", fields.displayName);
    root.emplace_back("metadata", PlistValue::dict(std::move(metadata)));
    putRoles(root, fields.roles, PlistFormat::Binary);
    return withMetadata("FFAnchoredCollection", PlistValue::dict(std::move(root)), fields.identifier);
}

// Only "videoCodecName" sits at the root; all camera fields go into the always-present "metadata"
// dictionary.
CollectionRow CollectionRow::mediaRep(const MediaRep& fields) {
    Entries metadata;
    put(metadata, "com.apple.proapps.cameraName", fields.cameraName);
    put(metadata, "kMDItemAcquisitionMake", fields.make);
    put(metadata, "kMDItemAcquisitionModel", fields.model);
    put(metadata, "kMDItemLensModel", fields.lens);
    put(metadata, "com.apple.proapps.reel", fields.reel);
    Entries root;
    put(root, "videoCodecName", fields.videoCodecName);
    root.emplace_back("metadata", PlistValue::dict(std::move(metadata)));
    return withMetadata("FFMediaRep", PlistValue::dict(std::move(root)), fields.identifier);
}

// The vector converts to a present optional, so even an empty role list writes a "roleSetData"
// entry holding an archive of an empty array.
CollectionRow CollectionRow::eventProject(const std::vector<Role>& roles) {
    Entries root;
    putRoles(root, roles, PlistFormat::Binary);
    return withMetadata("FFMediaEventProject", PlistValue::dict(std::move(root)));
}

// Timeline settings sit at the root, while contentCreated goes into "metadata" as a date. Each
// absent field is simply omitted.
CollectionRow CollectionRow::sequenceInfo(const SequenceInfo& fields) {
    Entries metadata;
    put(metadata, "metadataContentCreated", fields.contentCreated);
    Entries root;
    put(root, "mediaRange", fields.mediaRange);
    put(root, "timecodeFrameDuration", fields.timecodeFrameDuration);
    put(root, "videoFormatKey", fields.videoFormatKey);
    put(root, "hasAudio", fields.hasAudio);
    put(root, "audioSampleRate", fields.audioSampleRate);
    root.emplace_back("metadata", PlistValue::dict(std::move(metadata)));
    return withMetadata("FFSequenceInfo", PlistValue::dict(std::move(root)), fields.identifier);
}

// Produces a plain array of FFRole objects, which the archiver writes as an NSArray.
PlistValue CollectionRow::roleArchiveRoot(const std::vector<Role>& roles) {
    std::vector<PlistValue> objects;
    for (const Role& role : roles)
        objects.push_back(roleObject(role));
    return PlistValue::array(std::move(objects));
}

// Stores the array's reference in "$top" under topKey ("mainRoles" by default) rather than "root",
// so a reader must ask for that same key to find the roles.
QByteArray CollectionRow::roleSetData(const std::vector<Role>& roles, PlistFormat format,
                                      const QString& topKey) {
    return KeyedArchiveWriter::archive(roleArchiveRoot(roles), format, topKey);
}

} // namespace pellimor::fixtures
