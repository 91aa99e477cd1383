#include "Widgets/ToneColor.h"

#include <QPalette>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

namespace pellimor::test {
namespace {

QString rgba(const QColor& color) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Every view draws a tone in these colours, light and dark; they are the colours the views
// drew before they shared one mapper, pinned so a change to the table shows here.
TEST(ToneColorTest, EachToneHasItsColorInBothLooks) {
    struct Case {
        Tone tone;
        const char* light;
        const char* dark;
    };
    const Case cases[] = {
        {Tone::primary, "0,0,0,255", "255,255,255,255"},
        {Tone::secondary, "0,0,0,128", "255,255,255,140"},
        {Tone::green, "52,199,89,255", "48,209,88,255"},
        {Tone::blue, "0,122,255,255", "10,132,255,255"},
        {Tone::red, "255,59,48,255", "255,69,58,255"},
        {Tone::orange, "255,149,0,255", "255,159,10,255"},
        {Tone::pink, "255,45,85,255", "255,55,95,255"},
        {Tone::teal, "48,176,199,255", "64,200,224,255"},
        {Tone::purple, "175,82,222,255", "191,90,242,255"},
        {Tone::grey, "142,142,147,255", "152,152,157,255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tone));
        EXPECT_EQ(rgba(toneColor(c.tone, false)), QLatin1String(c.light));
        EXPECT_EQ(rgba(toneColor(c.tone, true)), QLatin1String(c.dark));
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
