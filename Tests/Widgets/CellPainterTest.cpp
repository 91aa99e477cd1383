/*
 * Exercises CellPainter's drawing helpers in two ways: by painting onto small offscreen images and
 * sampling pixels against the named colours, and by drawing with a null painter to read back only
 * the tip regions it records. The helpers in the anonymous namespace build filled canvases,
 * compare colours within a tolerance and work out what a translucent colour looks like over a
 * background, so each expected pixel can be derived rather than hard-coded. Each test makes its
 * own canvas, painter and TipRegions, so nothing carries over between tests. The tests that read
 * pixels from a painter they hold call painter.end() first.
 */
#include "Widgets/CellPainter.h"

#include "App/Appearance.h"
#include "App/SizeBar.h"
#include "Widgets/DarkLook.h"
#include "Widgets/IconHitArea.h"
#include "Widgets/NamedColor.h"
#include "Widgets/SizeBarView.h"
#include "Widgets/TipRegions.h"
#include "Widgets/ToneColor.h"
#include "Widgets/UiFont.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>
#include <limits>

using namespace pellimor;

namespace {

// Decimal units, not powers of two, so sizes like 10 * MB and 100 * GB match the "10 MB of 100 GB"
// tooltip text checked below.
constexpr qint64 MB = 1'000'000;
constexpr qint64 GB = 1'000'000'000;

// Every pixel starts as the background. A pixel nothing was drawn on therefore reads back as that
// exact colour, which the online-dot test compares by equality.
QImage canvas(int width, int height, const QColor& background = Qt::white) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    return image;
}

// Within a couple of levels per channel: antialiasing and colour conversions round.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    // Only red, green and blue are compared and alpha is ignored. The bound is inclusive per
    // channel: (230, 230, 230) matches (233, 228, 230) at the default tolerance of 3, but (234,
    // 230, 230) does not.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor over(const QColor& color, qreal opacity, const QColor& background) {
    const auto mix = [&](int c, int b) { return int(std::lround(c * opacity + b * (1 - opacity))); };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                  mix(color.blue(), background.blue()));
}

// Formats a colour for failure messages, so a mismatch prints the sampled value.
std::string rgb(const QColor& c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

// Uses a dark grey background for the dark look and white otherwise. It passes no TipRegions, so
// only the pixels are checked.
QImage sizeBar(const SizeBar& bar, int width, int height, bool dark) {
    QImage image = canvas(width, height, dark ? QColor(40, 40, 40) : QColor(Qt::white));
    QPainter painter(&image);
    CellPainter::drawSizeBar(&painter, QRectF(0, 0, width, height), bar, dark, nullptr);
    return image;
}

} // namespace

// The window must be strictly darker than its text: the case with equal greys is not dark, and a
// saturated blue under yellow counts as dark.
TEST(CellPainter, theDarkLookIsAWindowDarkerThanItsText) {
    struct Case {
        QColor window;
        QColor text;
        bool dark;
    };
    const Case cases[] = {
        {Qt::white, Qt::black, false},
        {Qt::black, Qt::white, true},
        {QColor(53, 53, 53), QColor(236, 236, 236), true},
        {QColor(128, 128, 128), Qt::white, true},
        {QColor(128, 128, 128), Qt::black, false},
        {QColor(0, 0, 160), QColor(255, 255, 0), true}, // saturated colours by their luminance
        {QColor(90, 90, 90), QColor(90, 90, 90), false},
    };
    for (const Case& c : cases) {
        QPalette palette;
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::WindowText, c.text);
        EXPECT_EQ(DarkLook::isDark(palette), c.dark) << rgb(c.window) << " under " << rgb(c.text);
    }
}

