#include "Widgets/UiFont.h"

#include "App/AppSettings.h"
#include "App/Appearance.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>

namespace pellimor::UiFont {

namespace {

// The resolution fonts are laid out at: the primary screen's logical one, as for QFont's own
// point sizes; 96 without a screen.
double dotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// A desktop font stood in for (setDesktopFont); none: the platform theme's.
std::optional<QFont>& standIn() {
    static std::optional<QFont> font;
    return font;
}

} // namespace

QFont desktopFont() {
    return standIn().value_or(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

void setDesktopFont(const std::optional<QFont>& font) {
    standIn() = font;
}

std::optional<double> desktopPoints(const QFont& platformFont, double dotsPerInch) {
    // Qt's generic themes (no desktop, or one whose theme plugin is not installed) and the
    // offscreen platform hand out this placeholder; a desktop that names its font names a
    // family of its own ("Noto Sans", "Cantarell").
    if (!(platformFont.resolveMask() & QFont::SizeResolved))
        return std::nullopt;
    if (platformFont.family() == QLatin1String("Sans Serif") && platformFont.pointSizeF() == 9)
        return std::nullopt;
    if (platformFont.pointSizeF() > 0)
        return platformFont.pointSizeF();
    if (platformFont.pixelSize() > 0 && dotsPerInch > 0)
        return platformFont.pixelSize() * 72.0 / dotsPerInch;
    return std::nullopt;
}

double desktopBodyPoints() {
    // The platform theme's font, which the application's own font does not hide; a desktop
    // that changes its font while the program runs is followed at the next start.
    static const double platform = [] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return Appearance::kFallbackBodyPoints;
        return Appearance::bodyPoints(
            desktopPoints(QFontDatabase::systemFont(QFontDatabase::GeneralFont), dotsPerInch()), false);
    }();
    if (const std::optional<QFont>& font = standIn())
        return Appearance::bodyPoints(desktopPoints(*font, dotsPerInch()), false);
    return platform;
}

QFont bodyFont() {
    QFont result = desktopFont();
    result.setPointSizeF(desktopBodyPoints() * scale());
    return result;
}

void applyApplicationFont() {
    const QFont body = bodyFont();
    if (QApplication::font() == body)
        return;
    // Also drops the fonts the platform gave particular classes (menus, message boxes), so they
    // share the body too.
    QApplication::setFont(body);
    // Qt tells the widgets that stand by a posted event; told now, every window has the new
    // font before anything that follows the same change measures or lays out against it.
    QEvent change(QEvent::ApplicationFontChange);
    for (QWidget* widget : QApplication::allWidgets())
        QCoreApplication::sendEvent(widget, &change);
}

QFont font(qreal points, std::optional<QFont::Weight> weight, double scale) {
    QFont result = QApplication::font();
    result.setPointSizeF(Appearance::textPoints(points, desktopBodyPoints()) * scale);
    result.setWeight(weight.value_or(QFont::Normal));
    return result;
}

QFont font(qreal points, std::optional<QFont::Weight> weight) {
    return font(points, weight, scale());
}

double scale() {
    return Appearance::fontScale(AppSettings::comfortable());
}

double sizeRatio() {
    return Appearance::textPoints(1, desktopBodyPoints()) * scale();
}

double pixels(double points) {
    return Appearance::textPoints(points, desktopBodyPoints()) * dotsPerInch() / 72.0;
}

void watchComfortableText(QObject* context, std::function<void()> refont) {
    const auto settings = platform::services().settings;
    if (!settings || !context)
        return;
    QObject::connect(settings.get(), &platform::SettingsStore::changed, context,
                     [refont = std::move(refont)](const QString& key) {
                         if (key == AppSettings::Key::comfortableText)
                             refont();
                     });
}

} // namespace pellimor::UiFont
