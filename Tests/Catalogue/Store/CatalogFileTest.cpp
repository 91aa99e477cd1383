/*
 * Checks that CatalogFile encodes and decodes a catalogue the same way whether it works in pieces
 * (a small second argument such as 0 or 1) or in one (kOnePiece). The checks cover the bytes
 * produced, the records read back, the error text for damaged or unencodable input, and the
 * sharing of equal texts and lists between records. The helpers build libraries whose strings are
 * full of JSON punctuation, so a piecewise reader that splits records naively would produce a
 * different result from the whole reader.
 */
#include "Catalogue/Store/CatalogFile.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// Milliseconds are set so that a date form that dropped them would fail the equality checks.
const QDateTime kScanned(QDate(2025, 3, 1), QTime(9, 30, 0, 250), Qt::UTC);

// Names full of what a cut between records could trip over: brackets, braces, commas, quotes
// and backslashes inside strings (one that ends a string too), and letters beyond ASCII.
LibraryInfo library(int i) {
    LibraryInfo l;
    // The number appears inside brackets and quotes, so each path is distinct and JSON-escaped in
    // several places.
    l.path = QStringLiteral("/Volumes/Drive %1/Jobs/{Client}, [%1] \"cut\" \\ é.fcpbundle").arg(i);
    l.name = QStringLiteral("Client {%1}] \\\" ,[").arg(i);
    l.volumeName = QStringLiteral("Drive %1").arg(i % 3);
    // Only odd libraries get a UUID, so records with and without the optional field alternate,
    // e.g. library(1) has one and library(2) does not.
    if (i % 2)
        l.volumeUUID = QStringLiteral("6F1C0A2E-1111-2222-3333-%1").arg(i, 12, 10, QLatin1Char('0'));
    l.scannedAt = kScanned.addSecs(i);
    l.signature = QStringLiteral("1.5|@size|%1").arg(i);
    // A large value that differs per library, so a size stored with too little integer precision
    // would not compare equal.
    l.extraSize = 9007199254740993 + i;
    // i % 4 gives zero to three events per library, e.g. library(78) has two, so events[1] exists
    // there.
    for (int e = 0; e < i % 4; ++e) {
        EventInfo event;
        event.name = QStringLiteral("Day %1 } ] { \\").arg(e);
        event.originalSize = 123456789012 + e;
        event.extensions = {{QStringLiteral("mov"), e + 1}};
        ProjectInfo project;
        project.name = QStringLiteral("Cut \"%1\"").arg(e);
        project.duration = 12.5 + e;
        event.projects = {project};
        l.events.append(event);
    }
    return l;
}

// Every library gets the same single root and one drive role, so only the library count varies
// between calls.
CatalogFile::Contents contents(int libraries) {
    CatalogFile::Contents c;
    for (int i = 0; i < libraries; ++i)
        c.libraries.append(library(i));
    ScanRoot root;
    root.path = QStringLiteral("/Volumes/Drive 1/Jobs");
    c.roots = {root};
    c.driveRoles = QMap<QString, QString>{{QStringLiteral("6F1C"), QStringLiteral("backup")}};
    // With fewer than two libraries, value() returns a default-constructed LibraryInfo instead of
    // failing, so the favourite then keys on that default path.
    c.favorites = QMap<QString, QDateTime>{{c.libraries.value(1).path, kScanned}};
    return c;
}

QByteArray wholeBytes(const CatalogFile::Contents& c) {
    // The whole encoding serves as the reference that the piecewise runs must match byte for byte.
    const Result<QByteArray> bytes = CatalogFile::encode(c, CatalogFile::kOnePiece);
    EXPECT_TRUE(bytes.ok()) << bytes.error().toStdString();
    return bytes.ok() ? bytes.value() : QByteArray();
}

