/*
 * Checks the icon lookup from four sides: the symbol table must match a hand-kept list and the
 * SVGs compiled under ":/icons" one for one, each fallback picture must render at 16 and 32 pixels
 * as a shape on a clear ground, the application icon must render with no icon theme to find, and
 * tinted pixmaps must be one colour. Unknown names must give null or empty results. The rendering
 * checks share the `ink` helper, which counts pixels by alpha and gives the thresholds the tests
 * compare against.
 */
#include "Widgets/Icons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// Pixels with alpha above 200 count as opaque and pixels with alpha exactly 0 count as clear.
// Antialiased edge pixels fall in neither, so opaque plus clear can be less than the pixel total.
struct Ink {
    int opaque = 0;
    int clear = 0;
};

// Reads every pixel through `qAlpha`, one pixel at a time. The images here are at most 64 by 64,
// so this stays cheap.
Ink ink(const QImage& image) {
    Ink result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (alpha > 200)
                ++result.opaque;
            else if (alpha == 0)
                ++result.clear;
        }
    }
    return result;
}

} // namespace

// Every symbol the views name, so a view that asks for one of them never gets a blank.
TEST(Icons, everySymbolTheViewsNameHasAPictureOfOurOwn) {
    const QStringList named = {
        "arrow.3.trianglepath",
        "arrow.clockwise",
        "arrow.up.circle",
        "book.closed",
        "bookmark",
        "calendar",
        "camera.on.rectangle",
        "checkmark.circle.fill",
        "checkmark.seal",
        "chevron.down",
        "chevron.right",
        "circle",
        "circle.lefthalf.filled",
        "doc",
        "doc.on.doc",
        "eject",
        "ellipsis",
        "exclamationmark.circle",
        "exclamationmark.triangle",
        "exclamationmark.triangle.fill",
        "externaldrive",
        "externaldrive.badge.checkmark",
        "externaldrive.badge.plus",
        "externaldrive.fill.badge.checkmark",
        "film",
        "film.stack",
        "folder",
        "folder.badge.gearshape",
        "info.circle",
        "internaldrive",
        "line.3.horizontal.decrease.circle",
        "lock.shield",
        "magnifyingglass",
        "minus.circle",
        "network",
        "pause.circle",
        "play.rectangle",
        "puzzlepiece.extension",
        "questionmark.circle",
        "questionmark.circle.fill",
        "questionmark.folder",
        "sidebar.trailing",
        "square.grid.2x2",
        "square.on.square",
        "star",
        "star.fill",
        "star.square",
        "stop.circle",
        "tag",
        "tag.fill",
        "text.magnifyingglass",
        "trash",
        "tray.full",
        "xmark.circle",
        "xmark.octagon.fill",
    };
    // A set drops repeats, so a set smaller than the list means some symbol is named twice.
    // Comparing sets also ignores the order of the list.
    const QStringList symbols = Icons::symbols();
    const QSet<QString> table(symbols.cbegin(), symbols.cend());
    EXPECT_EQ(table.size(), symbols.size()) << "a symbol named twice";
    EXPECT_EQ(QSet<QString>(named.cbegin(), named.cend()), table);

    // Nothing compiled in that the table does not name, and nothing named that is not there.
    QStringList files = QDir(QStringLiteral(":/icons")).entryList(QDir::Files);
    // Resource entries are file names such as "star.svg". Chopping the four characters of ".svg"
    // leaves the symbol name to compare with the table.
    for (QString& file : files)
        file.chop(int(qstrlen(".svg")));
    EXPECT_EQ(QSet<QString>(files.cbegin(), files.cend()), table);

    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_TRUE(QFile::exists(Icons::fallbackPath(symbol)));
        EXPECT_FALSE(Icons::icon(symbol).isNull());
        // Our own picture draws, at the sizes the views use, as a shape on a clear ground.
        for (const int side : {16, 32}) {
            // The SVG is rendered at the requested side. A failing ASSERT here ends the whole
            // test, not only this symbol's loop.
            const QImage image = QIcon(Icons::fallbackPath(symbol)).pixmap(side, side).toImage();
            ASSERT_EQ(image.size(), QSize(side, side));
            const Ink drawn = ink(image);
            // At side 16, at least 7 opaque pixels (more than 256/40 = 6) and at least 33 clear
            // ones (more than 256/8 = 32) are required. At side 32 the bounds are more than 25 and
            // more than 128.
            EXPECT_GT(drawn.opaque, side * side / 40) << side;
            EXPECT_GT(drawn.clear, side * side / 8) << side;
        }
    }
}

// A window's icon, and the one a dock shows for it, even where no icon theme is installed.
TEST(Icons, theProgramHasItsOwnIconWithoutAnIconTheme) {
    // The search paths and the theme name are global, so they are saved here and restored before
    // any ASSERT can end the test early. The search path points at a folder that does not exist,
    // so the "hicolor" theme finds nothing.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({QDir::tempPath() + QStringLiteral("/no-icon-themes")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QImage picture = Icons::applicationIcon().pixmap(QSize(64, 64)).toImage();
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
    ASSERT_FALSE(picture.isNull());
    // More than a quarter of the 4096 pixels, that is at least 1025, must be opaque.
    EXPECT_GT(ink(picture).opaque, 64 * 64 / 4);
}

TEST(Icons, unknownNamesGiveNothing) {
    EXPECT_TRUE(Icons::icon(QStringLiteral("no.such.symbol")).isNull());
    // An empty name must be treated like an unknown one.
    EXPECT_TRUE(Icons::icon(QString()).isNull());
    EXPECT_TRUE(Icons::tinted(QStringLiteral("no.such.symbol"), QSize(16, 16), Qt::red).isNull());
    EXPECT_TRUE(Icons::themeName(QStringLiteral("no.such.symbol")).isEmpty());
}

TEST(Icons, tintedIconsAreOneColorInTheIconsShape) {
    // The pixmap is measured in device pixels, so at ratio 2 a 16 by 16 request gives a 32 by 32
    // pixmap.
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap pixmap =
            Icons::tinted(QStringLiteral("star.fill"), QSize(16, 16), QColor(255, 204, 0), ratio);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(pixmap.size(), QSize(16, 16) * ratio);
        // Converting to ARGB32, which is not premultiplied, lets `QColor(p)` compare plain colour
        // components. Only fully opaque pixels are checked, because edge pixels are blended with
        // the ground.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        const Ink drawn = ink(image);
        EXPECT_GT(drawn.opaque, 0);
        EXPECT_GT(drawn.clear, 0);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) == 255) {
                    EXPECT_EQ(QColor(p), QColor(255, 204, 0)) << x << "," << y;
                }
            }
        }
    }
    // A different colour is a different picture, not the cached one.
    const QImage red = Icons::tinted(QStringLiteral("star.fill"), QSize(16, 16), Qt::red).toImage();
    // Pixel (8, 8) is the middle of the 16 by 16 star. It must come out red rather than the yellow
    // drawn just before with the same name and size.
    EXPECT_EQ(QColor(red.pixel(8, 8)), QColor(Qt::red));
}
