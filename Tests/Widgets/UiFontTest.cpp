#include "Widgets/UiFont.h"

#include "App/AppSettings.h"
#include "Tests/Harness/Scopes.h"

#include <gtest/gtest.h>

using namespace pellimor;

// Offscreen, the platform names no desktop font: the body is 10 points.
TEST(UiFont, sizesAreRatiosOfTheBodyAndFollowLargerText) {
    test::ScopedSettings settings;
    ASSERT_DOUBLE_EQ(UiFont::desktopBodyPoints(), 10.0);
    struct Case {
        bool larger;
        qreal points;
        std::optional<QFont::Weight> weight;
        qreal expectedPoints;
        QFont::Weight expectedWeight;
    };
    // Worked: comfortable off, a 17-point title becomes 17 × 10 / 13 ≈ 13.08 points; on, it stays
    // 17; the weight is passed through either way.
    const Case cases[] = {
        {false, 13, std::nullopt, 10.0, QFont::Normal}, // the body
        {true, 13, std::nullopt, 13.0, QFont::Normal},
        {false, 17, QFont::Bold, 170.0 / 13, QFont::Bold}, // a title, 17/13 of the body
        {true, 17, QFont::Bold, 17.0, QFont::Bold},
        {false, 10, QFont::DemiBold, 100.0 / 13, QFont::DemiBold}, // a caption
        {true, 10, QFont::DemiBold, 10.0, QFont::DemiBold},
    };
    for (const Case& c : cases) {
        AppSettings::setComfortable(c.larger);
        const QFont font = uiFont(c.points, c.weight);
        EXPECT_NEAR(font.pointSizeF(), c.expectedPoints, 0.01) << c.points << " larger=" << c.larger;
        EXPECT_EQ(font.weight(), c.expectedWeight);
        EXPECT_NEAR(UiFont::bodyFont().pointSizeF(), c.larger ? 13.0 : 10.0, 0.01);
        // The manual's page and lengths beside text take the same ratio.
        EXPECT_NEAR(UiFont::sizeRatio() * c.points, c.expectedPoints, 0.01);
    }
    // A 13-point length holds the 10-point body: 10 points at 96 dots per inch.
    EXPECT_NEAR(UiFont::pixels(13), 10.0 * 96 / 72, 0.01);
}

TEST(UiFont, theDesktopsSizeComesFromThePlatformsFontUnlessItIsQtsStandIn) {
    const auto sized = [](const char* family, qreal points) {
        QFont font(QString::fromLatin1(family));
        font.setPointSizeF(points);
        return font;
    };
    QFont pixels(QStringLiteral("Noto Sans"));
    pixels.setPixelSize(15);
    const struct {
        const char* what;
        QFont font;
        std::optional<double> points;
    } cases[] = {
        {"a Plasma desktop", sized("Noto Sans", 10), 10.0},
        {"a GNOME desktop", sized("Cantarell", 11), 11.0},
        {"a size in pixels", pixels, 15 * 72.0 / 96},
        {"the generic theme's stand-in", sized("Sans Serif", 9), std::nullopt},
        {"no size set", QFont(QStringLiteral("Noto Sans")), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> points = UiFont::desktopPoints(c.font, 96);
        // Asserted first so that `*c.points` is never read when one side is empty.
        ASSERT_EQ(points.has_value(), c.points.has_value()) << c.what;
        if (points) {
            EXPECT_NEAR(*points, *c.points, 1e-9) << c.what;
        }
    }
}

TEST(UiFont, watchersHearOnlyLargerTextAndStopWithTheirContext) {
    test::ScopedSettings settings;
    int refonts = 0;
    {
        QObject context;
        // Changing the appearance does not call back, only comfortable text does; once `context`
        // is destroyed, the later change does not call back either.
        UiFont::watchComfortableText(&context, [&] { ++refonts; });
        AppSettings::setComfortable(true);
        AppSettings::setAppearance(QStringLiteral("dark"));
        EXPECT_EQ(refonts, 1);
    }
    AppSettings::setComfortable(false);
    EXPECT_EQ(refonts, 1);
}
