/*
 * Exercises PropertyList's static readers on one list read from XML and from binary, its
 * conversion of seconds since 2001 into dates, and its move operations. The readers take a plist_t
 * node and answer with an empty optional, nullptr or an empty list when the node is absent or of
 * another type, as several cases check.
 */
#include "KeyedArchive/PropertyList.h"

#include "Tests/Fixtures/ArchiveText.h"

#include <gtest/gtest.h>

namespace pellimor::test {
namespace {

// libplist 2.2 hands integers over as unsigned and leaves XML UIDs as dictionaries; the
// readers must hide both, in either form.
TEST(PropertyListTest, ReadsValuesTheSameInBothForms) {
    // One dictionary covers each value type plus the edges: both ends of the 64-bit range, a date
    // far outside the calendar, and two CF$UID dictionaries that must not count as references, one
    // with an extra key and one holding a string.
    const QByteArray xml = plistText("<dict>"
                                     "<key>negative</key><integer>-5</integer>"
                                     "<key>lowest</key><integer>-9223372036854775808</integer>"
                                     "<key>large</key><integer>9223372036854775807</integer>"
                                     "<key>ratio</key><real>0.5</real>"
                                     "<key>flag</key><true/>"
                                     "<key>text</key><string>Grüße</string>"
                                     "<key>bytes</key><data>AAEC</data>"
                                     "<key>when</key><date>2001-01-02T00:00:00Z</date>"
                                     "<key>far</key><date>99999999-01-01T00:00:00Z</date>"
                                     "<key>ref</key>" +
                                     uid(7) +
                                     "<key>notRef</key><dict><key>CF$UID</key><integer>1</integer>"
                                     "<key>other</key><integer>2</integer></dict>"
                                     "<key>textRef</key><dict><key>CF$UID</key><string>1</string></dict>"
                                     "<key>list</key><array><integer>1</integer><string>a</string></array>"
                                     "</dict>");
    // inForm supplies the XML in the requested form, so each expectation below must hold for both.
    for (Form form : {Form::Xml, Form::Binary}) {
        SCOPED_TRACE(formName(form));
        const std::optional<PropertyList> list = PropertyList::parse(inForm(xml, form));
        ASSERT_TRUE(list.has_value());
        const plist_t root = list->root();
        EXPECT_EQ(PropertyList::integer(PropertyList::item(root, "negative")), -5);
        EXPECT_EQ(PropertyList::integer(PropertyList::item(root, "lowest")),
                  std::numeric_limits<qint64>::min());
        EXPECT_EQ(PropertyList::integer(PropertyList::item(root, "large")),
                  std::numeric_limits<qint64>::max());
        EXPECT_EQ(PropertyList::number(PropertyList::item(root, "negative")), -5.0);
        EXPECT_EQ(PropertyList::number(PropertyList::item(root, "ratio")), 0.5);
        // integer refuses a real outright rather than truncating 0.5 to 0.
        EXPECT_EQ(PropertyList::integer(PropertyList::item(root, "ratio")), std::nullopt);
        EXPECT_EQ(PropertyList::boolean(PropertyList::item(root, "flag")), true);
        EXPECT_EQ(PropertyList::text(PropertyList::item(root, "text")), QString("Grüße"));
        EXPECT_EQ(PropertyList::data(PropertyList::item(root, "bytes")), QByteArray("\x00\x01\x02", 3));
        EXPECT_EQ(PropertyList::date(PropertyList::item(root, "when")),
                  QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC));
        // A year of 99999999 is beyond what date returns, so the value reads as absent, and
        // describe shows it as null.
        EXPECT_EQ(PropertyList::date(PropertyList::item(root, "far")), std::nullopt);
        EXPECT_EQ(PropertyList::uid(PropertyList::item(root, "ref")), 7u);
        // A reference is read from a dictionary holding just an integer CF$UID; an extra key, a
        // string value or a plain integer gives none.
        EXPECT_EQ(PropertyList::uid(PropertyList::item(root, "notRef")), std::nullopt);
        EXPECT_EQ(PropertyList::uid(PropertyList::item(root, "textRef")), std::nullopt);
        EXPECT_EQ(PropertyList::uid(PropertyList::item(root, "negative")), std::nullopt);
        EXPECT_EQ(PropertyList::elements(PropertyList::item(root, "list")).size(), 2);
        EXPECT_TRUE(PropertyList::elements(PropertyList::item(root, "text")).isEmpty());
        EXPECT_EQ(PropertyList::item(root, "absent"), nullptr);
        EXPECT_EQ(PropertyList::item(PropertyList::item(root, "text"), "x"), nullptr);

        // Keys come out in alphabetical order, reals carry an r suffix, and the binary UID is
        // shown as the same CF$UID dictionary as in XML, so one expected string fits both forms.
        EXPECT_EQ(
            describe(list->value()),
            R"({bytes: bytes(3), far: null, flag: true, large: 9223372036854775807, list: [1, "a"], )"
            R"(lowest: -9223372036854775808, negative: -5, notRef: {CF$UID: 1, other: 2}, ratio: 0.5r, )"
            R"(ref: {CF$UID: 7}, text: "Grüße", textRef: {CF$UID: "1"}, when: date(2001-01-02T00:00:00.000Z)})");
    }
}

TEST(PropertyListTest, DatesSince2001StayWithinTheCalendar) {
    const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(PropertyList::dateSince2001(0), epoch);
    // -978307200 seconds back from 2001 lands on the start of 1970, which shows negative offsets
    // are accepted.
    EXPECT_EQ(PropertyList::dateSince2001(-978307200), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    // 0.0015 s is 1.5 ms and comes out as 2 ms, so fractions are rounded rather than cut off.
    EXPECT_EQ(PropertyList::dateSince2001(0.0015), epoch.addMSecs(2));
    // 1e15 s, about 31.7 million years ahead, is still a date, while the larger magnitudes,
    // infinity and NaN give none.
    EXPECT_TRUE(PropertyList::dateSince2001(1e15).has_value());
    for (double unusable : {1e300, -1e16, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(PropertyList::dateSince2001(unusable), std::nullopt) << unusable;
}

TEST(PropertyListTest, MovingKeepsTheTree) {
    std::optional<PropertyList> first = PropertyList::parse(plistText("<string>kept</string>"));
    ASSERT_TRUE(first.has_value());
    const plist_t node = first->root();
    // Moving hands over the same tree pointer and leaves the source with a null root;
    // move-assigning from a fresh parse then replaces the tree.
    PropertyList moved = std::move(*first);
    EXPECT_EQ(moved.root(), node);
    EXPECT_EQ(first->root(), nullptr);
    EXPECT_EQ(PropertyList::text(moved.root()), QString("kept"));
    moved = std::move(*PropertyList::parse(plistText("<integer>3</integer>")));
    EXPECT_EQ(PropertyList::integer(moved.root()), 3);
}

} // namespace
} // namespace pellimor::test
