// The app-wide stored settings: keys, defaults and typed reads; the appearance rules.

#include "App/AppSettings.h"

#include "App/Appearance.h"
#include "Tests/Harness/Scopes.h"

#include <gtest/gtest.h>

using namespace pellimor;
using Type = platform::SettingsStore::Type;

namespace {

// ScopedSettings gives the test its own empty store, so every getter here returns its built-in
// default.
TEST(AppSettingsTest, anEmptyStoreReadsTheDefaults) {
    test::ScopedSettings settings;
    EXPECT_FALSE(AppSettings::comfortable());
    EXPECT_EQ(AppSettings::appearance(), QStringLiteral("system"));
    EXPECT_FALSE(AppSettings::hideBackups());
    EXPECT_EQ(AppSettings::dateMode(), QStringLiteral("modified"));
    EXPECT_EQ(AppSettings::manualDoc(), QStringLiteral("Manual"));
    // Reading writes nothing.
    for (const char* key : {"comfortableText", "appearance", "hideBackupDrives", "dateMode", "manualDoc"})
        EXPECT_FALSE(settings.store->contains(QString::fromLatin1(key))) << key;
}

// Flags are stored with the Flag type and texts as text, each under its own key; reading
// comfortable back gives the written true.
TEST(AppSettingsTest, writesKeepTheirTypesUnderTheDocumentedKeys) {
    test::ScopedSettings settings;
    AppSettings::setComfortable(true);
    AppSettings::setAppearance(QStringLiteral("dark"));
    AppSettings::setHideBackups(true);
    AppSettings::setDateMode(QStringLiteral("created"));
    const auto& s = *settings.store;
    EXPECT_TRUE(s.holds(QStringLiteral("comfortableText"), Type::Flag));
    EXPECT_TRUE(s.holds(QStringLiteral("hideBackupDrives"), Type::Flag));
    EXPECT_EQ(s.text(QStringLiteral("appearance")), QStringLiteral("dark"));
    EXPECT_EQ(s.text(QStringLiteral("dateMode")), QStringLiteral("created"));
    EXPECT_TRUE(AppSettings::comfortable());
}

// A stored value is not converted: a flag under "appearance" and an integer under
// "comfortableText" both read as the defaults, "system" and false.
TEST(AppSettingsTest, aValueOfAnotherTypeReadsAsTheDefault) {
    test::ScopedSettings settings;
    settings.store->setFlag(QStringLiteral("appearance"), true);
    settings.store->setInteger(QStringLiteral("comfortableText"), 1);
    EXPECT_EQ(AppSettings::appearance(), QStringLiteral("system"));
    EXPECT_FALSE(AppSettings::comfortable());
}

// Only "dark" and "light", exactly as written, force a scheme; other case, a leading space, an
// empty text or an unknown word all give system.
TEST(AppearanceTest, onlyExactLowerCaseWordsForceAScheme) {
    using S = Appearance::ColorScheme;
    const QList<std::pair<QString, S>> cases{{QStringLiteral("dark"), S::dark},
                                             {QStringLiteral("light"), S::light},
                                             {QStringLiteral("system"), S::system},
                                             {QStringLiteral("Dark"), S::system},
                                             {QStringLiteral("LIGHT"), S::system},
                                             {QStringLiteral(" dark"), S::system},
                                             {QString(), S::system},
                                             {QStringLiteral("sepia"), S::system}};
    for (const auto& [text, scheme] : cases)
        EXPECT_EQ(Appearance::colorScheme(text), scheme) << text.toStdString();
}

// Larger Text scales fonts by 1.3 and the minimum width by the same (1000 to 1250), while the
// minimum height goes from 640 to 760 and a list row from 24 to 34; the default sizes do not
// depend on it.
TEST(AppearanceTest, largerTextScalesFontsAndMinimumSize) {
    EXPECT_DOUBLE_EQ(Appearance::fontScale(false), 1.0);
    EXPECT_DOUBLE_EQ(Appearance::fontScale(true), 1.3);
    EXPECT_EQ(Appearance::mainMinimumSize(false), QSize(1000, 640));
    EXPECT_EQ(Appearance::mainMinimumSize(true), QSize(1250, 760));
    EXPECT_EQ(Appearance::listRowMinimumHeight(false), 24);
    EXPECT_EQ(Appearance::listRowMinimumHeight(true), 34);
    EXPECT_EQ(Appearance::mainDefaultSize(), QSize(1400, 900));
    EXPECT_EQ(Appearance::reportDefaultSize(), QSize(700, 720));
}

// The body is the desktop's size when there is one above zero, else 10 points; Larger Text
// multiplies it by 1.3, so GNOME's 11 becomes 14.3, and a missing, zero or negative size gives 10
// or 13.
TEST(AppearanceTest, theBodyIsTheDesktopsSizeAndLargerTextARatioOnTop) {
    struct Case {
        std::optional<double> desktop;
        bool larger;
        double body;
    };
    const Case cases[] = {
        {10.0, false, 10.0},         // Plasma
        {10.0, true, 13.0},          //
        {11.0, false, 11.0},         // GNOME
        {11.0, true, 14.3},          //
        {std::nullopt, false, 10.0}, // no desktop font
        {std::nullopt, true, 13.0},  //
        {0.0, false, 10.0},          // a size nobody could read
        {-1.0, true, 13.0},          //
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Appearance::bodyPoints(c.desktop, c.larger), c.body, 1e-9)
            << c.desktop.value_or(-99) << " larger=" << c.larger;
    }
}