// The fields are given in order as two kinds (teal, purple), render files (orange) and the library
// total.
TEST(CellPainter, sizeBarSliversFullBarsAndTracks) {
    const QColor track = namedColor(NamedColor::barTrack, false);
    const QColor darkTrack = namedColor(NamedColor::barTrack, true);
    const QColor orange = namedColor(NamedColor::orange, false);
    const QColor teal = namedColor(NamedColor::teal, false);
    const QColor purple = namedColor(NamedColor::purple, false);

    // 10 MB of render files in 100 GB: a 4-pixel orange sliver, then the track.
    const QImage sliver = sizeBar({0, 0, 10 * MB, 100 * GB}, 200, 10, false);
    // In proportion, 10 MB of 100 GB over 200 pixels is only 0.02 pixel. Pixels 2 and 3 being
    // orange and pixel 6 being track shows the sliver is kept a few pixels wide.
    EXPECT_TRUE(near(sliver.pixelColor(2, 5), orange)) << rgb(sliver.pixelColor(2, 5));
    EXPECT_TRUE(near(sliver.pixelColor(3, 5), orange)) << rgb(sliver.pixelColor(3, 5));
    EXPECT_TRUE(near(sliver.pixelColor(6, 5), track)) << rgb(sliver.pixelColor(6, 5));
    EXPECT_TRUE(near(sliver.pixelColor(100, 5), track)) << rgb(sliver.pixelColor(100, 5));

    // A total of 0: full to the end, split between the kinds.
    const QImage full = sizeBar({GB, GB, 0, 0}, 200, 10, false);
    // With a total of 0, the two equal kinds split the bar at its middle: teal around x = 50,
    // purple around x = 150. Pixel 194 stays a little inside the right edge, away from the
    // outline.
    EXPECT_TRUE(near(full.pixelColor(50, 5), teal)) << rgb(full.pixelColor(50, 5));
    EXPECT_TRUE(near(full.pixelColor(150, 5), purple)) << rgb(full.pixelColor(150, 5));
    EXPECT_TRUE(near(full.pixelColor(194, 5), purple)) << rgb(full.pixelColor(194, 5));

    // Sizes near 2^63 do not overflow: a full bar.
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    // Three sizes of qint64 max could not be summed without overflow. The bar still comes out as
    // equal thirds of 90 pixels: teal at 15, purple at 45 and orange at 84.
    const QImage huge = sizeBar({top, top, top, 10}, 90, 10, false);
    EXPECT_TRUE(near(huge.pixelColor(15, 5), teal));
    EXPECT_TRUE(near(huge.pixelColor(45, 5), purple));
    EXPECT_TRUE(near(huge.pixelColor(84, 5), orange)) << rgb(huge.pixelColor(84, 5));

    // Nothing generated: only the track, darker in the dark look.
    const QImage light = sizeBar({}, 100, 10, false);
    const QImage dark = sizeBar({}, 100, 10, true);
    EXPECT_TRUE(near(light.pixelColor(50, 5), track)) << rgb(light.pixelColor(50, 5));
    EXPECT_TRUE(near(dark.pixelColor(50, 5), darkTrack)) << rgb(dark.pixelColor(50, 5));
    // The exact red channels pin the two track colours, 230 in the light look and 56 in the dark
    // one.
    EXPECT_EQ(darkTrack.red(), 56);
    EXPECT_EQ(track.red(), 230);
    // The outline lies inside the edge and differs from the track.
    EXPECT_FALSE(near(light.pixelColor(50, 0), track, 1)) << rgb(light.pixelColor(50, 0));
}

