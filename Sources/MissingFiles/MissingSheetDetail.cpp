// The missing-files sheet's detail panel, as values.

#include "MissingFiles/MissingSheetDetail.h"

#include "Catalogue/Records/Fmt.h"
#include "FreeUpSpace/CleanupFiles.h"
#include "MissingFiles/MissingFiles.h"
#include "Support/Numbers.h"

#include <QDateTime>
#include <sys/stat.h>

namespace pellimor::MissingSheet {

// Goes through `files`, so a selected identity on a drive the filter hides gives no row; with
// several selected, the one highest in the table wins.
std::optional<MissingFile> selected(const MissingSheetState& state) {
    return firstOf(files(state), state.selection);
}

std::optional<QString> fileFacts(const QString& path) {
    const std::optional<struct stat> facts = CleanupFiles::itemFacts(CleanupFiles::native(path));
    if (!facts)
        return std::nullopt;
    // Converts the change time to milliseconds: seconds times 1000 plus nanoseconds divided by a
    // million, so 10 s and 2,500,000 ns give 10002 ms. It is read as UTC.
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
        qint64(facts->st_mtim.tv_sec) * 1000 + facts->st_mtim.tv_nsec / 1000000, Qt::UTC);
    return ByteCount::file(qint64(facts->st_size)) + QStringLiteral("  ·  changed ") +
           Fmt::dateOrDash(modified);
}

PathLine pathLine(const QString& label, const QString& path, bool exists, const Row* candidateFor,
                  const MissingSheetState& state) {
    PathLine line;
    line.label = label;
    line.path = path;
    // A path that is not on disk (the old place) stops here: no facts, no Quick Look or Finder
    // actions, and no mark.
    if (!exists)
        return line;
    line.facts = fileFacts(path);
    line.actions = true;
    // Without a row the line shows facts and actions but offers no choice.
    if (!candidateFor)
        return line;
    const MissingFile& file = candidateFor->file;
    // Only the found file the row's choice proposes gets a mark. Any other existing file instead
    // offers "Use This One", whose tip names the row's file.
    if (candidateFor->choice.path == path) {
        // "Chosen by you" and "Undo" appear only when the user's saved pick for this identity is
        // this very path. Otherwise the ranking proposed it.
        const bool picked = state.picked.value(file.id()) == path;
        line.mark = picked ? PathLine::Mark::chosenByYou : PathLine::Mark::willBeUsed;
        line.undo = picked;
    } else {
        line.useThisOne = true;
        line.useTip =
            QStringLiteral("Mark this as the right file. Copy Into Library in step 3 will then use it for ") +
            file.name + u'.';
    }
    return line;
}

Detail detail(const MissingSheetState& state, const Row& row) {
    const MissingFile& file = row.file;
    Detail shown;
    shown.id = file.id();
    shown.heading = file.name + QStringLiteral("  ·  ") + file.event + QStringLiteral("  ·  ") +
                    file.library + QStringLiteral(" (") + file.drive + u')';
    shown.wasAt = pathLine(QStringLiteral("Was at"), file.target, false, nullptr, state);
    // There is no match line when the choice carries no match. Strong matches get the seal symbol,
    // all others the warning triangle.
    if (const std::optional<MissingFiles::Match>& match = row.choice.match)
        shown.match = MatchLine{match->isStrong() ? QStringLiteral("checkmark.seal")
                                                  : QStringLiteral("exclamationmark.triangle"),
                                match->label() + QStringLiteral(". ") + explanation(*match), tone(*match)};
    for (const QString& place : row.places)
        shown.found.append(pathLine(QStringLiteral("Found"), place, true, &row, state));
    // Leads are kept in the found list's order and never get path lines, because they name drives
    // that are not connected.
    for (const QString& text : row.list)
        if (MissingFiles::isLead(text))
            shown.leads.append(text);
    // "Not found" waits for a completed search, so a sheet that has not searched yet shows neither
    // lines nor this note.
    shown.notFound = row.places.isEmpty() && state.searchedIn.has_value();
    return shown;
}

} // namespace pellimor::MissingSheet
