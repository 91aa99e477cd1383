/*
 * Turns the Libraries and Projects tables into CSV bytes. table() picks the writer by which record
 * list the content yields. Each row's fields go through text, number, date or yesNo, are joined
 * with commas, and the lines are joined into UTF-8. fileName and otherTabStatus give the export's
 * offered name and the message shown on other tabs.
 */
#include "Tables/CSVExport.h"

#include "Catalogue/Records/Fmt.h"
#include "Tables/TableContent.h"

#include <QStringList>

namespace pellimor::CSVExport {

namespace {

// 2^63: the first double above every qint64.
constexpr double kInt64End = 9223372036854775808.0;

// Each inner quote is doubled before the whole value is wrapped in quotes, so `say "hi"` becomes
// `"say ""hi"""`, and a comma or line feed stays inside its field.
QString text(const QString& value) {
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString number(qint64 value) {
    return QString::number(value);
}

QString date(const QDateTime& value) {
    return text(Fmt::dateOrDash(value));
}

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// Converting a double outside qint64 (or not a number) is undefined, so such a length is
// left out rather than written as whatever the conversion happens to give.
QString wholeSeconds(double seconds) {
    // The test is written negated so that NaN, which fails both comparisons, also gets an empty
    // field. For example, 1e19 is at least 2^63 and gives empty, while -3.7 truncates to -3. The
    // lower bound, exactly -2^63, is itself a valid qint64, so it is inclusive.
    if (!(seconds >= -kInt64End && seconds < kInt64End))
        return QString();
    return number(static_cast<qint64>(seconds));
}

// Joining puts line feeds only between lines, so none follows the last. With no rows, the output
// is the header line alone.
QByteArray joined(QStringList lines) {
    return lines.join(u'\n').toUtf8();
}

} // namespace

std::optional<QString> fileName(Mode mode) {
    switch (mode) {
    case Mode::libraries:
        return QStringLiteral("fcp-libraries.csv");
    case Mode::projects:
        return QStringLiteral("fcp-projects.csv");
    // Every mode other than the two exporting tabs lands here.
    default:
        return std::nullopt;
    }
}

QString otherTabStatus() {
    return QStringLiteral("Export CSV works on the Libraries and Projects tabs.");
}

QByteArray libraries(const QList<LibraryRow>& rows) {
    QStringList lines{QStringLiteral("Library,Drive,Path,Size bytes,Events,Projects,Media files,"
                                     "Reclaimable bytes,Modified,FCP version,Online")};
    for (const LibraryRow& row : rows) {
        lines.append(QStringList{text(row.name), text(row.drive), text(row.path), number(row.size),
                                 number(row.events), number(row.projects), number(row.mediaFiles),
                                 number(row.reclaimable), date(row.modified), text(row.fcp),
                                 yesNo(row.online)}
                         .join(u','));
    }
    return joined(std::move(lines));
}

QByteArray projects(const QList<ProjectRow>& rows) {
    QStringList lines{QStringLiteral("Project,Event,Library,Drive,Path,Length seconds,Format,Modified,"
                                     "Event size bytes,Library size bytes")};
    for (const ProjectRow& row : rows) {
        lines.append(QStringList{text(row.project), text(row.event), text(row.library), text(row.drive),
                                 text(row.path), wholeSeconds(row.duration), text(row.format),
                                 date(row.modified), number(row.eventSize), number(row.librarySize)}
                         .join(u','));
    }
    return joined(std::move(lines));
}

// Library records are asked for first. Content that yields neither kind of record gets no text at
// all, not an empty file.
std::optional<QByteArray> table(const TableContent& content) {
    if (const std::optional<QList<LibraryRow>> rows = content.libraryRecords())
        return libraries(*rows);
    if (const std::optional<QList<ProjectRow>> rows = content.projectRecords())
        return projects(*rows);
    return std::nullopt;
}

} // namespace pellimor::CSVExport