// The same answer in pieces as in one: both the contents, or both the same reason.
void expectSameDecoding(const QByteArray& bytes, const char* what) {
    SCOPED_TRACE(what);
    // Both readers run on the same bytes; only the second argument differs.
    const Result<CatalogFile::Contents> pieces = CatalogFile::decode(bytes, 0);
    const Result<CatalogFile::Contents> whole = CatalogFile::decode(bytes, CatalogFile::kOnePiece);
    // The message shows whichever side failed, so a mismatch explains itself.
    ASSERT_EQ(pieces.ok(), whole.ok()) << (pieces.ok() ? whole.error() : pieces.error()).toStdString();
    if (whole.ok())
        EXPECT_TRUE(pieces.value() == whole.value());
    else
        EXPECT_EQ(pieces.error(), whole.error());
}

} // namespace

TEST(CatalogFile, PiecesGiveTheBytesAndRecordsOfTheWhole) {
    // Counts range from none to many, with three adjacent sizes in between, so record counts both
    // inside and across any piece size are covered.
    for (const int count : {0, 1, 31, 32, 33, 200}) {
        SCOPED_TRACE(count);
        CatalogFile::Contents c = contents(count);
        const QByteArray whole = wholeBytes(c);
        const Result<QByteArray> pieces = CatalogFile::encode(c, 1);
        ASSERT_TRUE(pieces.ok()) << pieces.error().toStdString();
        EXPECT_EQ(pieces.value(), whole);

        // Decoding in pieces must give back exactly the contents that were encoded.
        const Result<CatalogFile::Contents> decoded = CatalogFile::decode(whole, 0);
        ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
        EXPECT_TRUE(decoded.value() == c);
    }
    // Favourites are left out when there are none, drive roles when absent.
    CatalogFile::Contents bare = contents(40);
    bare.favorites = QMap<QString, QDateTime>();
    // Resetting the optional drops the key altogether, unlike an empty favourites map, which also
    // disappears.
    bare.driveRoles.reset();
    const QByteArray whole = wholeBytes(bare);
    EXPECT_FALSE(whole.contains("\"favorites\""));
    EXPECT_FALSE(whole.contains("\"driveRoles\""));
    ASSERT_TRUE(CatalogFile::encode(bare, 1).ok());
    EXPECT_EQ(CatalogFile::encode(bare, 1).value(), whole);
}

TEST(CatalogFile, ARecordWithoutAJsonFormFailsTheSameInPieces) {
    CatalogFile::Contents c = contents(120);
    // Library 78 has two events (78 % 4), and a NaN duration has no JSON form, so encoding must
    // fail on that record.
    c.libraries[78].events[1].projects[0].duration = std::nan("");
    const Result<QByteArray> whole = CatalogFile::encode(c, CatalogFile::kOnePiece);
    const Result<QByteArray> pieces = CatalogFile::encode(c, 1);
    ASSERT_FALSE(whole.ok());
    ASSERT_FALSE(pieces.ok());
    EXPECT_EQ(pieces.error(), whole.error());
    // The error names the record's index, and the pieces run must reproduce that same index.
    EXPECT_TRUE(whole.error().contains(QStringLiteral("libraries[78]"))) << whole.error().toStdString();
}

