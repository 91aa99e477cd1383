// Putting found files back from the missing-files sheet, decided without a window: which rows a
// repair takes, the question before it, the repair step's texts and buttons, the note after it,
// and the libraries read again.

#include "MissingFiles/MissingSheetRepair.h"

#include "MissingFiles/MissingFiles.h"
#include "MissingFiles/MissingSheet.h"
#include "Support/Numbers.h"
#include "Support/PathText.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Harness/QtPrinters.h"
#include "Tests/Harness/TestEnv.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pellimor;
using test::TestEnv;
namespace FixtureFiles = pellimor::fixtures::FixtureFiles;
using MissingFiles::RepairMode;
using MissingFiles::RepairResult;

namespace {

// Builds a broken link in the given library on the drive "Studio", in event "Day 1", whose name is
// the target's last path component; for example, target "/Volumes/Old/b.mov" gives the name
// "b.mov".
MissingFile link(const QString& library, const QString& target) {
    return MissingFile{library,
                       QStringLiteral("/Volumes/Studio/") + library + QStringLiteral(".fcpbundle"),
                       QStringLiteral("Studio"),
                       QStringLiteral("Day 1"),
                       PathText::lastComponent(target),
                       target};
}

// The middle of the expected copy message. Each case builds the message as subject + " will be
// used. " + this text + a blank line + the match sentence + kEnd.
const QString kCopyText = QStringLiteral(
    "Each broken link in the library's Original Media is replaced with a copy of the found file. The found "
    "file stays where it is, and no existing media is changed or deleted.");
// The link-mode counterpart of kCopyText, placed in the expected message the same way.
const QString kLinkText = QStringLiteral(
    "Each broken link is pointed at the found file, which stays where it is. Nothing is copied. To bring the "
    "files into the library afterwards, use File ▸ Consolidate Library Media in Final Cut.");
// The closing sentence that every expected message ends with, in both modes.
const QString kEnd =
    QStringLiteral(" Final Cut Pro must be closed. Every change is written to repair-log.txt.");
// The match sentence expected when none of the taken entries is weak.
const QString kAllStrong = QStringLiteral("All of them are strong matches.");

// The match sentence expected when count taken entries are weak; weakSentence(1) begins "1 of them
// matched by name only". Cases with one weak entry expect it in place of kAllStrong.
QString weakSentence(int count) {
    return QString::number(count) +
           QStringLiteral(" of them matched by name only (orange in the Match column) — look at those with "
                          "Quick Look first, because camera file names repeat.");
}

// Broken links of the libraries "Film" and "Trip" and what a search found for them in a fixture
// folder: a strong match, a name-only match, several different files, agreeing copies, a lead
// and nothing.
class MissingSheetRepairTest : public ::testing::Test {
protected:
    // Writes each found file under root with a real byte size, so checks for existence and size
    // see actual files, and records the paths under the link's wanted name. unclear gets two files
    // of different sizes (10 and 20 bytes), while agree gets two of equal size. lead gets only a
    // lead text, and nothing gets no entry at all.
    void SetUp() override {
        const auto put = [&](const MissingFile& file, const QList<std::pair<QString, qint64>>& places) {
            QStringList list;
            for (const auto& [path, size] : places) {
                FixtureFiles::writeRandom(root + path, size);
                list.append(root + path);
            }
            // found is keyed by wanted name, so links with the same name would share one list; the
            // fixtures avoid this by using distinct names a.mov to g.mov.
            found.insert(file.wantedName(), list);
        };
        put(strong, {{"/Other/Shoot/Card 1/a.mov", 10}});
        put(nameOnly, {{"/x/b.mov", 10}});
        put(unclear, {{"/x/c.mov", 10}, {"/y/c.mov", 20}});
        put(agree, {{"/x/d.mov", 10}, {"/y/d.mov", 10}});
        put(otherLibrary, {{"/Other/Shoot/Card 1/e.mov", 10}});
        found.insert(lead.wantedName(), {MissingFiles::lead(QStringLiteral("/Volumes/Gone/f.mov"), "Gone")});
    }

    // Builds a loaded state over all, with the fixture's found lists and the given rows selected
    // by id. An empty selected list leaves the selection empty.
    MissingSheetState state(const QList<MissingFile>& all, const QList<MissingFile>& selected = {}) const {
        MissingSheetState made;
        made.all = all;
        made.loading = false;
        made.found = found;
        // Setting searchedIn marks a search as completed, which canRepair and the found cells look
        // for.
        made.searchedIn = QStringList{QStringLiteral("Tovlin's catalogue")};
        for (const MissingFile& file : selected)
            made.selection.insert(file.id());
        return made;
    }

