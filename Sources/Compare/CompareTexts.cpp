/*
 * Turns a CompareGroup and its media report into the detail panel's texts, symbols and tones.
 * detail assembles the panel, calling mediaLine for the original-media part and diffRow for each
 * project it lists. Both name copies by drive through driveOf, so the texts show drive names
 * rather than copy paths. notice and help return fixed texts.
 */
#include "Compare/CompareTexts.h"

#include "Catalogue/Records/Fmt.h"
#include "Catalogue/Records/RowDate.h"

#include <QLatin1Char>

namespace pellimor::CompareTexts {

namespace {

// Singular only for exactly one: files(1) is "1 file", files(0) and files(3) use "files".
QString files(int n) {
    return QString::number(n) + (n == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

// The drive name of a copy path; "?" for a path no copy has.
QString driveOf(const CompareGroup& group, const QString& path) {
    // The lookup goes through CompareGroup::copy, a linear scan of the copies.
    const CompareGroup::Copy* copy = group.copy(path);
    return copy ? copy->lib.volumeName : QStringLiteral("?");
}

// Keeps the order of `paths`, so drives appear in member order, e.g. "Backup, Archive".
QString drivesOf(const CompareGroup& group, const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths)
        names.append(driveOf(group, path));
    return names.join(QStringLiteral(", "));
}

} // namespace

CompareDetail detail(const CompareGroup& group, const Comparer::MediaReport& media, bool showIdentical) {
    CompareDetail panel;
    // Symbol and tone follow isBehind alone, so a diverged group shows the same warning as one
    // merely behind.
    const bool behind = !group.isBehind.isEmpty();
    panel.symbol =
        behind ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill");
    panel.symbolTone = behind ? Tone::orange : Tone::green;
    panel.name = group.name;
    panel.verdict = group.verdict;
    panel.media = mediaLine(group, media);
    for (const CompareGroup::Diff& diff : group.diffs) {
        // Without showIdentical only projects missing or older somewhere are listed; projects that
        // were only re-saved count as unchanged.
        if (showIdentical || !diff.missing.isEmpty() || !diff.older.isEmpty())
            panel.rows.append(diffRow(diff, group));
    }
    panel.listsProjects = !panel.rows.isEmpty();
    // The note appears only when hiding unchanged projects leaves nothing; with showIdentical and
    // no projects both list and note stay empty.
    if (panel.rows.isEmpty() && !showIdentical)
        panel.note = QStringLiteral("No projects differ. Tick “Show unchanged projects” to list them all.");
    return panel;
}

CompareDetail::Media mediaLine(const CompareGroup& group, const Comparer::MediaReport& media) {
    CompareDetail::Media line;
    // A report with no media files at all leaves the part hidden, with shown still false.
    if (media.total == 0)
        return line;
    line.shown = true;
    // The green line needs both: no copy missing a file and no copy holding one alone.
    if (media.identical && media.extra.isEmpty()) {
        line.symbol = QStringLiteral("checkmark.seal");
        line.heading = QStringLiteral("Original media: identical in all copies (") +
                       QString::number(media.total) + QStringLiteral(" files, compared by name and size)");
        line.tone = Tone::green;
        return line;
    }
    line.symbol = QStringLiteral("exclamationmark.triangle");
    line.heading = QStringLiteral("Original media differs between copies");
    line.tone = Tone::orange;
    line.bold = true;
    // One line per copy in copy order, copies with nothing missing or extra left out, e.g.
    // "Backup: missing 2 files that exist in another copy; has 1 file the others lack".
    for (const CompareGroup::Copy& copy : group.copies) {
        const int missing = media.missing.value(copy.lib.path, 0);
        const int extra = media.extra.value(copy.lib.path, 0);
        QStringList parts;
        if (missing > 0)
            parts.append(QStringLiteral("missing ") + files(missing) +
                         QStringLiteral(" that exist in another copy"));
        if (extra > 0)
            parts.append(QStringLiteral("has ") + files(extra) + QStringLiteral(" the others lack"));
        if (!parts.isEmpty())
            line.lines.append(copy.lib.volumeName + QStringLiteral(": ") + parts.join(QStringLiteral("; ")));
    }
    return line;
}

CompareDetail::DiffRow diffRow(const CompareGroup::Diff& diff, const CompareGroup& group) {
    CompareDetail::DiffRow row;
    row.key = diff.key;
    QStringList parts;
    // The winner's stored date is shown, falling back to distantPast when the winner has no entry
    // in dates, and Fmt::dateOrDash formats it.
    if (!diff.older.isEmpty()) {
        const QString date = Fmt::dateOrDash(diff.dates.value(diff.winner, RowDate::distantPast()));
        parts.append(QStringLiteral("newest on ") + driveOf(group, diff.winner) + QStringLiteral(" (") +
                     date + QStringLiteral("); older on ") + drivesOf(group, diff.older));
        row.tone = Tone::orange;
    }
    if (!diff.missing.isEmpty()) {
        parts.append(QStringLiteral("missing on ") + drivesOf(group, diff.missing));
        // Missing is checked after older, so a project both older and missing somewhere ends red,
        // its parts joined as "newest on … · missing on …".
        row.tone = Tone::red;
    }
    // With nothing older or missing, the text tells apart saves spread beyond the re-save window
    // from saves that match.
    if (parts.isEmpty())
        parts.append(diff.resaved ? QStringLiteral("same content (re-saved by Final Cut on some copies)")
                                  : QStringLiteral("same in every copy"));
    row.parts = parts.join(QStringLiteral(" · "));
    return row;
}

QString notice() {
    return QStringLiteral("Some libraries were scanned before content comparison existed. Use Scan ▸ Refresh "
                          "Watched Folders to update them; until then their dates are used, which can be "
                          "misleading.");
}

QStringList help() {
    return {
        QStringLiteral("How copies are compared"),
        QStringLiteral(
            "• Copies are matched by the library's internal ID, so renamed copies and backups are found."),
        QStringLiteral(
            "• Each project gets a fingerprint of its internal structure. Same fingerprint = same "
            "project, whatever its dates say. Final Cut re-saves every project whenever a library is "
            "opened or updated, which changes the dates but not the content."),
        QStringLiteral(
            "• Only when fingerprints differ is a project really different. The copy with the later "
            "save date then holds the newer edit."),
        QStringLiteral(
            "• Original media is compared by file name and size, so a backup that skipped files is "
            "flagged."),
        QStringLiteral("• If nothing was edited since your last backup, the copies show as Identical."),
        QStringLiteral("• Select a library to see the details underneath."),
    };
}

} // namespace pellimor::CompareTexts
