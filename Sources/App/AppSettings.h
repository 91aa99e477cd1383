#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

// The program's app-wide stored settings (the look, the date column, the manual's page and the
// "Working Drives Only" filter, which the catalogue's shown libraries apply too), read and
// written through the platform's settings store (platform::services().settings). The scan's
// own settings live with the catalogue (Catalogue/Records/ScanSettings). A key that is absent, or
// holds a value of another type, reads as its default; nothing is written until a control or a
// menu item changes a value. Every window that uses one of these keys reads it here, so a key
// always has the same default everywhere. Safe from any thread (the store has its lock).
namespace pellimor::AppSettings {

namespace Key {
inline constexpr QLatin1StringView comfortableText{"comfortableText"};
inline constexpr QLatin1StringView appearance{"appearance"};
inline constexpr QLatin1StringView hideBackupDrives{"hideBackupDrives"};
inline constexpr QLatin1StringView dateMode{"dateMode"};
inline constexpr QLatin1StringView manualDoc{"manualDoc"};
inline constexpr QLatin1StringView hiddenToolbarItems{"hiddenToolbarItems"};
inline constexpr QLatin1StringView mainWindowGeometry{"mainWindowGeometry"};
inline constexpr QLatin1StringView mainWindowMaximized{"mainWindowMaximized"};
} // namespace Key

namespace Default {
inline constexpr bool comfortableText = false;
inline constexpr QLatin1StringView appearance{"system"};
inline constexpr bool hideBackupDrives = false;
inline constexpr QLatin1StringView dateMode{"modified"};
inline constexpr QLatin1StringView manualDoc{"Manual"};
inline constexpr QLatin1StringView hiddenToolbarItems{""}; // every item shown
inline constexpr bool mainWindowMaximized = false;
} // namespace Default

bool comfortable(); // "Larger Text"
void setComfortable(bool on);
QString appearance(); // "system", "light", "dark" — or whatever else was stored
void setAppearance(const QString& value);
bool hideBackups(); // "Working Drives Only": only a stored flag switches it on
void setHideBackups(bool on);
QString dateMode(); // "modified" or "created" — or whatever else was stored
void setDateMode(const QString& value);

// The document the manual window shows: "Manual" or "What's New".
QString manualDoc();
void setManualDoc(const QString& value);

// The main window's toolbar items the user hid, by their ids, kept as one text of ids joined
// by ","; the hidden ones are kept rather than the shown ones, so an item a later version adds
// shows until it is hidden. Empty ids are dropped; ids no item has are kept as they are.
QStringList hiddenToolbarItems();
void setHiddenToolbarItems(const QStringList& ids);

// The main window's place and size when it was last closed: its geometry without the window
// system's frame, kept as the text "x,y,width,height". None when absent, or when the text is
// not four whole numbers with a positive width and height.
std::optional<QRect> mainWindowGeometry();
void setMainWindowGeometry(const QRect& geometry);
// Whether the main window was maximised when it was last closed; its geometry is then the one
// it goes back to.
bool mainWindowMaximized();
void setMainWindowMaximized(bool on);

} // namespace pellimor::AppSettings