    // canonicalFilePath resolves symlinks, so root is the same text however the temporary folder
    // is reached, and found paths compare as written.
    const QString root = QFileInfo(TestEnv::freshDir(QStringLiteral("sheet-repair"))).canonicalFilePath();
    // The found a.mov sits in the same Shoot/Card 1 folders as this target, which makes it a
    // strong match; nameOnly's found file shares only the name.
    const MissingFile strong = link("Film", "/Volumes/Old/Shoot/Card 1/a.mov");
    const MissingFile nameOnly = link("Film", "/Volumes/Old/b.mov");
    const MissingFile unclear = link("Film", "/Volumes/Old/c.mov");
    const MissingFile agree = link("Film", "/Volumes/Old/d.mov");
    // This link is in the library "Trip", so a repair that takes it alongside a Film row is worded
    // with "libraries".
    const MissingFile otherLibrary = link("Trip", "/Volumes/Old/Shoot/Card 1/e.mov");
    const MissingFile lead = link("Film", "/Volumes/Old/f.mov");
    const MissingFile nothing = link("Film", "/Volumes/Old/g.mov");
    // Maps each wanted name to the texts a search returned for it: found paths or lead texts.
    MissingFiles::Found found;
};

} // namespace

// Each case sets rows, a selection and picks, then checks which entries a repair takes and in what
// order, that each entry's source is the row's current choice, and the titles and messages in both
// modes.
TEST_F(MissingSheetRepairTest, whatARepairTakesAndTheQuestionBeforeIt) {
    struct Case {
        const char* name;
        QList<MissingFile> all;
        QList<MissingFile> selected;
        QList<std::pair<MissingFile, QString>> picks;
        QStringList names; // of the entries, in order
        QString copyTitle;
        QString linkTitle;
        QString subject;
        QString sentence;
    };
    // In the first case the rows are selected as unclear, nameOnly, strong, yet the entries come
    // out as a.mov then b.mov: they follow the order of all, and unclear drops out because its two
    // found files differ. In the last case, agree (equal copies) counts as weak while unclear,
    // once picked, does not.
    const QList<Case> cases = {
        {"three selected rows, one unclear",
         {strong, nameOnly, unclear, agree},
         {unclear, nameOnly, strong},
         {},
         {"a.mov", "b.mov"},
         "Copy 2 found files into the library?",
         "Repair 2 links?",
         "The selected files",
         weakSentence(1)},
        {"two files in two libraries",
         {strong, otherLibrary},
         {},
         {},
         {"a.mov", "e.mov"},
         "Copy 2 found files into the libraries?",
         "Repair 2 links?",
         "All found files in the list",
         kAllStrong},
        {"one file",
         {strong, lead},
         {},
         {},
         {"a.mov"},
         "Copy 1 found file into the library?",
         "Repair 1 link?",
         "All found files in the list",
         kAllStrong},
        {"one name-only entry",
         {nameOnly},
         {},
         {},
         {"b.mov"},
         "Copy 1 found file into the library?",
         "Repair 1 link?",
         "All found files in the list",
         weakSentence(1)},
        {"agreeing copies are not strong; a pick is",
         {unclear, agree},
         {},
         {{unclear, "/y/c.mov"}},
         {"c.mov", "d.mov"},
         "Copy 2 found files into the library?",
         "Repair 2 links?",
         "All found files in the list",
         weakSentence(1)},
    };
    for (const Case& c : cases) {
        MissingSheetState shown = state(c.all, c.selected);
        // Picks are stored by row id as full paths under root, the same form the found lists use.
        for (const auto& [file, path] : c.picks)
            shown.picked.insert(file.id(), root + path);
        const QList<MissingSheet::RepairEntry> entries = MissingSheet::repairable(shown);
        QStringList names;
        for (const MissingSheet::RepairEntry& entry : entries) {
            names.append(entry.item.file.name);
            // The source a repair uses must equal what choice proposes for that row, so the repair
            // and the row's details never disagree.
            EXPECT_EQ(entry.item.source, MissingSheet::choice(shown, entry.item.file).path) << c.name;
        }
        EXPECT_EQ(names, c.names) << c.name;

        // pendingRepair selects which wording the title and the message use.
        shown.pendingRepair = RepairMode::copy;
        EXPECT_EQ(MissingSheet::repairTitle(shown, entries), c.copyTitle) << c.name;
        EXPECT_EQ(MissingSheet::repairMessage(shown, entries),
                  c.subject + " will be used. " + kCopyText + "\n\n" + c.sentence + kEnd)
            << c.name;
        shown.pendingRepair = RepairMode::link;
        EXPECT_EQ(MissingSheet::repairTitle(shown, entries), c.linkTitle) << c.name;
        EXPECT_EQ(MissingSheet::repairMessage(shown, entries),
                  c.subject + " will be used. " + kLinkText + "\n\n" + c.sentence + kEnd)
            << c.name;
        // question follows the pending mode, which is link at this point, and pairs its title and
        // message with the link button text.
        EXPECT_EQ(MissingSheet::question(shown, entries),
                  (MissingSheet::RepairQuestion{c.linkTitle, MissingSheet::repairMessage(shown, entries),
                                                "Repair Links"}))
            << c.name;
    }
}

