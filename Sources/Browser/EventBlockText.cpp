/*
 * Makes the texts of an event's block in the browser: a summary of size, media count and most
 * common formats, optional missing-files and keywords lines, a project's detail line, its icon
 * name and whether it is the focused project. formats and keywordsLine both rank their count maps
 * through byCount, and summary appends the formats text as it stands. Every function reads only
 * its arguments.
 */
#include "Browser/EventBlockText.h"

#include "Catalogue/Records/Fmt.h"
#include "Support/Numbers.h"
#include "Support/Text.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace pellimor::EventBlockText {

namespace {

// At most three formats are named in the summary and ten keywords in the keywords line.
constexpr qsizetype kShownFormats = 3;
constexpr qsizetype kShownKeywords = 10;
const QString kJoin = QStringLiteral(" · ");

// The entries of a count map, most frequent first, equal counts in code-point order.
QList<std::pair<QString, qint64>> byCount(const QMap<QString, qint64>& counts) {
    QList<std::pair<QString, qint64>> entries;
    entries.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        entries.append({it.key(), it.value()});
    // Higher counts first, and ties in code-point order: {mov 3, mp4 3, wav 5} ranks wav, mov,
    // mp4.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return TextCompare::codePointLess(a.first, b.first);
    });
    return entries;
}

} // namespace

QString summary(const EventInfo& event) {
    // formats brings its own leading " · ", or nothing, so the summary never ends with a stray
    // separator.
    return ByteCount::file(event.totalSize()) + kJoin + QString::number(event.mediaFileCount) +
           QStringLiteral(" media files") + formats(event);
}

QString formats(const EventInfo& event) {
    const QList<std::pair<QString, qint64>> entries = byCount(event.extensions);
    if (entries.isEmpty())
        return {};
    QStringList items;
    // Extensions are upper-cased with their counts: {wav 5, mov 3, mp4 3, jpg 1} gives " · WAV 5,
    // MOV 3, MP4 3", and jpg is dropped.
    for (qsizetype i = 0; i < std::min(entries.size(), kShownFormats); ++i)
        items.append(entries[i].first.toUpper() + u' ' + QString::number(entries[i].second));
    return kJoin + items.join(QStringLiteral(", "));
}

std::optional<QString> missingLine(const EventInfo& event) {
    // Zero or a negative count gives no line.
    if (event.brokenLinkCount < 1)
        return std::nullopt;
    return QString::number(event.brokenLinkCount) + QStringLiteral(" linked files missing");
}

std::optional<QString> keywordsLine(const EventInfo& event) {
    if (!event.keywords || event.keywords->isEmpty())
        return std::nullopt;
    const QList<std::pair<QString, qint64>> entries = byCount(*event.keywords);
    QStringList shown;
    // Keywords are listed without their counts.
    for (qsizetype i = 0; i < std::min(entries.size(), kShownKeywords); ++i)
        shown.append(entries[i].first);
    QString line = shown.join(QStringLiteral(", "));
    // Twelve keywords show the first ten, then " … +2 more".
    if (entries.size() > kShownKeywords)
        line += QStringLiteral(" … +") + QString::number(entries.size() - kShownKeywords) +
                QStringLiteral(" more");
    return line;
}

// Parts follow a fixed order, duration, format, edit date, clips, transitions, markers, audio,
// joined by " · "; a project with none gives an empty string.
QString details(const ProjectInfo& project) {
    QStringList parts;
    if (project.duration)
        parts.append(Fmt::duration(*project.duration));
    if (project.format)
        parts.append(*project.format);
    if (project.modified)
        parts.append(QStringLiteral("edited ") + Fmt::dateOrDash(*project.modified));
    if (project.clipCount > 0)
        parts.append(QString::number(project.clipCount) + QStringLiteral(" clips"));
    if (project.transitionCount > 0)
        parts.append(QString::number(project.transitionCount) + QStringLiteral(" transitions"));
    // Counts come from the catalogue as stored; a sum that cannot be written is as large as can be.
    if (ByteSum::saturatingAdd(project.keywordMarkers, project.favoriteMarkers) > 0)
        parts.append(QString::number(project.keywordMarkers) + QStringLiteral(" keywords, ") +
                     QString::number(project.favoriteMarkers) + QStringLiteral(" favourites"));
    // Only a false value adds "no audio".
    if (project.hasAudio == false)
        parts.append(QStringLiteral("no audio"));
    return parts.join(kJoin);
}

QString symbol(const ProjectInfo& project) {
    // The match is case-insensitive by the locale, so "Snapshot" and "SNAPSHOT" both get the
    // camera icon.
    return TextFold::localizedCaseInsensitiveContains(project.name, QStringLiteral("snapshot"))
               ? QStringLiteral("camera.on.rectangle")
               : QStringLiteral("film");
}

bool isFocused(const std::optional<ProjectFocus>& focus, const QString& event, const ProjectInfo& project) {
    // With no focus nothing is focused; otherwise ProjectFocus::names decides for this event and
    // project name.
    return focus && focus->names(event, project.name);
}

} // namespace pellimor::EventBlockText