// textPoints is design × body / 13: a 17-point title under a 10-point body shows at 170/13, about
// 13.08, and 22 under 14.3 gives 24.2.
TEST(AppearanceTest, theDesignsSizesKeepTheirRatioToItsThirteenPointBody) {
    const struct {
        double design, body, shown;
    } cases[] = {
        {13, 10, 10},         // the body is the body
        {17, 13, 17},         // a 13-point body shows the design as it is
        {17, 10, 170.0 / 13}, // a title 1.3 times the body
        {10, 11, 110.0 / 13}, // a small caption under an 11-point body
        {22, 14.3, 24.2},     // the manual's top heading, GNOME's body with Larger Text
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Appearance::textPoints(c.design, c.body), c.shown, 1e-9) << c.design << " / " << c.body;
}

// The available areas of some screens, their panels left out.
const QRect kLaptop(0, 0, 1280, 800);
const QRect kMiddle(0, 0, 1600, 1000);
// This screen's area starts 27 down, below a top panel, and ends at 1080.
const QRect kWide(0, 27, 1920, 1053);

// The default 1400 × 900 is centred in the screen's area: kMiddle gives (1600 − 1400) / 2 = 100
// and (1000 − 900) / 2 = 50; kWide gives x 260 and y 27 + 76.5, kept as 103. A screen smaller than
// the default is filled, from its own origin.
TEST(AppearanceTest, theMainWindowOpensAtTheDesignsSizeOrTheScreensWhicheverIsSmaller) {
    const struct {
        QRect screen;
        QRect opened;
    } cases[] = {
        {kLaptop, QRect(0, 0, 1280, 800)},
        {kMiddle, QRect(100, 50, 1400, 900)},
        {kWide, QRect(260, 103, 1400, 900)},
        {QRect(1920, 0, 1024, 740), QRect(1920, 0, 1024, 740)}, // a small screen beside another
    };
    // No saved place, so the opening geometry alone decides.
    for (const auto& c : cases) {
        EXPECT_EQ(Appearance::mainOpeningGeometry(std::nullopt, {c.screen}), c.opened)
            << c.screen.width() << "x" << c.screen.height();
    }
}