// None of these rows has a single proposal: unclear has two files of different sizes, lead has
// only a lead text, and nothing has no entry.
TEST_F(MissingSheetRepairTest, rowsWithoutAProposedFileAreNeverTaken) {
    MissingSheetState shown = state({unclear, lead, nothing});
    EXPECT_TRUE(MissingSheet::repairable(shown).isEmpty());
    shown.pendingRepair = RepairMode::copy;
    // Even with a repair pending, an empty entry list produces no question.
    EXPECT_EQ(MissingSheet::question(shown, {}), std::nullopt) << "nothing to ask about";
    // A selection of rows none of which can be repaired takes nothing, whatever else is listed.
    EXPECT_TRUE(MissingSheet::repairable(state({strong, unclear}, {unclear})).isEmpty());
    // A pick of a file that is not among the row's found files proposes nothing.
    shown.picked.insert(unclear.id(), root + "/z/c.mov");
    // /z/c.mov is not in unclear's found list, so the pick is ignored and the row still proposes
    // nothing.
    EXPECT_TRUE(MissingSheet::repairable(shown).isEmpty());
    // state() leaves pendingRepair unset, so a takeable entry still yields no question.
    EXPECT_EQ(MissingSheet::question(state({strong}), MissingSheet::repairable(state({strong}))),
              std::nullopt)
        << "no repair waits";
}

// The step shows once searchedIn holds a list or searchedOnce is set. canRepair also needs no
// search running and no work under way.
TEST_F(MissingSheetRepairTest, theRepairStepsTextsAndButtons) {
    MissingSheetState shown = state({strong, nameOnly});
    shown.searchedIn.reset();
    EXPECT_FALSE(MissingSheet::showsRepairStep(shown));
    EXPECT_FALSE(MissingSheet::canRepair(shown)) << "no search has completed";
    // An empty list still counts as a completed search; only the reset optional means that none
    // has completed.
    shown.searchedIn = QStringList();
    EXPECT_TRUE(MissingSheet::showsRepairStep(shown));
    EXPECT_TRUE(MissingSheet::canRepair(shown));
    // The next search starts from no places searched; the step stays.
    shown.searchedOnce = true;
    shown.searchedIn.reset();
    shown.searching = true;
    EXPECT_TRUE(MissingSheet::showsRepairStep(shown));
    EXPECT_FALSE(MissingSheet::canRepair(shown));
    shown.searchedIn = QStringList();
    shown.searching = false;
    shown.working = true;
    EXPECT_FALSE(MissingSheet::canRepair(shown));

    // The number in the text is the count passed in, not the row count, with "file" in the
    // singular for 1. With no selection the text speaks of all rows.
    EXPECT_EQ(MissingSheet::repairCount(shown, 1),
              QStringLiteral("1 found file can be put back (all rows; select rows to do only some)."));
    EXPECT_EQ(
        MissingSheet::nothingToRepair(shown),
        QStringLiteral("Nothing can be put back yet. Click a row: if several different files were found, "
                       "Quick Look them and press Use This One. Otherwise tick more places in step 2, or "
                       "connect the drive a file is listed on."));
    // Once a row is selected, the count text names the selected rows and the empty-repair hint
    // changes wording.
    shown.selection = {strong.id()};
    EXPECT_EQ(MissingSheet::repairCount(shown, 2),
              QStringLiteral("2 found files can be put back (the selected rows)."));
    EXPECT_EQ(
        MissingSheet::nothingToRepair(shown),
        QStringLiteral("Tovlin can't tell which found file is right. In the details above, look at each with "
                       "Quick Look and press Use This One on the right file."));
    EXPECT_EQ(MissingSheet::repairButton(RepairMode::copy), QStringLiteral("Copy Into Library"));
    EXPECT_EQ(MissingSheet::repairButton(RepairMode::link), QStringLiteral("Repair Links"));
}