TEST(CellPainter, sizeBarsInCellsAndPanels) {
    // Insets the cell by 4 on each side and centres a bar 8 high: x = 10 + 4 = 14, width = 100 −
    // 2·4 = 92, y = 20 + (24 − 8)/2 = 28.
    const QRectF cell = CellPainter::sizeBarCellRect(QRectF(10, 20, 100, 24), 4);
    EXPECT_EQ(cell, QRectF(14, 28, 92, 8));

    TipRegions tips;
    const SizeBar bar{0, 0, 10 * MB, 100 * GB};
    // A null painter still records the bar's tip region, so hover text works without any drawing.
    CellPainter::drawSizeBar(nullptr, cell, bar, false, &tips);
    EXPECT_EQ(tips.textAt(cell.center()), bar.tooltip());

    SizeBarView view;
    view.setBar(bar);
    // The standalone view is 10 pixels high, and its tooltip lists the render size and the library
    // total. An empty bar gets its own text.
    EXPECT_EQ(view.sizeHint().height(), 10);
    EXPECT_EQ(view.toolTip(), QStringLiteral("Render (orange)  10 MB\n10 MB of 100 GB in this library."));
    view.setBar({});
    EXPECT_EQ(view.toolTip(), QStringLiteral("Nothing to clear."));
}

TEST(CellPainter, pillsLineUpWithOneTipEach) {
    const QList<Pill> pills = {
        {QStringLiteral("3"), QColor(255, 59, 48), QStringLiteral("3 missing plug-ins")},
        {QStringLiteral("Backup"), QColor(0, 122, 255), QStringLiteral("A backup copy")},
        {QStringLiteral("12"), QColor(255, 149, 0), QStringLiteral("12 missing files")},
    };
    // Repeating at 1.3 checks that the font, the padding and the positions all follow the scale.
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        // 10 of the design's points beside its 13-point body.
        EXPECT_NEAR(CellPainter::pillFont(scale).pointSizeF(),
                    Appearance::textPoints(10, UiFont::desktopBodyPoints()) * scale, 0.01);
        EXPECT_EQ(CellPainter::pillFont(scale).weight(), QFont::Bold);
        TipRegions tips;
        const QRectF area(20, 0, 400, 30);
        // Called with a null painter, drawPills only measures and records tips. It returns the
        // width the pills take.
        const qreal width = CellPainter::drawPills(nullptr, area, pills, 6, scale, &tips);
        ASSERT_EQ(tips.regions().size(), 3);
        const QFontMetricsF metrics(CellPainter::pillFont(scale));
        qreal x = area.left();
        for (qsizetype i = 0; i < pills.size(); ++i) {
            const QRectF r = tips.regions().at(i).area;
            EXPECT_EQ(tips.regions().at(i).text, pills.at(i).tip);
            EXPECT_DOUBLE_EQ(r.left(), x);
            // Each capsule is its label's advance plus 10 wide and the font height plus 2 high,
            // and it is centred vertically in the area. The next pill starts 6 (the spacing) past
            // the previous one's right edge.
            EXPECT_NEAR(r.width(), metrics.horizontalAdvance(pills.at(i).label) + 10, 1e-9);
            EXPECT_NEAR(r.height(), metrics.height() + 2, 1e-9);
            EXPECT_NEAR(r.center().y(), area.center().y(), 1e-9);
            EXPECT_EQ(tips.textAt(r.center()), pills.at(i).tip);
            x = r.right() + 6;
        }
        // The returned width ends at the last pill's right edge, without a trailing spacing.
        EXPECT_NEAR(width, x - 6 - area.left(), 1e-9);
        // Between two pills there is no tip.
        EXPECT_TRUE(tips.textAt(QPointF(tips.regions().at(0).area.right() + 3, 15)).isEmpty());
    }
    // No pills take no width, and a null TipRegions is accepted.
    EXPECT_EQ(CellPainter::drawPills(nullptr, QRectF(0, 0, 100, 20), {}, 6, 1.0, nullptr), 0);
}