// A saved place is shifted or shrunk into the screen it overlaps most. Hanging off the laptop: 700
// + 1000 passes 1280, so x becomes 280, and 500 + 600 passes 800, so y becomes 200. Off every
// screen, or with zero size, it opens as the first listed screen's default, here kMiddle's.
TEST(AppearanceTest, aSavedPlaceIsKeptInsideTheScreenItIsOn) {
    // Placed at x 1920, so it touches the wide screen's right edge.
    const QRect right(1920, 0, 1280, 800); // a laptop's screen right of the wide one
    const struct {
        const char* what;
        QRect saved;
        QList<QRect> screens;
        QRect opened;
    } cases[] = {
        {"inside its screen: as it was", QRect(40, 60, 1500, 950), {kWide}, QRect(40, 60, 1500, 950)},
        {"on the second screen: stays there",
         QRect(2000, 50, 1000, 700),
         {kWide, right},
         QRect(2000, 50, 1000, 700)},
        {"mostly on the second screen: pulled into it",
         QRect(1800, 100, 1200, 700),
         {kWide, right},
         QRect(1920, 100, 1200, 700)},
        {"larger than its screen now: as large as the screen",
         QRect(0, 0, 1900, 1100),
         {kLaptop},
         QRect(0, 0, 1280, 800)},
        {"hanging off the bottom right: moved up and left",
         QRect(700, 500, 1000, 600),
         {kLaptop},
         QRect(280, 200, 1000, 600)},
        {"above the panel: moved under it", QRect(100, 0, 1000, 700), {kWide}, QRect(100, 27, 1000, 700)},
        {"on a screen that is gone: the primary screen's opening place",
         QRect(2000, 50, 1000, 700),
         {kLaptop},
         QRect(0, 0, 1280, 800)},
        {"far off every screen", QRect(-5000, -5000, 800, 600), {kMiddle, right}, QRect(100, 50, 1400, 900)},
        {"no size: as if none was saved", QRect(10, 10, 0, 0), {kMiddle}, QRect(100, 50, 1400, 900)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Appearance::mainOpeningGeometry(c.saved, c.screens), c.opened) << c.what;
}

// The place is kept as "x,y,width,height" text, a negative x included; a read gives a rectangle
// only for exactly four integers with width and height above zero.
TEST(AppSettingsTest, theMainWindowsPlaceIsKeptAsTextAndOnlyAWholeOneIsRead) {
    test::ScopedSettings settings;
    EXPECT_EQ(AppSettings::mainWindowGeometry(), std::nullopt);
    EXPECT_FALSE(AppSettings::mainWindowMaximized());

    AppSettings::setMainWindowGeometry(QRect(-1200, 35, 1400, 900));
    AppSettings::setMainWindowMaximized(true);
    EXPECT_EQ(settings.store->text(QStringLiteral("mainWindowGeometry")),
              QStringLiteral("-1200,35,1400,900"));
    EXPECT_TRUE(settings.store->holds(QStringLiteral("mainWindowMaximized"), Type::Flag));
    EXPECT_EQ(AppSettings::mainWindowGeometry(), QRect(-1200, 35, 1400, 900));
    EXPECT_TRUE(AppSettings::mainWindowMaximized());

    // Too few or too many parts, letters, a zero width, a negative height and a fraction are each
    // refused.
    for (const char* text :
         {"", "1,2,3", "1,2,3,4,5", "a,b,c,d", "0,0,0,900", "0,0,1400,-1", "0,0,1.5,900"}) {
        settings.store->setText(QStringLiteral("mainWindowGeometry"), QString::fromLatin1(text));
        EXPECT_EQ(AppSettings::mainWindowGeometry(), std::nullopt) << text;
    }
    // A value stored as an integer rather than text is refused too.
    settings.store->setInteger(QStringLiteral("mainWindowGeometry"), 5);
    EXPECT_EQ(AppSettings::mainWindowGeometry(), std::nullopt);
}

} // namespace