// The note reports the done count with its plural, adds the byte total via ByteCount::file in copy
// mode, then lists skip reasons joined by "; ". Beyond four reasons it ends with "and N more". In
// these cases advice follows only when something was done and a library is listed.
TEST(MissingSheetRepairNote, whatWasDoneAndWhatWasSkipped) {
    const QString copyAdvice =
        QStringLiteral(" Open the library in Final Cut to check the clips. If one still "
                       "shows as missing, select it and use File ▸ Relink Files.");
    const QString linkAdvice =
        QStringLiteral(" Open the library in Final Cut to check the clips, then File ▸ "
                       "Consolidate Library Media to copy them into the library.");
    const QStringList five = {"a.mov: the found file is gone", "b.mov: not enough free space on Studio",
                              "c.mov: is no longer a broken link, left alone",
                              "d.mov: the found file is a different type (.mp4)", "e.mov: unexpected name"};
    struct Case {
        const char* name;
        RepairMode mode;
        RepairResult result;
        QString note;
    };
    // The second case has five reasons, so four are spelled out and the fifth becomes "; and 1
    // more". The default result gives zero of everything and no skip line.
    const QList<Case> cases = {
        {"a copy of two files with one skip",
         RepairMode::copy,
         {2, 1'500'000, {five.at(0)}, {"/L.fcpbundle"}},
         "Copied 2 files into the library (" + ByteCount::file(1'500'000) + ")." + copyAdvice +
             "\nSkipped: a.mov: the found file is gone"},
        {"six files, five skipped",
         RepairMode::copy,
         {1, 10, five, {"/L.fcpbundle"}},
         "Copied 1 file into the library (" + ByteCount::file(10) + ")." + copyAdvice +
             "\nSkipped: " + five.mid(0, 4).join("; ") + "; and 1 more"},
        {"four skipped: all spelled out",
         RepairMode::link,
         {0, 0, five.mid(0, 4), {}},
         "Repaired 0 links.\nSkipped: " + five.mid(0, 4).join("; ")},
        {"nothing done, nothing skipped", RepairMode::copy, {}, "Copied 0 files into the library (Zero KB)."},
        {"Final Cut Pro running",
         RepairMode::copy,
         {0, 0, {"Final Cut Pro is running. Quit it first."}, {}},
         "Copied 0 files into the library (Zero KB).\nSkipped: Final Cut Pro is running. Quit it first."},
        {"two links", RepairMode::link, {2, 0, {}, {"/L.fcpbundle"}}, "Repaired 2 links." + linkAdvice},
        {"one link", RepairMode::link, {1, 0, {}, {"/L.fcpbundle"}}, "Repaired 1 link." + linkAdvice},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissingSheet::repairNote(c.mode, c.result), c.note) << c.name;
}

// repairLogPath appends "/repair-log.txt" to the folder it is given.
TEST(MissingSheetRepairNote, theLogAndTheLibrariesReadAgain) {
    EXPECT_EQ(MissingSheet::repairLogPath("/data/Pellimor"), QStringLiteral("/data/Pellimor/repair-log.txt"));

    LibraryInfo film;
    film.path = QStringLiteral("/Volumes/A/Film.fcpbundle");
    film.name = QStringLiteral("Film");
    // again shares film's path, so the returned name shows which of the two listings was taken.
    LibraryInfo again = film;
    again.name = QStringLiteral("Film (listed twice)");
    LibraryInfo trip;
    trip.path = QStringLiteral("/Volumes/A/Trip.fcpbundle");
    // Each changed library once, as the catalogue first lists it; one it has forgotten is left out.
    const QList<LibraryInfo> reread = MissingSheet::toReread(
        {film.path, QStringLiteral("/Volumes/A/Forgotten.fcpbundle")}, {trip, film, again});
    ASSERT_EQ(reread.size(), 1);
    EXPECT_EQ(reread.first().name, QStringLiteral("Film"));
    // With no changed library paths, nothing is read again.
    EXPECT_TRUE(MissingSheet::toReread({}, {film}).isEmpty());
}