TEST(CellPainter, pillCapsulesAreFilledAtTheCallersOpacity) {
    for (const qreal opacity : {0.2, 0.5}) {
        QImage image = canvas(120, 30);
        QPainter painter(&image);
        const Pill pill{QStringLiteral("W"), QColor(0, 122, 255), QStringLiteral("Wide"), opacity};
        TipRegions tips;
        CellPainter::drawPills(&painter, QRectF(10, 0, 100, 30), {pill}, 6, 1.0, &tips);
        painter.end();
        ASSERT_EQ(tips.regions().size(), 1);
        EXPECT_EQ(tips.regions().front().area.left(), 10);
        // Inside the left padding, on the middle line: the capsule's fill, no label.
        const QPoint inPadding(12, 15);
        EXPECT_TRUE(near(image.pixelColor(inPadding), over(pill.color, opacity, Qt::white)))
            << opacity << " " << rgb(image.pixelColor(inPadding));
    }
}

// An engine's pills take their tone's colour in the cell's look and the caller's opacity; a
// cell of pills only sits against its leading edge, or its trailing one when they fit there.
TEST(CellPainter, tonedPillsAndPillCells) {
    const QList<TonePill> toned = {
        {QStringLiteral("3"), Tone::red, QStringLiteral("3 missing plug-ins")},
        {QStringLiteral("needs FCP update"), Tone::blue, QStringLiteral("")},
        {QStringLiteral("12"), Tone::primary, QStringLiteral("12 missing files")},
    };
    QStyleOptionViewItem option;
    option.palette.setColor(QPalette::Text, QColor(1, 2, 3));
    // Copies each label and tip and takes the colour from toneColor for the tone, the dark flag
    // and the option's palette. The last argument becomes every pill's opacity.
    const QList<Pill> pills = CellPainter::tonedPills(toned, true, option, 0.22);
    ASSERT_EQ(pills.size(), 3);
    for (qsizetype i = 0; i < pills.size(); ++i) {
        EXPECT_EQ(pills[i].label, toned[i].label);
        EXPECT_EQ(pills[i].tip, toned[i].tip);
        EXPECT_EQ(pills[i].color, toneColor(toned[i].tone, true, option));
        EXPECT_EQ(pills[i].opacity, 0.22);
    }
    // When no opacity is passed, the pills keep Pill's default opacity.
    EXPECT_EQ(CellPainter::tonedPills(toned, false, option).front().opacity, Pill{}.opacity);

    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        // pillsWidth must agree with what drawPills reports when the area has room for every pill.
        const qreal width = CellPainter::pillsWidth(pills, 4, scale);
        EXPECT_NEAR(width, CellPainter::drawPills(nullptr, QRectF(0, 0, 1000, 20), pills, 4, scale, nullptr),
                    1e-9);
        // Returns −1 when no region was recorded, so "nothing drawn" cannot be mistaken for a real
        // position.
        const auto firstLeft = [&](const QRectF& area, bool trailing) {
            TipRegions tips;
            CellPainter::drawPillCell(nullptr, area, pills, 4, scale, trailing, &tips);
            return tips.regions().isEmpty() ? -1.0 : tips.regions().front().area.left();
        };
        const QRectF roomy(10, 0, width + 50, 20);
        EXPECT_DOUBLE_EQ(firstLeft(roomy, false), 10);
        // Trailing placement right-aligns the pills: left = 10 + (width + 50) − width = 60.
        EXPECT_DOUBLE_EQ(firstLeft(roomy, true), 60);
        const QRectF narrow(10, 0, width - 5, 20);
        // When the pills are wider than the area, trailing placement falls back to the leading
        // edge at 10.
        EXPECT_DOUBLE_EQ(firstLeft(narrow, true), 10);
    }
    EXPECT_EQ(CellPainter::pillsWidth({}, 4, 1.0), 0);
}

