/*
 * Thin accessors over the platform's current-settings store. Each getter reads one key with its
 * default from AppSettings::Key and AppSettings::Default, and each setter writes that key straight
 * through. The toolbar list is the only value that is parsed and cleaned, both when read and when
 * written.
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

// Splits the stored text on commas, trims each id, and drops empty ids and later repeats, so " a,
// ,b,a" reads as a and b.
QStringList hiddenToolbarItems() {
    QStringList ids;
    for (const QString& id : text(Key::hiddenToolbarItems, Default::hiddenToolbarItems).split(u',')) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !ids.contains(trimmed))
            ids.append(trimmed);
    }
    return ids;
}
// Cleans the list as the reader does, and also drops any id holding a comma, since it would split
// into two ids on the next read. An empty list stores an empty text.
void setHiddenToolbarItems(const QStringList& ids) {
    QStringList kept;
    for (const QString& id : ids) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !trimmed.contains(u',') && !kept.contains(trimmed))
            kept.append(trimmed);
    }
    setText(Key::hiddenToolbarItems, kept.join(u','));
}

} // namespace pellimor::AppSettings
