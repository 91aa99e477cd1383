/*
 * Builds the label and value rows of a library's detail grid. Context::of takes the update status,
 * installed Final Cut Pro version and comparable libraries from the Catalog once. facts then walks
 * the rows in a fixed order, using the small text helpers here for the media, missing-files,
 * storage, update and copies values. Event counters are summed across all events, and optional
 * rows are added only when their condition holds.
 */
#include "Browser/DetailFacts.h"

#include "Catalogue/Records/Fmt.h"
#include "Catalogue/Store/Catalog.h"
#include "Support/Numbers.h"
#include "Support/PathText.h"

#include <QLocale>
#include <QStringList>

namespace pellimor::DetailFacts {

namespace {

const QString kDash = QStringLiteral("—");

// A damaged catalogue can hold any count; the facts show a full count rather than a wrapped one.
template <typename Field> qint64 eventSum(const LibraryInfo& library, Field field) {
    qint64 sum = 0;
    for (const EventInfo& event : library.events)
        sum = ByteSum::saturatingAdd(sum, event.*field);
    return sum;
}

QString dateOrDash(const std::optional<QDateTime>& date) {
    // A missing date becomes an invalid QDateTime, leaving Fmt::dateOrDash to choose the dash.
    return Fmt::dateOrDash(date.value_or(QDateTime()));
}

} // namespace

Context Context::of(const Catalog& catalog, const LibraryInfo& library) {
    // An absent installed version becomes an empty string.
    return {catalog.updateStatus(library), catalog.installedFCP().value_or(QString()),
            catalog.comparableLibraries()};
}

// The count uses the locale's grouping but the linked number does not: 12345 with 2 linked gives
// "12,345  (2 linked)" in an English locale, and 0 linked gives the count alone.
QString mediaFiles(qint64 count, qint64 linked) {
    QString text = QLocale().toString(count);
    if (linked >= 1)
        text += QStringLiteral("  (") + QString::number(linked) + QStringLiteral(" linked)");
    return text;
}

QString missingFiles(qint64 broken) {
    return QString::number(broken) + QStringLiteral(" linked media file") +
           (broken == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" can't be found");
}

QString storage(const LibraryInfo& library) {
    // Network is checked first, so a library flagged both network and internal shows "Network
    // (NAS)".
    if (library.isNetwork)
        return QStringLiteral("Network (NAS)");
    return library.isInternal ? QStringLiteral("Internal") : QStringLiteral("External");
}

QString updateNote(UpdateStatus update, const QString& installedFCP) {
    switch (update) {
    case UpdateStatus::needsUpdate:
        return QStringLiteral("  — needs updating for FCP ") + installedFCP +
               QStringLiteral("; FCP will offer when you open it");
    case UpdateStatus::tooNew:
        return QStringLiteral("  — newer than your FCP ") + installedFCP +
               QStringLiteral("; update Final Cut Pro to open it");
    // Current and unknown status add nothing; for the other two cases an empty installed version
    // still yields the sentence with no number.
    case UpdateStatus::current:
    case UpdateStatus::unknown:
        break;
    }
    return {};
}

qint64 copiesCount(const LibraryInfo& library, const QList<LibraryInfo>& comparable) {
    // Without an identifier the library counts no copies, even if others also lack one.
    if (!library.libraryIdentifier)
        return 0;
    qint64 count = 0;
    for (const LibraryInfo& other : comparable) {
        // The library itself is counted when it appears in `comparable`.
        if (other.libraryIdentifier == library.libraryIdentifier)
            ++count;
    }
    return count;
}

QString copyDrives(const QString& identifier, const QString& ownPath, const QList<LibraryInfo>& comparable) {
    QStringList drives;
    for (const LibraryInfo& other : comparable) {
        // Only the path tells the library apart from its copies, so another entry at the same path
        // is left out too.
        if (other.libraryIdentifier == identifier && other.path != ownPath)
            drives.append(other.volumeName);
    }
    return drives.join(QStringLiteral(", "));
}

QList<Fact> facts(const LibraryInfo& library, const Context& context) {
    QList<Fact> rows;
    const auto row = [&rows](const QString& label, const QString& value) { rows.append({label, value}); };
    // Summed once here because it both chooses whether the "Missing files" row appears and fills
    // it.
    const qint64 broken = eventSum(library, &EventInfo::brokenLinkCount);

    row(QStringLiteral("Folder"), PathText::enclosingFolder(library.path));
    row(QStringLiteral("Size"), ByteCount::file(library.totalSize()));
    row(QStringLiteral("Events / projects"), QString::number(library.events.size()) + QStringLiteral(" / ") +
                                                 QString::number(library.projectCount()));
    row(QStringLiteral("Media files"), mediaFiles(eventSum(library, &EventInfo::mediaFileCount),
                                                  eventSum(library, &EventInfo::linkedMediaCount)));
    if (broken >= 1)
        row(QStringLiteral("Missing files"), missingFiles(broken));
    row(QStringLiteral("Last modified"), dateOrDash(library.modified));
    row(QStringLiteral("Created"), dateOrDash(library.created));
    // With no recorded version the dash is shown, and the update note still follows it.
    row(QStringLiteral("Saved with FCP"),
        library.fcpVersion.value_or(kDash) + updateNote(context.update, context.installedFCP));
    row(QStringLiteral("Last opened by"), library.lastHost.value_or(kDash));
    row(QStringLiteral("Storage"), storage(library));
    row(QStringLiteral("Scanned"), Fmt::dateOrDash(library.scannedAt));
    if (library.libraryIdentifier) {
        const qint64 copies = copiesCount(library, context.comparable);
        // Two or more are needed, which counts the library itself when listed, e.g. 3 gives "3
        // libraries share this ID: A, B".
        if (copies >= 2)
            row(QStringLiteral("Copies"),
                QString::number(copies) + QStringLiteral(" libraries share this ID: ") +
                    copyDrives(*library.libraryIdentifier, library.path, context.comparable));
    }
    if (library.isBackup)
        row(QStringLiteral("Note"), QStringLiteral("This is an FCP backup"));
    return rows;
}

} // namespace pellimor::DetailFacts
