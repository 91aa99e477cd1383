/*
 * Maps symbol names to icons through one constant table searched in order. icon() prefers the
 * desktop theme's icon when the entry names one and otherwise uses the compiled-in SVG at
 * fallbackPath(). tinted() builds on icon(): it renders a pixmap, recolours its shape in one
 * colour and keeps the result in QPixmapCache under a key of name, size, colour and ratio. Names
 * absent from the table give a null icon and a null pixmap.
 */
#include "Widgets/Icons.h"

#include <QPainter>
#include <QPixmapCache>

namespace pellimor::Icons {

namespace {

struct Entry {
    const char* symbol;
    const char* theme; // freedesktop.org icon name, or "" for ours only
};

// Every symbol a view names. A theme name is given only where the freedesktop.org naming
// means the same thing; everything else always draws our own picture.
constexpr Entry kTable[] = {
    {"arrow.3.trianglepath", ""},
    {"arrow.clockwise", "view-refresh"},
    {"arrow.up.circle", "go-up"},
    {"book.closed", ""},
    {"bookmark", ""},
    {"calendar", "x-office-calendar"},
    {"camera.on.rectangle", "camera-photo"},
    {"checkmark.circle.fill", ""},
    {"checkmark.seal", ""},
    {"chevron.down", ""},
    {"chevron.right", ""},
    {"circle", ""},
    {"circle.lefthalf.filled", ""},
    {"doc", "text-x-generic"},
    {"doc.on.doc", "edit-copy"},
    {"eject", "media-eject"},
    {"ellipsis", ""},
    {"exclamationmark.circle", ""},
    {"exclamationmark.triangle", ""},
    {"exclamationmark.triangle.fill", "dialog-warning"},
    {"externaldrive", "drive-removable-media"},
    {"externaldrive.badge.checkmark", ""},
    {"externaldrive.badge.plus", ""},
    {"externaldrive.fill.badge.checkmark", ""},
    {"film", "video-x-generic"},
    {"film.stack", ""},
    {"folder", "folder"},
    {"folder.badge.gearshape", ""},
    {"info.circle", ""},
    {"internaldrive", "drive-harddisk"},
    {"line.3.horizontal.decrease.circle", ""},
    {"lock.shield", ""},
    {"magnifyingglass", "edit-find"},
    {"minus.circle", ""},
    {"network", "network-server"},
    {"pause.circle", "media-playback-pause"},
    {"play.rectangle", "media-playback-start"},
    {"puzzlepiece.extension", ""},
    {"questionmark.circle", "help-about"},
    {"questionmark.circle.fill", ""},
    {"questionmark.folder", ""},
    {"sidebar.trailing", ""},
    {"square.grid.2x2", ""},
    {"square.on.square", ""},
    {"star", "non-starred"},
    {"star.fill", "starred"},
    {"star.square", ""},
    {"stop.circle", "media-playback-stop"},
    {"tag", ""},
    {"tag.fill", ""},
    {"text.magnifyingglass", ""},
    {"trash", "user-trash"},
    {"tray.full", ""},
    {"xmark.circle", "window-close"},
    {"xmark.octagon.fill", ""},
};

// Returns a pointer into the static table, valid for the program's life, or null for an unknown
// name; QLatin1String compares without building a QString per entry.
const Entry* find(const QString& symbol) {
    for (const Entry& entry : kTable) {
        if (symbol == QLatin1String(entry.symbol))
            return &entry;
    }
    return nullptr;
}

} // namespace

QString themeName(const QString& symbol) {
    const Entry* entry = find(symbol);
    // An unknown name and an entry that only uses its own picture both give an empty string.
    return entry ? QString::fromLatin1(entry->theme) : QString();
}

QString fallbackPath(const QString& symbol) {
    // The table is not consulted, so any name gets a path: "star" gives ":/icons/star.svg".
    return QStringLiteral(":/icons/") + symbol + QStringLiteral(".svg");
}

QIcon applicationIcon() {
    // The second argument is used when the theme has no icon of that name or there is no theme.
    return QIcon::fromTheme(QStringLiteral("app.tovlin.Tovlin"),
                            QIcon(QStringLiteral(":/app/app.tovlin.Tovlin.svg")));
}

QStringList symbols() {
    QStringList names;
    for (const Entry& entry : kTable)
        names.append(QString::fromLatin1(entry.symbol));
    return names;
}

QIcon icon(const QString& symbol) {
    const Entry* entry = find(symbol);
    if (!entry)
        return {};
    // Our own icon is built first so it can serve as the fallback fromTheme() returns when the
    // theme lacks the name.
    const QIcon own(fallbackPath(symbol));
    const QString theme = QString::fromLatin1(entry->theme);
    if (theme.isEmpty())
        return own;
    return QIcon::fromTheme(theme, own);
}

QPixmap tinted(const QString& symbol, const QSize& size, const QColor& color, qreal devicePixelRatio) {
    if (!find(symbol) || size.isEmpty())
        return {};
    // The colour includes alpha and the ratio is part of the key, so a 2.0 pixmap never serves a
    // 1.0 request; a 16×16 yellow star at ratio 2 gives
    // "pellimor-icon:star.fill:16x16:#ffffcc00:2".
    const QString key = QStringLiteral("pellimor-icon:%1:%2x%3:%4:%5")
                            .arg(symbol)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.name(QColor::HexArgb))
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;

    pixmap = icon(symbol).pixmap(size, devicePixelRatio);
    // A null pixmap returns before the cache, so it is never stored and a later call tries again.
    if (pixmap.isNull())
        return pixmap;
    // Keep the picture's shape (its alpha) and paint it all in the one colour.
    QPainter painter(&pixmap);
    // SourceIn keeps each pixel's alpha from the icon and takes its colour from the fill, so a
    // translucent colour also scales the shape's alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The rectangle is in logical pixels; on a pixmap with a device pixel ratio the painter scales
    // it to cover every device pixel.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    // The painter is ended before the pixmap is stored, so the cached copy holds the finished
    // tint.
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace pellimor::Icons
