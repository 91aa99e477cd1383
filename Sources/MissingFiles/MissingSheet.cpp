// The missing-files sheet's lists, counts and texts.

#include "MissingFiles/MissingSheet.h"

#include "FreeUpSpace/CleanupFiles.h"
#include "MissingFiles/MissingFiles.h"
#include "Support/PathText.h"
#include "Support/Text.h"

#include <QDir>
#include <algorithm>

namespace pellimor::MissingSheet {

namespace {

using MissingFiles::Candidate;
using MissingFiles::Match;

// QString::number gives plain digits without locale grouping, such as 1200.
QString number(qsizetype value) {
    return QString::number(value);
}

// The singular form is used only for exactly 1; a count of 0 takes the plural, as in "0 linked
// originals".
QString plural(qsizetype count, const char* one, const char* many) {
    return QString::fromLatin1(count == 1 ? one : many);
}

} // namespace

// ---- What is listed --------------------------------------------------------------------------

QList<MissingFile> files(const MissingSheetState& state) {
    // An empty drive means no filter. Otherwise files on that drive are kept in their original
    // order.
    if (state.drive.isEmpty())
        return state.all;
    QList<MissingFile> shown;
    for (const MissingFile& file : state.all)
        if (file.drive == state.drive)
            shown.append(file);
    return shown;
}

// Keeps each drive once, then sorts with TextCompare::lessThan, so the order does not depend on
// the file order.
QStringList drives(const MissingSheetState& state) {
    QSet<QString> seen;
    QStringList list;
    for (const MissingFile& file : state.all)
        if (!seen.contains(file.drive)) {
            seen.insert(file.drive);
            list.append(file.drive);
        }
    std::sort(list.begin(), list.end(), TextCompare::lessThan);
    return list;
}

QList<DriveChoice> driveChoices(const MissingSheetState& state) {
    const QStringList list = drives(state);
    // With one drive or none, no choices are offered.
    if (list.size() < 2)
        return {};
    // The first choice has an empty drive, which files() reads as no filter. For example, three
    // files on B1 and one on B2 give "All drives (4)", "B1 only (3)" and "B2 only (1)".
    QList<DriveChoice> choices{{QStringLiteral("All drives (") + number(state.all.size()) + u')', QString()}};
    for (const QString& drive : list) {
        const qsizetype count = std::count_if(state.all.cbegin(), state.all.cend(),
                                              [&](const MissingFile& file) { return file.drive == drive; });
        choices.append({drive + QStringLiteral(" only (") + number(count) + u')', drive});
    }
    return choices;
}

QString iCloudPath(const QString& home) {
    return PathText::childPath(home, QStringLiteral("Library/Mobile Documents/com~apple~CloudDocs"));
}

// Home always comes first. iCloud Drive is listed only when its folder exists. Volumes are titled
// by their last component, and extra folders by their full path.
QList<Place> places(const QString& home, const QStringList& volumes, const QStringList& extra) {
    QList<Place> list{{QStringLiteral("Home folder (Desktop, Documents, Downloads, Movies…)"), home}};
    if (const QString cloud = iCloudPath(home); CleanupFiles::isFolder(cloud))
        list.append({QStringLiteral("iCloud Drive"), cloud});
    for (const QString& volume : volumes)
        list.append({PathText::lastComponent(volume), volume});
    for (const QString& folder : extra)
        list.append({folder, folder});
    return list;
}

// Follows the order of the places shown, keeps only chosen paths and drops repeats; a chosen path
// not among them is left out.
QStringList roots(const QList<Place>& shown, const QSet<QString>& chosen) {
    QStringList list;
    for (const Place& place : shown)
        if (chosen.contains(place.path) && !list.contains(place.path))
            list.append(place.path);
    return list;
}

// The catalogue label, when the catalogue is used, comes before the folder roots.
QStringList searched(bool useCatalog, const QStringList& roots) {
    QStringList list;
    if (useCatalog)
        list.append(QStringLiteral("Tovlin's catalogue"));
    return list + roots;
}

// A folder already in extra is skipped entirely, so its chosen state stays as the user left it. A
// new folder is added and chosen.
void addFolders(MissingSheetState& state, const QStringList& folders) {
    for (const QString& folder : folders) {
        if (state.extra.contains(folder))
            continue;
        state.extra.append(folder);
        state.chosen.insert(folder);
    }
}

// ---- Judging what was found --------------------------------------------------------------------

QStringList foundList(const MissingSheetState& state, const MissingFile& file) {
    // Keyed by wantedName, the key the searches store their hits under.
    return state.found.value(file.wantedName());
}

// Passes the user's pick for this file's id, when there is one, so candidate can prefer it.
Candidate choice(const MissingSheetState& state, const MissingFile& file) {
    const auto pick = state.picked.constFind(file.id());
    return MissingFiles::candidate(file, foundList(state, file),
                                   pick == state.picked.cend() ? std::nullopt : std::optional(*pick));
}

std::optional<MissingFile> firstOf(const QList<MissingFile>& files, const QSet<QString>& ids) {
    for (const MissingFile& file : files)
        if (ids.contains(file.id()))
            return file;
    return std::nullopt;
}

// A file counts as a hit when wasFound holds, and otherwise as a lead when it has entries. Strong
// is counted separately for any file with entries, and only when withStrong asks for it, since
// that needs a full candidate for each file.
Counts counts(const MissingSheetState& state, const QList<MissingFile>& files, bool withStrong) {
    Counts counted;
    for (const MissingFile& file : files) {
        const QStringList list = foundList(state, file);
        if (MissingFiles::wasFound(list))
            ++counted.hits;
        else if (!list.isEmpty())
            ++counted.leadsOnly;
        if (withStrong && !list.isEmpty()) {
            const Candidate proposed = choice(state, file);
            if (proposed.match && proposed.match->isStrong())
                ++counted.strong;
        }
    }
    return counted;
}

// ---- Texts -------------------------------------------------------------------------------------

QString summary(const MissingSheetState& state) {
    if (state.loading)
        return QStringLiteral("Linked originals whose file can't be found.");
    const QList<MissingFile> shown = files(state);
    QString text;
    if (!shown.isEmpty()) {
        // Libraries are counted by distinct libraryPath. For example, three files in one library
        // read "3 linked originals can't be found, in 1 library."
        QSet<QString> libraries;
        for (const MissingFile& file : shown)
            libraries.insert(file.libraryPath);
        text = number(shown.size()) + QStringLiteral(" linked original") + plural(shown.size(), "", "s") +
               QStringLiteral(" can't be found, in ") + number(libraries.size()) + QStringLiteral(" librar") +
               plural(libraries.size(), "y", "ies") +
               QStringLiteral(". The library only holds a link to each file, and the file is no longer "
                              "where the link points.");
    } else {
        text = QStringLiteral("No missing files in the libraries listed.");
    }
    if (state.skipped >= 1)
        text += u' ' + number(state.skipped) + QStringLiteral(" librar") +
                plural(state.skipped, "y is", "ies are") +
                QStringLiteral(" on drives that aren't connected and could not be read.");
    return text;
}

QString progressLine(const MissingSheetState& state) {
    const QList<MissingFile> shown = files(state);
    // Strong matches are not needed here, so withStrong is false. With no files shown, 0 equals 0
    // and the Stop hint is added.
    const int hits = counts(state, shown, false).hits;
    QString text =
        number(hits) + QStringLiteral(" of ") + number(shown.size()) + QStringLiteral(" found so far");
    if (hits == shown.size())
        text += QStringLiteral(" — you can press Stop");
    if (!state.progress.isEmpty())
        text += QStringLiteral("  ·  ") + state.progress;
    return text;
}

// The word "Stopped early." comes first when the search was stopped. Leads on unconnected drives
// get their own sentence after the found count.
QString searchNote(const Counts& counted, qsizetype count, bool stopped) {
    QString text = stopped ? QStringLiteral("Stopped early. ") : QString();
    if (counted.hits >= 1)
        text += number(counted.hits) + QStringLiteral(" of ") + number(count) +
                QStringLiteral(" found by name; ") + number(counted.strong) +
                QStringLiteral(" of them are strong matches (green in the Match column). Click a row for the "
                               "full paths and Quick Look.");
    else
        text += QStringLiteral("None of the ") + number(count) + QStringLiteral(" missing file") +
                plural(count, " was", "s were") + QStringLiteral(" found in the places searched.");
    if (counted.leadsOnly >= 1)
        text += u' ' + number(counted.leadsOnly) +
                QStringLiteral(" may be on a drive that isn't connected: click the row to see which drive, "
                               "connect it and press Find Again.");
    return text;
}

QString detailHint(const MissingSheetState& state) {
    // No hint while loading or when the current drive filter shows no files.
    if (state.loading || files(state).isEmpty())
        return QString();
    return QStringLiteral("Click a row above to see the full paths of every place the file was found, how "
                          "sure the match is, and to look at it with Quick Look.");
}

QString findTitle(const MissingSheetState& state) {
    return state.searchedIn ? QStringLiteral("Find Again") : QStringLiteral("Find Files");
}

// Finding needs at least one file, no search in progress, and either the catalogue or one chosen
// place.
bool canFind(const MissingSheetState& state) {
    return !state.searching && !files(state).isEmpty() && (state.useCatalog || !state.chosen.isEmpty());
}

bool canSave(const MissingSheetState& state) {
    return !state.searching && !files(state).isEmpty();
}

QString suggestedName(const MissingSheetState& state) {
    const QString name = QStringLiteral("missing files.txt");
    const QList<MissingFile> shown = files(state);
    // Every shown file must share the first file's libraryPath. For example, all files from
    // library Test give "Test - missing files.txt"; otherwise a drive filter names the file.
    const bool oneLibrary =
        !shown.isEmpty() && std::all_of(shown.cbegin(), shown.cend(), [&](const MissingFile& file) {
            return file.libraryPath == shown.front().libraryPath;
        });
    if (oneLibrary)
        return shown.front().library + QStringLiteral(" - ") + name;
    if (!state.drive.isEmpty())
        return state.drive + QStringLiteral(" - ") + name;
    return name;
}

QString listNameFilter() {
    return QStringLiteral("Plain text (*.txt)");
}

QString savedNote(const QString& fileName) {
    return QStringLiteral("Saved the list to ") + fileName + u'.';
}

QString saveFailedNote(const QString& description) {
    return QStringLiteral("Couldn't save the list: ") + description;
}

QString saveFailedMessage(const QString& description) {
    return QStringLiteral("The list could not be saved: ") + description;
}

// 23 per place plus 86; for example, four places give 178.
double placesPaneMaximum(qsizetype placeCount) {
    return 23.0 * double(placeCount) + 86;
}

// ---- The table ---------------------------------------------------------------------------------

const QList<Def>& defs() {
    // Rows are in Column order, since columnWidths looks them up with defs().at(int(column)) and
    // stores each width under its title.
    static const QList<Def> table = {
        {QStringLiteral("File"), QStringLiteral("file"), std::nullopt, 140, 220, false},
        {QStringLiteral("Event"), QStringLiteral("event"), std::nullopt, 80, 130, false},
        {QStringLiteral("Library"), QStringLiteral("library"), std::nullopt, 80, 140, false},
        {QStringLiteral("Drive"), QStringLiteral("drive"), std::nullopt, 60, 90, false},
        {QStringLiteral("Was at"), QStringLiteral("wasAt"), std::nullopt, 100, 180, false},
        {QStringLiteral("Found"), QStringLiteral("found"), std::nullopt, 100, 200, false},
        {QStringLiteral("Match"), QStringLiteral("match"), std::nullopt, 90, 170, false},
    };
    return table;
}

Tone tone(const Match& match) {
    // Strong matches are green and every other kind orange.
    return match.isStrong() ? Tone::green : Tone::orange;
}

QString explanation(const Match& match) {
    switch (match.kind) {
    case Match::Kind::sameEventInLibrary:
        return QStringLiteral("The link pointed at a file inside a library (often this library before it was "
                              "moved or renamed). A file with the same name was found in the same event of a "
                              "library. This is almost certainly the right file.");
    case Match::Kind::sameFolderOtherAccount:
        return QStringLiteral("Found in the same folders with the same name, under this Mac's current user "
                              "folder instead of the old one. Very likely the right file.");
    case Match::Kind::sameFoldersOtherDrive:
        return QStringLiteral("Found with the same name inside the same folders as before, on another drive: "
                              "only the drive changed (the folder tree was moved or copied). Very likely the "
                              "right file.");
    case Match::Kind::chosenByUser:
        return QStringLiteral("You looked at this file and marked it as the right one.");
    case Match::Kind::nameOnly:
        return QStringLiteral(
            "Only the name matches. Camera names repeat, so open it with Quick Look and make "
            "sure it is the clip you expect.");
    case Match::Kind::copiesAgree:
        return QStringLiteral(
            "Several files with this name were found and they are all exactly the same size, "
            "so they are copies of one file. Likely right, but look at it once.");
    case Match::Kind::unclear:
        return QStringLiteral(
            "Files with this name but different sizes were found, so Tovlin won't pick one "
            "for you. Look at each with Quick Look and press Use This One on the right file.");
    }
    // Reached only for a value outside the listed kinds, and then gives an empty text.
    return {};
}

QString wasAt(const MissingFile& file) {
    // The folder of the old target: "/Volumes/Old RAID/clip.mp4" gives "/Volumes/Old RAID",
    // "/a.mov" gives "/", and a target with no slash gives an empty string.
    const qsizetype slash = file.target.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : file.target.left(slash);
}

namespace {

// "  (+<n> more)" after the first text of a list of n + 1 ≥ 2.
QString more(const QStringList& list) {
    // A list of three gives "  (+2 more)"; a list of one or none gives nothing.
    return list.size() >= 2 ? QStringLiteral("  (+") + number(list.size() - 1) + QStringLiteral(" more)")
                            : QString();
}

// An empty list shows "Not found" only after a search, and a blank cell before one. Catalogue-only
// leads show an orange note. A real place shows green, and otherwise the first entry shows in a
// secondary tone. The tip lists every entry.
Cell foundCell(const QStringList& list, const QStringList& places, bool searched) {
    if (list.isEmpty())
        return searched ? Cell{QStringLiteral("Not found"), Tone::orange, {}} : Cell{};
    const QString tip = list.join(u'\n');
    if (!MissingFiles::wasFound(list))
        return {QStringLiteral("Not found — may be on a drive that isn't connected"), Tone::orange, tip};
    if (!places.isEmpty())
        return {places.front() + more(list), Tone::green, tip};
    return {list.front() + more(list), Tone::secondary, tip};
}

Cell matchCell(const QStringList& list, const Candidate& proposed) {
    if (proposed.match)
        return {proposed.match->label(), tone(*proposed.match), explanation(*proposed.match)};
    // Entries with no match are catalogue leads, since a file found on disk gets a match.
    if (!list.isEmpty())
        return {QStringLiteral("Drive not connected"), Tone::secondary,
                QStringLiteral("The catalogue lists a file with this name on a drive that isn't connected. "
                               "Connect that drive and press Find Files again to check it.")};
    return {};
}

} // namespace

// Places and choice are worked out only when something was listed; otherwise they keep their
// defaults and the cells come out empty or "Not found".
Row row(const MissingSheetState& state, const MissingFile& file) {
    Row judged;
    judged.file = file;
    judged.list = foundList(state, file);
    if (!judged.list.isEmpty()) {
        judged.places = MissingFiles::realPlaces(file, judged.list);
        judged.choice = choice(state, file);
    }
    judged.found = foundCell(judged.list, judged.places, state.searchedIn.has_value());
    judged.match = matchCell(judged.list, judged.choice);
    return judged;
}

Cell cell(const Row& judged, Column column) {
    switch (column) {
    case Column::file:
        return {judged.file.name, Tone::primary, {}};
    case Column::event:
        return {judged.file.event, Tone::primary, {}};
    case Column::library:
        return {judged.file.library, Tone::primary, {}};
    case Column::drive:
        return {judged.file.drive, Tone::primary, {}};
    case Column::wasAt:
        // Shows the old folder, with the full old target as the tip.
        return {wasAt(judged.file), Tone::secondary, judged.file.target};
    case Column::found:
        return judged.found;
    case Column::match:
        return judged.match;
    }
    return {};
}

// Each column is measured over all rows, at size 13 for the first four and 12 for the rest. A
// non-positive measure leaves that title out of the result, and an empty table gives no widths.
QHash<QString, double> columnWidths(const QList<Row>& rows, bool searched, const ColumnWidths& measure) {
    QHash<QString, double> widths;
    if (rows.isEmpty())
        return widths;
    const auto text = [&](const auto& of) {
        QStringList texts;
        texts.reserve(rows.size());
        for (const Row& judged : rows)
            texts.append(of(judged));
        return texts;
    };
    const auto put = [&](Column column, const QStringList& texts, double size) {
        const double width = measure.measure(texts, size);
        if (width <= 0)
            return;
        double& stored = widths[defs().at(int(column)).title];
        stored = std::max(stored, width);
    };
    put(Column::file, text([](const Row& r) { return r.file.name; }), 13);
    put(Column::event, text([](const Row& r) { return r.file.event; }), 13);
    put(Column::library, text([](const Row& r) { return r.file.library; }), 13);
    put(Column::drive, text([](const Row& r) { return r.file.drive; }), 13);
    put(Column::wasAt, text([](const Row& r) { return wasAt(r.file); }), 12);
    // The Found text is measured from the first listed entry and its "more" suffix, before any
    // search as well as after.
    put(Column::found, text([&](const Row& r) -> QString {
            if (r.list.isEmpty())
                return searched ? QStringLiteral("Not found") : QString();
            return r.list.front() + more(r.list);
        }),
        12);
    put(Column::match, text([](const Row& r) { return r.match.text; }), 12);
    return widths;
}

// Relative entries are skipped; the first absolute entry that exists is returned, or nullopt when
// none does.
std::optional<QString> firstExisting(const QStringList& list) {
    for (const QString& text : list)
        if (QDir::isAbsolutePath(text) && CleanupFiles::exists(text))
            return text;
    return std::nullopt;
}

} // namespace pellimor::MissingSheet
