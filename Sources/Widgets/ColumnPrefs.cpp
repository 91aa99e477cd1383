/*
 * Stores each table's column order and visibility as JSON in the settings store and moves it to
 * and from a QHeaderView. load falls back to the empty customisation when there is no store, no
 * data, or data that is not a JSON object. apply first moves sections into the customisation's
 * order and then sets every declared section's visibility. capture reads the header back in visual
 * order and merges it into the previous customisation through ColumnLayout::arranged.
 */
#include "Widgets/ColumnPrefs.h"

#include "App/ColumnLayout.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"

#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <optional>

namespace pellimor::ColumnPrefs {

QString key(const QString& name) {
    return QStringLiteral("columns.") + name;
}

QJsonObject load(const QString& name) {
    const std::shared_ptr<platform::SettingsStore> settings = platform::services().settings;
    if (!settings)
        return {};
    const std::optional<QByteArray> data = settings->data(key(name));
    if (!data)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    // A parse error and valid JSON that is not an object, such as an array, both give the empty
    // customisation.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

void save(const QJsonObject& customization, const QString& name) {
    const std::shared_ptr<platform::SettingsStore> settings = platform::services().settings;
    if (!settings)
        return;
    settings->setData(key(name), QJsonDocument(customization).toJson(QJsonDocument::Compact));
}

void apply(QHeaderView& header, const QJsonObject& customization, const QStringList& declared,
           const QSet<QString>& hiddenByDefault) {
    const int sections = header.count();
    // Sections and identifiers are paired only up to the shorter list: 5 sections and 4
    // identifiers give 4 columns.
    const int columns = std::min<int>(sections, int(declared.size()));

    int position = 0;
    QSet<int> placed;
    // Fills visual positions 0, 1, 2, and so on in the user's order. Each move shifts later
    // sections, so visualIndex is read afresh each time.
    for (const QString& id : ColumnLayout::order(customization, declared)) {
        const int logical = int(declared.indexOf(id));
        // A column named twice keeps its first place.
        if (logical < 0 || logical >= columns || placed.contains(logical))
            continue;
        placed.insert(logical);
        const int from = header.visualIndex(logical);
        if (from != position)
            header.moveSection(from, position);
        ++position;
    }

    const QSet<QString> hidden = ColumnLayout::hidden(customization, hiddenByDefault);
    // Each declared section is set explicitly, so a section shown earlier is hidden again when the
    // customisation says so.
    for (int logical = 0; logical < columns; ++logical)
        header.setSectionHidden(logical, hidden.contains(declared.at(logical)));
}

QJsonObject capture(const QHeaderView& header, const QStringList& declared,
                    const QSet<QString>& hiddenByDefault, const QJsonObject& previous) {
    const int columns = std::min<int>(header.count(), int(declared.size()));
    QStringList order;
    QSet<QString> hidden;
    // Walks every section in visual order, so the stored order follows what the user sees;
    // sections outside the declared range are dropped.
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (logical < 0 || logical >= columns)
            continue;
        const QString& id = declared.at(logical);
        order.append(id);
        if (header.isSectionHidden(logical))
            hidden.insert(id);
    }
    return ColumnLayout::arranged(previous, order, hidden, hiddenByDefault);
}

} // namespace pellimor::ColumnPrefs
