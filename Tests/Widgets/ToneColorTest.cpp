#include "Widgets/ToneColor.h"

#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace pellimor::test {
namespace {

// The backgrounds tones are drawn on: a table's base in the light look (white) and in the dark
// look (the dark palette's base).
const QColor kLightBase(255, 255, 255);
const QColor kDarkBase(36, 36, 36);

const Tone kAllTones[] = {Tone::primary, Tone::secondary, Tone::green, Tone::blue,   Tone::red,
                          Tone::orange,  Tone::pink,      Tone::teal,  Tone::purple, Tone::grey};
// The tones that are a colour, not a shade of the text.
const Tone kColouredTones[] = {Tone::green, Tone::blue, Tone::red,   Tone::orange,
                               Tone::pink,  Tone::teal, Tone::purple};

// `color` as it shows when drawn over `background`.
QColor over(const QColor& color, const QColor& background) {
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
                            float(color.greenF() * a + background.greenF() * (1 - a)),
                            float(color.blueF() * a + background.blueF() * (1 - a)));
}

// The relative luminance and contrast ratio of the web's accessibility guidelines.
double luminance(const QColor& color) {
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// How far apart two hues lie on the colour wheel, in degrees.
int hueApart(const QColor& a, const QColor& b) {
    const int apart = std::abs(a.hsvHue() - b.hsvHue());
    return std::min(apart, 360 - apart);
}

QColor shown(Tone tone, bool dark) {
    return over(toneColor(tone, dark), dark ? kDarkBase : kLightBase);
}

// What each tone is for, in either look on its table: text in primary reads at full contrast,
// secondary is dimmed but still readable, and every coloured tone (a pill, a symbol, a figure
// that needs attention) stands out from the background.
TEST(ToneColorTest, EveryToneReadsOnTheBackgroundOfItsLook) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QColor base = dark ? kDarkBase : kLightBase;
        const double primary = contrast(shown(Tone::primary, dark), base);
        const double secondary = contrast(shown(Tone::secondary, dark), base);
        EXPECT_GE(primary, 15.0);
        EXPECT_GE(secondary, 3.5);
        EXPECT_LT(secondary, primary / 2) << "secondary text is not dimmed";
        for (const Tone tone : kAllTones) {
            SCOPED_TRACE(int(tone));
            EXPECT_GE(contrast(shown(tone, dark), base), 2.0);
        }
    }
}

// A tone means one thing in both looks: each coloured tone keeps its hue, and the dark look
// lifts it for the dark background rather than dimming it. Each is the colour its name says, so
// a swap of two tones (a missing file drawn green) shows here.
TEST(ToneColorTest, EachColouredToneIsItsNamedColourInBothLooks) {
    struct Case {
        Tone tone;
        int hue; // the centre of its colour on the wheel
    };
    const Case cases[] = {
        {Tone::red, 0},    {Tone::orange, 35},  {Tone::green, 135}, {Tone::teal, 190},
        {Tone::blue, 210}, {Tone::purple, 280}, {Tone::pink, 345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tone));
        const QColor light = shown(c.tone, false);
        const QColor dark = shown(c.tone, true);
        EXPECT_LE(hueApart(light, QColor::fromHsv(c.hue, 255, 255)), 10);
        EXPECT_LE(hueApart(light, dark), 5);
        EXPECT_GE(light.hsvSaturationF(), 0.5);
        EXPECT_GE(dark.hsvSaturationF(), 0.5);
        EXPECT_GE(contrast(dark, kDarkBase), contrast(toneColor(c.tone, false), kDarkBase));
    }
    // The tones that say no colour (text, dimmed text, "cannot tell") are grey in both looks.
    for (const Tone tone : {Tone::primary, Tone::secondary, Tone::grey})
        for (const bool dark : {false, true})
            EXPECT_LE(shown(tone, dark).hsvSaturationF(), 0.05) << int(tone) << (dark ? " dark" : " light");
}

// Two different coloured tones never look alike: their hues lie apart on the wheel, in either
// look, so a reader tells "missing media" (pink) from "cannot be used here" (red).
TEST(ToneColorTest, DistinctColouredTonesLookDistinct) {
    for (const bool dark : {false, true}) {
        for (const Tone a : kColouredTones) {
            for (const Tone b : kColouredTones) {
                if (a < b) {
                    EXPECT_GE(hueApart(shown(a, dark), shown(b, dark)), 10)
                        << int(a) << " and " << int(b) << (dark ? " (dark)" : " (light)");
                }
            }
        }
    }
}

// In a cell, primary follows the cell's palette and a selected row reads on the highlight:
// its primary is the highlighted text, its secondary the dark look's. Every other tone keeps
// its named colour, selected or not.
TEST(ToneColorTest, ACellsPrimaryAndSecondaryFollowItsPaletteAndSelection) {
    QStyleOptionViewItem option;
    option.palette.setColor(QPalette::Text, QColor(10, 20, 30));
    option.palette.setColor(QPalette::HighlightedText, QColor(200, 210, 220));

    EXPECT_EQ(toneColor(Tone::primary, false, option), QColor(10, 20, 30));
    EXPECT_EQ(toneColor(Tone::primary, true, option), QColor(10, 20, 30));
    EXPECT_EQ(toneColor(Tone::secondary, false, option), toneColor(Tone::secondary, false));
    EXPECT_EQ(toneColor(Tone::secondary, true, option), toneColor(Tone::secondary, true));
    EXPECT_EQ(toneColor(Tone::orange, false, option), toneColor(Tone::orange, false));

    option.state |= QStyle::State_Selected;
    EXPECT_EQ(toneColor(Tone::primary, false, option), QColor(200, 210, 220));
    EXPECT_EQ(toneColor(Tone::secondary, false, option), toneColor(Tone::secondary, true));
    EXPECT_EQ(toneColor(Tone::orange, false, option), toneColor(Tone::orange, false));
    EXPECT_EQ(toneColor(Tone::teal, true, option), toneColor(Tone::teal, true));
}

} // namespace
} // namespace pellimor::test