TEST(CellPainter, onlineDotsAreGreenOrFadedGreyWithTheirTip) {
    struct Case {
        bool online;
        bool dark;
        qreal diameter;
        QColor expected;
        const char* tip;
    };
    const QColor white(Qt::white);
    const Case cases[] = {
        {true, false, 7, namedColor(NamedColor::green, false), "Drive connected"},
        {true, true, 8, namedColor(NamedColor::green, true), "Drive connected"},
        {false, false, 6, over(namedColor(NamedColor::grey, false), 0.5, white), "Drive not connected"},
        {false, true, 7, over(namedColor(NamedColor::grey, true), 0.5, white), "Drive not connected"},
    };
    for (const Case& c : cases) {
        QImage image = canvas(20, 20);
        QPainter painter(&image);
        TipRegions tips;
        CellPainter::drawOnlineDot(&painter, QPointF(10, 10), c.diameter, c.online, c.dark, &tips);
        painter.end();
        EXPECT_TRUE(near(image.pixelColor(9, 9), c.expected)) << c.tip << " " << rgb(image.pixelColor(9, 9));
        // Just outside the dot: nothing drawn.
        EXPECT_EQ(image.pixelColor(10 + int(c.diameter) / 2 + 2, 10), white);
        ASSERT_EQ(tips.regions().size(), 1);
        // The tip covers the dot's bounding square centred on the point: for diameter 7, (6.5,
        // 6.5, 7, 7).
        EXPECT_EQ(tips.regions().front().area,
                  QRectF(10 - c.diameter / 2, 10 - c.diameter / 2, c.diameter, c.diameter));
        EXPECT_EQ(tips.regions().front().text, QLatin1String(c.tip));
    }
}

TEST(CellPainter, numbersUseDejaVuSansWithDigitsOfOneWidth) {
    struct Case {
        qreal points;
        std::optional<QFont::Weight> weight;
        double scale;
    };
    const Case cases[] = {{11, std::nullopt, 1.0}, {12, QFont::Bold, 1.0}, {11, std::nullopt, 1.3}};
    for (const Case& c : cases) {
        const QFont font = CellPainter::digitFont(c.points, c.weight, c.scale);
        // QFontInfo reports the font actually resolved, not merely the one requested, so this
        // fails if the family is not available.
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
        // The size follows the same text-point mapping as pills, multiplied by the scale.
        EXPECT_NEAR(font.pointSizeF(),
                    Appearance::textPoints(c.points, UiFont::desktopBodyPoints()) * c.scale, 0.01);
        const QFontMetricsF metrics(font);
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        // Each digit 1–9 must advance exactly as far as '0', so columns of numbers line up.
        for (char digit = '1'; digit <= '9'; ++digit)
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero) << digit;
        // So every count of one length is as wide as any other.
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("1.11 GB")),
                         metrics.horizontalAdvance(QStringLiteral("8.88 GB")));
    }
}

namespace {

// Pixels of the highlight's colour (yellow at 60 % over white) in the columns [from, to).
int highlightPixels(const QImage& image, int from, int to) {
    // The highlight is expected as yellow at 60 % over white. A tighter tolerance of 2 keeps the
    // yellow star or text antialiasing from being counted, and the column range is clipped to the
    // image.
    const QColor mark = over(namedColor(NamedColor::yellow, false), 0.6, Qt::white);
    int count = 0;
    for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (near(image.pixelColor(x, y), mark, 2))
                ++count;
        }
    }
    return count;
}

} // namespace

