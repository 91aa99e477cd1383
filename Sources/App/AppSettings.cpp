/*
 * Each getter reads one key through CurrentSettings with the default from AppSettings.h, and each
 * setter writes the value back as given. The toolbar list and the window geometry are the only
 * values converted. The toolbar ids are kept as one comma-joined text and cleaned both when read
 * and when written. The geometry is kept as four comma-separated integers and checked when parsed
 * back.
 */
#include "App/AppSettings.h"

#include "Platform/CurrentSettings.h"

namespace pellimor::AppSettings {

using namespace platform::CurrentSettings;

bool comfortable() {
    return flag(Key::comfortableText, Default::comfortableText);
}
void setComfortable(bool on) {
    setFlag(Key::comfortableText, on);
}
QString appearance() {
    return text(Key::appearance, Default::appearance);
}
void setAppearance(const QString& value) {
    setText(Key::appearance, value);
}
bool hideBackups() {
    return flag(Key::hideBackupDrives, Default::hideBackupDrives);
}
void setHideBackups(bool on) {
    setFlag(Key::hideBackupDrives, on);
}
QString dateMode() {
    return text(Key::dateMode, Default::dateMode);
}
void setDateMode(const QString& value) {
    setText(Key::dateMode, value);
}

QString manualDoc() {
    return text(Key::manualDoc, Default::manualDoc);
}
void setManualDoc(const QString& value) {
    setText(Key::manualDoc, value);
}

namespace {

// Each id once, trimmed, without empty ones or ones that would split the stored text.
QStringList cleanIds(const QStringList& ids) {
    QStringList kept;
    for (const QString& id : ids) {
        const QString trimmed = id.trimmed();
        // An id holding "," would come back as two ids after join and split, so it is dropped; a
        // repeated id keeps its first place. Example: " a", " b", "", "a" gives "a", "b".
        if (!trimmed.isEmpty() && !trimmed.contains(u',') && !kept.contains(trimmed))
            kept.append(trimmed);
    }
    return kept;
}

} // namespace

QStringList hiddenToolbarItems() {
    // Splitting the empty default gives one empty part, which cleanIds drops, so nothing is
    // hidden.
    return cleanIds(text(Key::hiddenToolbarItems, Default::hiddenToolbarItems).split(u','));
}
void setHiddenToolbarItems(const QStringList& ids) {
    setText(Key::hiddenToolbarItems, cleanIds(ids).join(u','));
}

std::optional<QRect> mainWindowGeometry() {
    // An absent key reads as empty text, which splits into one part and so fails the count check.
    const QStringList parts = text(Key::mainWindowGeometry, QLatin1StringView()).split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Trimming lets "10, 20, 800, 600" parse; any part that is not a whole number rejects the
        // whole value.
        numbers[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Only width and height must be positive; x and y may be negative, for a screen placed left of
    // or above the primary one.
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}
void setMainWindowGeometry(const QRect& geometry) {
    // Written in the same order and decimal form that mainWindowGeometry parses.
    setText(Key::mainWindowGeometry, QStringLiteral("%1,%2,%3,%4")
                                         .arg(geometry.x())
                                         .arg(geometry.y())
                                         .arg(geometry.width())
                                         .arg(geometry.height()));
}
bool mainWindowMaximized() {
    return flag(Key::mainWindowMaximized, Default::mainWindowMaximized);
}
void setMainWindowMaximized(bool on) {
    setFlag(Key::mainWindowMaximized, on);
}

} // namespace pellimor::AppSettings
