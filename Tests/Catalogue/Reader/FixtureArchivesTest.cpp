/*
 * Builds keyed archives with the fixture writer in binary and XML form, then reads them through
 * both the placeholder unarchiver and the plist decoder. A role set is archived first, and its
 * bytes go inside a clip dictionary, so the second archive carries the first one as raw data.
 * describe() renders each result as text: the decoder flattens custom objects into maps of their
 * fields, while the unarchiver turns them into Obj placeholders and keeps nested data as bytes.
 */
#include "Catalogue/Reader/PlaceholderUnarchiver.h"
#include "KeyedArchive/KeyedArchivePlist.h"
#include "Tests/Catalogue/Reader/PlaceholderText.h"
#include "Tests/Fixtures/KeyedArchiveWriter.h"

#include <gtest/gtest.h>

namespace pellimor::test {
namespace {

using fixtures::PlistFormat;
using fixtures::PlistValue;
namespace KeyedArchiveWriter = fixtures::KeyedArchiveWriter;

// The fixture builder writes the metadata blobs of every synthetic library; both roads must
// read them as the hand-written archives of the other tests.
TEST(FixtureArchivesTest, ArchivesOfTheFixtureBuilderReadOnBothRoads) {
    // One role has a single sub-role; the other has an empty set, which must read back as []
    // rather than "-".
    const PlistValue roles = PlistValue::array({
        PlistValue::object("FFRole",
                           {{"name", "Dialogue"},
                            {"subRoles", PlistValue::array({PlistValue::object(
                                             "FFSubRole", {{"name", "Dialogue-1"}, {"index", 1}})})}}),
        PlistValue::object("FFRole", {{"name", "Music"}, {"subRoles", PlistValue::set({})}}),
    });
    for (PlistFormat format : {PlistFormat::Binary, PlistFormat::Xml}) {
        SCOPED_TRACE(format == PlistFormat::Binary ? "binary" : "XML");
        const QByteArray roleSet = KeyedArchiveWriter::archive(roles, format);
        const std::optional<QVariant> unarchivedRoles = PlaceholderUnarchiver::unarchive(roleSet);
        ASSERT_TRUE(unarchivedRoles.has_value());
        // The sub-role has no subRoles key, so its second slot shows "-".
        EXPECT_EQ(describe(*unarchivedRoles),
                  R"([Obj("Dialogue", [Obj("Dialogue-1", -)]), Obj("Music", [])])");

        // Text, nested metadata, a date, a URL, a number, nested archive bytes and a custom
        // object, all under a mutable dictionary class.
        const PlistValue clip =
            PlistValue::dict(
                {
                    {"displayName", "Interview"},
                    {"metadata",
                     PlistValue::dict({{"reel", "A001"}, {"com.apple.proapps.studio.notes", "Retake"}})},
                    {"start", PlistValue::date(60.0)},
                    {"link", PlistValue::url("file:///Volumes/Media/a.mov")},
                    {"count", 3},
                    {"roleSetData", roleSet},
                    {"effect",
                     PlistValue::object("FFEffect", {{"effectID", PlistValue::mutableText("com.x.blur")}})},
                })
                .withClass("NSMutableDictionary");
        const QByteArray blob = KeyedArchiveWriter::archive(clip, format);

        const std::optional<QVariantMap> decoded = KeyedArchivePlist::decode(blob);
        ASSERT_TRUE(decoded.has_value());
        // Decoder output has sorted keys, shows the embedded archive only as <data>, flattens the
        // effect object to its field, and places date 60.0 one minute after 2001-01-01.
        EXPECT_EQ(describe(*decoded),
                  R"({count: 3, displayName: "Interview", effect: {effectID: "com.x.blur"}, )"
                  R"(link: "file:///Volumes/Media/a.mov", )"
                  R"(metadata: {com.apple.proapps.studio.notes: "Retake", reel: "A001"}, )"
                  R"(roleSetData: "<data>", start: date(2001-01-01T00:01:00.000Z)})");

        const std::optional<QVariant> unarchived = PlaceholderUnarchiver::unarchive(blob);
        ASSERT_TRUE(unarchived.has_value());
        // The unarchiver shows the effect as an Obj with neither name nor sub-roles, and the role
        // data as bytes of the archived length.
        EXPECT_EQ(describe(*unarchived),
                  QStringLiteral(R"({count: 3, displayName: "Interview", effect: Obj(-, -), )"
                                 R"(link: "file:///Volumes/Media/a.mov", )"
                                 R"(metadata: {com.apple.proapps.studio.notes: "Retake", reel: "A001"}, )"
                                 R"(roleSetData: bytes(%1), start: date(2001-01-01T00:01:00.000Z)})")
                      .arg(roleSet.size()));
        // The nested archive's bytes come through unchanged, so they can be unarchived again
        // later.
        EXPECT_EQ(unarchived->toMap().value("roleSetData").toByteArray(), roleSet);
    }
}

} // namespace
} // namespace pellimor::test
