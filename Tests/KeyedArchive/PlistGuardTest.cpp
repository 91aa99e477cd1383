/*
 * Checks that PlistGuard::acceptable screens property lists, XML and binary, before
 * PropertyList::parse sees them. Small builders assemble nested, shared or damaged inputs from the
 * fixture helpers. A table of named cases pairs each input with the verdict the guard must give,
 * and each verdict is cross-checked against parse, so the guard and the parser must agree on every
 * row. A last test feeds the guard an archive as a writer produces it, in both forms.
 */
#include "KeyedArchive/PlistGuard.h"

#include "KeyedArchive/PropertyList.h"
#include "Tests/Fixtures/ArchiveText.h"

#include <gtest/gtest.h>

namespace pellimor::test {
namespace {

// Wraps inside in levels copies of open and close, so nestedBody(2, "x") gives
// <array><array>x</array></array>. Open and close are repeated exactly as given, which lets a test
// slip a comment, a key or character data into each level's opening.
QString nestedBody(int levels, const QString& inside = {}, const QString& open = "<array>",
                   const QString& close = "</array>") {
    QString body;
    for (int i = 0; i < levels; ++i)
        body += open;
    body += inside;
    for (int i = 0; i < levels; ++i)
        body += close;
    return body;
}

// Gives the same body, wrapped by the plistText fixture into a whole XML list.
QByteArray nestedXml(int levels, const QString& inside = {}, const QString& open = "<array>",
                     const QString& close = "</array>") {
    return plistText(nestedBody(levels, inside, open, close));
}

// `levels` arrays, each holding the next, the innermost holding an integer.
QByteArray nestedBinary(int levels) {
    // Object i is an array whose only reference is i + 1, so the chain ends at the integer
    // appended last, at index levels.
    std::vector<QByteArray> objects;
    for (int i = 0; i < levels; ++i)
        objects.push_back(rawArray({quint16(i + 1)}));
    objects.push_back(rawInt(1));
    return rawBinary(objects);
}

// `levels` arrays, each referring twice to the next: 2^levels paths to the integer at the end.
QByteArray sharedBinary(int levels) {
    std::vector<QByteArray> objects;
    // Both references point at the next object, so only levels + 1 objects are stored, yet a walk
    // that follows every path reaches the leaf 2^levels times: 4096 for 12 levels, over a billion
    // for 30.
    for (int i = 0; i < levels; ++i)
        objects.push_back(rawArray({quint16(i + 1), quint16(i + 1)}));
    objects.push_back(rawInt(1));
    return rawBinary(objects);
}

// A short text of UTF-16 units, as a binary list stores any text that is not ASCII.
QByteArray rawUtf16(const std::vector<quint16>& units) {
    // The first byte ORs 0x60 with the unit count, so the count must stay below 16 to keep to the
    // low four bits; each unit then follows, high byte first.
    QByteArray encoded(1, char(0x60 | char(units.size())));
    for (quint16 unit : units) {
        encoded += char(unit >> 8);
        encoded += char(unit & 0xFF);
    }
    return encoded;
}

// A list holding one text value, and a dictionary with one text key.
QByteArray binaryWithText(const QByteArray& text) {
    // Object 0 is an array whose one reference is object 1, the text under test.
    return rawBinary({rawArray({1}), text});
}
QByteArray binaryWithKey(const QByteArray& key) {
    // Object 0 is a dictionary whose key is object 1 and whose value is object 2, an integer.
    return rawBinary({rawDict({1}, {2}), key, rawInt(2)});
}

// One row of the table: a label for SCOPED_TRACE, the input, and whether the guard must let it
// through.
struct GuardCase {
    const char* name;
    QByteArray data;
    bool accepted;
};

// Everything the guard lets through must parse; everything it refuses would have been trouble
// (deep recursion, exponential copies, reads outside the data) or is no property list.
TEST(PlistGuardTest, AcceptsSoundListsAndRefusesDangerousOnes) {
    // The trailer's last 32 bytes: 6 unused, offset width, reference width, then the object
    // count, the top object and the table's offset, 8 bytes each.
    QByteArray bigTrailer = nestedBinary(2);
    // The last 24 bytes are the three 8-byte fields, so size - 24 is the first, highest byte of
    // the object count; 0x7F there makes the count far larger than the data could hold.
    bigTrailer[bigTrailer.size() - 24] = char(0x7F); // an object count beyond all reason
    QByteArray refWidthZero = nestedBinary(2);
    // Just before those 24 bytes, size - 25 holds the reference width; zero leaves every reference
    // with no bytes to read.
    refWidthZero[refWidthZero.size() - 25] = 0;

    // Pairs around the limit pin its exact edge: maxNesting passes and one more fails. The comment
    // and character-data rows put a false closing tag inside each level's opening, which a plain
    // tag count would take as closing that level. The stray-closing row checks that the depth
    // cannot drop below zero to make room for extra nesting.
    const GuardCase cases[] = {
        {"XML nested 32 deep", nestedXml(PlistGuard::maxNesting), true},
        {"XML nested 33 deep", nestedXml(PlistGuard::maxNesting + 1), false},
        {"XML dictionaries count as well",
         nestedXml(PlistGuard::maxNesting + 1, {}, "<dict><key>k</key>", "</dict>"), false},
        {"XML empty arrays do not nest", nestedXml(PlistGuard::maxNesting, "<array/><array /><dict/>"), true},
        {"XML many arrays side by side",
         plistText("<array>" + QString("<array><integer>1</integer></array>").repeated(2000) + "</array>"),
         true},
        {"XML closing tags inside comments do not count",
         nestedXml(PlistGuard::maxNesting + 1, {}, "<array><!-- </array> -->"), false},
        {"XML closing tags inside character data do not count",
         nestedXml(PlistGuard::maxNesting + 1, {}, "<array><string><![CDATA[</array>]]></string>"), false},
        {"XML stray closing tags buy no depth",
         plistText(QString("</array>").repeated(10) + nestedBody(PlistGuard::maxNesting + 1)), false},
        {"XML internal DTD subset", plistText("<!DOCTYPE plist [ <!ENTITY a \"b\"> ]><string>x</string>"),
         false},
        {"binary nested 32 deep", nestedBinary(PlistGuard::maxNesting), true},
        {"binary nested 33 deep", nestedBinary(PlistGuard::maxNesting + 1), false},
        {"binary shared objects within the cost", sharedBinary(12), true},
        {"binary shared objects beyond the cost", sharedBinary(30), false},
        {"binary cycle", rawBinary({rawArray({1}), rawArray({0})}), false},
        {"binary reference out of range", rawBinary({rawArray({5})}), false},
        {"binary text key", rawBinary({rawDict({1}, {2}), rawText("k"), rawInt(2)}), true},
        {"binary integer key", rawBinary({rawDict({1}, {1}), rawInt(2)}), false},
        {"binary key with a NUL inside",
         rawBinary({rawDict({1}, {2}), rawText(QByteArray("a\0b", 3)), rawInt(2)}), false},
        {"binary UTF-16 key with a NUL inside",
         rawBinary({rawDict({1}, {2}), QByteArray("\x62\x00\x61\x00\x00", 5), rawInt(2)}), false},
        {"binary text value with a NUL inside", rawBinary({rawArray({1}), rawText(QByteArray("a\0b", 3))}),
         true},
        {"XML NUL byte", plistText("<dict><key>a") + QByteArray(1, '\0') + "b</key><true/></dict>", false},
        {"XML key with a reference to NUL", plistText("<dict><key>a&#0;b</key><true/></dict>"), false},
        {"XML key with a hexadecimal reference to NUL", plistText("<dict><key>a&#x00;b</key><true/></dict>"),
         false},
        {"XML reference beyond Unicode", plistText("<string>&#x110000;</string>"), false},
        {"XML ordinary references", plistText("<dict><key>a&#65;&#x42;&amp;</key><true/></dict>"), true},
        // Damaged text: one flipped bit must not read as a text that was never written.
        {"binary ASCII text", binaryWithText(rawText("FxPlug:0A1B")), true},
        {"binary text whose bytes are UTF-8", binaryWithText(rawText("caf\xc3\xa9")), true},
        {"binary text with a flipped high bit",
         binaryWithText(rawText("FxPlug:0\xc1"
                                "1B")),
         false},
        {"binary text with a stray continuation byte", binaryWithText(rawText("a\x80z")), false},
        {"binary text cut inside a character", binaryWithText(rawText("caf\xc3")), false},
        {"binary text with an overlong slash", binaryWithText(rawText("a\xc0\xafz")), false},
        {"binary text with an encoded surrogate", binaryWithText(rawText("a\xed\xa0\x80z")), false},
        {"binary text beyond Unicode", binaryWithText(rawText("a\xf4\x90\x80\x80")), false},
        {"binary key with a flipped high bit", binaryWithKey(rawText("hostn\xe1me")), false},
        {"binary UTF-16 text", binaryWithText(rawUtf16({0x63, 0xE9, 0xD83C, 0xDFAC})), true},
        {"binary UTF-16 text with a lone high surrogate", binaryWithText(rawUtf16({0x63, 0xD83C, 0x63})),
         false},
        {"binary UTF-16 text ending in a high surrogate", binaryWithText(rawUtf16({0x63, 0xD83C})), false},
        {"binary UTF-16 text with a lone low surrogate", binaryWithText(rawUtf16({0xDFAC, 0x63})), false},
        {"binary UTF-16 key with a lone surrogate", binaryWithKey(rawUtf16({0x6B, 0xDC00})), false},
        {"binary data is not text", binaryWithText(QByteArray(1, char(0x43)) + "\xff\xfe\x80"), true},
        {"XML text whose bytes are UTF-8", plistText("<string>caf\u00e9 \U0001F3AC</string>"), true},
        {"XML text with a stray byte", plistText("<string>studio</string>").replace("dio", "di\xff"), false},
        {"XML comment with a stray byte", plistText("<!-- \u00e9 --><true/>").replace("\xc3\xa9", "\xe9"),
         false},
        {"XML reference to a surrogate", plistText("<string>a&#xD83C;b</string>"), false},
        {"XML reference to a character beyond the basic plane", plistText("<string>&#x1F3AC;</string>"),
         true},
        {"binary set", rawBinary({QByteArray(1, char(0xC0))}), false},
        {"binary null marker", rawBinary({QByteArray(1, char(0x00))}), false},
        {"binary text longer than the data", rawBinary({QByteArray(1, char(0x5E)) + "abc"}), false},
        {"binary object count beyond the data", bigTrailer, false},
        {"binary reference width 0", refWidthZero, false},
        {"binary top object beyond the table", rawBinary({rawInt(1)}, 3), false},
        {"too large", QByteArray(PlistGuard::maxInputBytes + 1, ' '), false},
        {"empty", QByteArray(), false},
    };
    // Refused inputs must also fail to parse and accepted ones must parse, so a guard that is too
    // strict and one that is too lax both fail here.
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlistGuard::acceptable(c.data), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(PropertyList::parse(c.data).has_value());
        } else {
            EXPECT_FALSE(PropertyList::parse(c.data).has_value());
        }
    }
}

// The fixtures build a keyed archive as XML; toBinary converts the same archive, so one structure
// is checked in both forms.
TEST(PlistGuardTest, ListsFromLibplistPass) {
    // What a writer produces must never be refused: a keyed archive in both forms.
    const QByteArray xml =
        archive({dictObject({2}, {3}, 4), str("name"), str("Interview"), classDef("NSDictionary")});
    EXPECT_TRUE(PlistGuard::acceptable(xml));
    EXPECT_TRUE(PlistGuard::acceptable(toBinary(xml)));
}

} // namespace
} // namespace pellimor::test