TEST(CellPainter, highlightsFollowTheSpansAndIgnoreBadOnes) {
    const QString text = QStringLiteral("Wedding Day Selects");
    const QFont font = CellPainter::digitFont(12, std::nullopt, 1.0);
    const QFontMetricsF metrics(font);
    // The text is drawn from x = 5, so "Day" spans from the advance of "Wedding " to that of
    // "Wedding Day", each plus 5 and truncated. The checks skip one pixel at each end for
    // antialiasing.
    const int dayStart = int(metrics.horizontalAdvance(QStringLiteral("Wedding "))) + 5;
    const int dayEnd = int(metrics.horizontalAdvance(QStringLiteral("Wedding Day"))) + 5;
    // Starts and lengths at the limits of qsizetype test that start + length is clipped without
    // overflow.
    constexpr qsizetype big = std::numeric_limits<qsizetype>::max();

    struct Case {
        const char* what;
        QList<TextSpan> spans;
        bool day;    // the highlight covers "Day"
        bool others; // and reaches outside it
    };
    // Spans are {start, length} in characters, and "Day" is characters 8–10. {−10, 12} clips to
    // characters 0–1 ("We"), which lies only outside "Day". {8, big} runs to the end, covering
    // "Day" and " Selects".
    const Case cases[] = {
        {"none", {}, false, false},
        {"Day", {{8, 3}}, true, false},
        {"Day in two touching parts", {{8, 1}, {9, 2}}, true, false},
        {"Day twice, overlapping", {{8, 3}, {9, 2}}, true, false},
        {"empty", {{8, 0}}, false, false},
        {"negative length", {{8, -3}}, false, false},
        {"beyond the end", {{40, 5}}, false, false},
        {"before the start", {{-10, 4}}, false, false},
        {"from before the start into the text", {{-10, 12}}, false, true},
        {"a huge length", {{8, big}}, true, true},
        {"a huge start", {{big, big}}, false, false},
        {"the most negative start", {{std::numeric_limits<qsizetype>::min(), big}}, false, false},
    };
    for (const Case& c : cases) {
        QImage image = canvas(400, 24);
        QPainter painter(&image);
        CellPainter::drawHighlighted(&painter, QRectF(5, 0, 390, 24), text, c.spans, font, Qt::darkBlue,
                                     false);
        painter.end();
        EXPECT_EQ(highlightPixels(image, dayStart + 1, dayEnd - 1) > 0, c.day) << c.what;
        const int outside = highlightPixels(image, 0, dayStart - 1) + highlightPixels(image, dayEnd + 1, 400);
        EXPECT_EQ(outside > 0, c.others) << c.what;
    }

    // Shortened text: spans past what stays visible do no harm, and what is visible still shows.
    QImage narrow = canvas(80, 24);
    QPainter painter(&narrow);
    // In 80 pixels the text is shortened, so {12, 7} ("Selects") falls past what stays visible,
    // while {0, 3} still marks "Wed" near the left.
    CellPainter::drawHighlighted(&painter, QRectF(0, 0, 80, 24), text, {{0, 3}, {12, 7}}, font, Qt::black,
                                 false);
    painter.end();
    EXPECT_GT(highlightPixels(narrow, 0, 10), 0);
}

TEST(CellPainter, starsDrawTheirStateAndTipTheEnlargedTarget) {
    const QColor yellow = namedColor(NamedColor::yellow, false);
    for (const bool favorite : {true, false}) {
        QImage image = canvas(40, 40);
        QPainter painter(&image);
        TipRegions tips;
        const QRectF frame(12, 12, 16, 16);
        CellPainter::drawStar(&painter, frame, favorite, false, &tips);
        painter.end();
        int yellowPixels = 0;
        int inked = 0;
        for (int x = 0; x < 40; ++x) {
            for (int y = 0; y < 40; ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c != QColor(Qt::white)) {
                    ++inked;
                    // Pixel centres are tested, so every inked pixel must lie within the 16×16
                    // frame.
                    EXPECT_TRUE(frame.contains(QPointF(x + 0.5, y + 0.5))) << x << "," << y;
                }
                if (near(c, yellow, 2))
                    ++yellowPixels;
            }
        }
        EXPECT_GT(inked, 20) << favorite;
        // Both states draw more than 20 inked pixels, but only a favourite has more than 20 yellow
        // ones.
        EXPECT_EQ(yellowPixels > 20, favorite);
        ASSERT_EQ(tips.regions().size(), 1);
        // The tip area is the frame grown by iconHitArea with 3, not the frame itself, and its
        // text names the action the click would take.
        EXPECT_EQ(tips.regions().front().area, iconHitArea(frame, 3));
        EXPECT_EQ(tips.regions().front().text,
                  favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"));
    }
}