TEST(CatalogFile, DamagedFilesReadTheSameInPiecesAsWhole) {
    const QByteArray good = wholeBytes(contents(100));
    // This finds the first library record starting at or after the midpoint, so the damage lands
    // inside the array and away from its edges.
    const qsizetype middle = good.indexOf("{\"path\":", good.size() / 2);
    ASSERT_GT(middle, 0);
    struct Case {
        const char* what;
        std::function<QByteArray()> bytes;
    };
    const QList<Case> cases = {
        {"good", [&] { return good; }},
        {"cut short in a record", [&] { return good.left(middle + 40); }},
        {"cut short after the array", [&] { return good.left(good.indexOf("],\"roots\"") + 1); }},
        {"a number among the records", [&] { return QByteArray(good).insert(middle, "7,"); }},
        {"blanks between records", [&] { return QByteArray(good).insert(middle, " \n\t"); }},
        {"a key twice in a record", [&] { return QByteArray(good).insert(middle + 1, "\"name\":\"x\","); }},
        {"a second libraries key",
         [&] { return QByteArray(good).insert(good.size() - 1, ",\"libraries\":[]"); }},
        {"a key twice after the array",
         [&] { return QByteArray(good).insert(good.size() - 1, ",\"roots\":[]"); }},
        {"no roots",
         [&] {
             QByteArray b = good;
             return b.replace("\"roots\":", "\"rooted\":");
         }},
        {"a record without its path",
         [&] {
             QByteArray b = good;
             // middle + 2 is the "p" of "path"; the four letters become "hat", leaving a record
             // with an unknown key and no path.
             return b.replace(middle + 2, 4, "hat");
         }},
        {"text that is not UTF-8", [&] { return QByteArray(good).insert(middle + 10, "\xC3("); }},
        {"garbage after the end", [&] { return good + "x"; }},
        {"blanks after the end", [&] { return good + "\n "; }},
        {"no libraries key first", [&] { return QByteArray("{\"roots\":[],\"libraries\":[]}"); }},
        {"an unclosed string", [&] { return good.left(middle + 12); }},
        {"empty", [] { return QByteArray(); }},
    };
    for (const Case& c : cases)
        expectSameDecoding(c.bytes(), c.what);
}

// The records of one file hold each text, list and counted list they repeat once: a catalogue
// repeats a few thousand texts millions of times. Read whole and in pieces alike.
TEST(CatalogFile, EqualTextsAndListsOfOneFileShareOneBuffer) {
    CatalogFile::Contents c;
    for (int i = 0; i < 2; ++i) {
        // Libraries 1 and 13 each have one event (1 % 4 and 13 % 4) and volume "Drive 1" (1 % 3
        // and 13 % 3), and both are odd, so both have a UUID; their event names and extensions are
        // equal too.
        LibraryInfo l = library(i == 0 ? 1 : 13); // one event each, both on "Drive 1"
        l.events[0].keywords = QMap<QString, qint64>{{QStringLiteral("Interview"), 2}};
        l.events[0].roles = QList<QString>{QStringLiteral("Dialogue"), QStringLiteral("Music")};
        l.events[0].cameraInfo = QList<QString>{QStringLiteral("Sony FX6"), QStringLiteral("Take %1").arg(i)};
        c.libraries.append(l);
    }
    const QByteArray bytes = wholeBytes(c);
    for (const qsizetype spreadFrom : {CatalogFile::kOnePiece, qsizetype(0)}) {
        SCOPED_TRACE(spreadFrom);
        const Result<CatalogFile::Contents> read = CatalogFile::decode(bytes, spreadFrom);
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        ASSERT_EQ(read->libraries, c.libraries);
        const LibraryInfo& a = read->libraries.at(0);
        const LibraryInfo& b = read->libraries.at(1);
        // Equal constData pointers show that the two strings point at one buffer, which equal
        // contents alone would not show.
        EXPECT_EQ(a.volumeName.constData(), b.volumeName.constData());
        EXPECT_EQ(a.events[0].name.constData(), b.events[0].name.constData());
        EXPECT_TRUE(a.events[0].keywords->isSharedWith(*b.events[0].keywords));
        EXPECT_TRUE(a.events[0].roles->isSharedWith(*b.events[0].roles));
        EXPECT_TRUE(a.events[0].extensions.isSharedWith(b.events[0].extensions));
        // Lists that differ share only the texts they have in common.
        EXPECT_FALSE(a.events[0].cameraInfo->isSharedWith(*b.events[0].cameraInfo));
        EXPECT_EQ(a.events[0].cameraInfo->at(0).constData(), b.events[0].cameraInfo->at(0).constData());
        // Paths embed the library number and so differ, which shows sharing only happens for equal
        // text.
        EXPECT_NE(a.path.constData(), b.path.constData());
    }
}
