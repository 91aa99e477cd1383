/*
 * Turns one table row's BNode into what each of its cells shows: plain texts, tones, pills with
 * tips, and the size bar. accessibleText picks among these same functions by column identifier, so
 * a screen reader hears the texts the delegate paints. Most functions check the node's kind first
 * and give an empty result for rows the column does not apply to. The overloads that take raw
 * counts skip that check, so they can serve rows that are not BNodes.
 */
#include "Browser/BrowserCells.h"

#include "Catalogue/Records/Fmt.h"
#include "Support/Numbers.h"

#include <QStringList>

namespace pellimor::BrowserCells {

// Only libraries and events count here; sizeText, bytesText, reclaimText and the bar's spoken
// tooltip all depend on this test.
bool isContainer(const BNode& node) {
    return node.kind == BNode::Kind::library || node.kind == BNode::Kind::event;
}

QString symbol(const BNode& node) {
    switch (node.kind) {
    case BNode::Kind::library:
        return QStringLiteral("square.grid.2x2");
    case BNode::Kind::event:
        return QStringLiteral("star.square");
    case BNode::Kind::project:
        return QStringLiteral("film");
    case BNode::Kind::media:
        return QStringLiteral("doc");
    case BNode::Kind::keyword:
        return QStringLiteral("tag");
    case BNode::Kind::metaTag:
        return QStringLiteral("tag.fill");
    case BNode::Kind::marker:
        return QStringLiteral("bookmark");
    case BNode::Kind::hit:
        return QStringLiteral("text.magnifyingglass");
    case BNode::Kind::more:
        return QStringLiteral("ellipsis");
    }
    // Reached only for a value outside the enum, since the switch names every kind.
    return {};
}

QList<TonePill> reasonPills(const QStringList& reasons) {
    QList<TonePill> pills;
    // One pill per reason, in the reasons' order, with no tip; an empty list gives no pills.
    for (const QString& reason : reasons)
        pills.append({QStringLiteral("matched: ") + reason, Tone::green, QString()});
    return pills;
}

QList<TonePill> reasonPills(const BNode& node) {
    return reasonPills(node.reasons);
}

double opacity(const BNode& node) {
    // Dimmed rows are the context a search keeps around its matches.
    return node.dim ? 0.45 : 1.0;
}

VersionCell version(const BNode& node) {
    // Non-library rows get an empty text in the secondary tone with no tip, so the cell stays
    // blank.
    if (node.kind != BNode::Kind::library)
        return {QString(), Tone::secondary, QString()};
    return VersionCell::of(node.fcpVersion, node.fcpInstalled, node.update);
}

QString dateText(const BNode& node) {
    // Without a date the cell is empty, which is not the same as the dash Fmt::dateOrDash gives
    // for an early date.
    if (!node.hasDate)
        return {};
    return Fmt::dateOrDash(node.modified);
}

QString sizeText(const BNode& node) {
    return isContainer(node) ? ByteCount::file(node.size) : QString();
}

QString bytesText(const BNode& node, qint64 bytes) {
    // Zero or negative byte counts leave the cell blank; a library with no proxy media shows
    // nothing rather than "0".
    return isContainer(node) && bytes >= 1 ? ByteCount::file(bytes) : QString();
}

QString reclaimText(const BNode& node) {
    if (!isContainer(node))
        return {};
    const qint64 bytes = node.reclaimable();
    // Unlike bytesText, a container with nothing to clear still shows "0 MB", so this column
    // always has a figure for libraries and events.
    return bytes >= 1 ? ByteCount::file(bytes) : QStringLiteral("0 MB");
}

SizeBar bar(const BNode& node) {
    // The bar is filled from the node whatever its kind; only the subject differs, and every kind
    // other than event is called "library".
    SizeBar bar;
    bar.optimized = node.optimized;
    bar.proxy = node.proxy;
    bar.render = node.render;
    bar.total = node.size;
    bar.subject = node.kind == BNode::Kind::event ? QStringLiteral("event") : QStringLiteral("library");
    return bar;
}

QList<TonePill> missingFilesPills(qint64 brokenLinks) {
    // A count of 0 or less gives no pill; 3 gives one pink pill labelled "3" carrying the tip.
    if (brokenLinks <= 0)
        return {};
    return {{QString::number(brokenLinks), Tone::pink,
             QStringLiteral("Linked media files that can't be found. Select the library and use Find Missing "
                            "Files… in the details panel.")}};
}

QList<TonePill> missingFilesPills(const BNode& node) {
    if (node.kind != BNode::Kind::library)
        return {};
    return missingFilesPills(node.missingFiles);
}

QList<TonePill> pluginPills(qint64 missing, qint64 partial) {
    QList<TonePill> pills;
    // The two pills are independent: missing 2 and partial 0 give only a red "2"; missing 0 and
    // partial 1 give only an orange "1 incomplete".
    if (missing >= 1)
        pills.append({QString::number(missing), Tone::red,
                      QStringLiteral("Third-party plug-in packs this library uses that are not installed on "
                                     "this Mac. See the Plug-ins tab.")});
    if (partial >= 1)
        pills.append(
            {QString::number(partial) + QStringLiteral(" incomplete"), Tone::orange,
             QStringLiteral("Plug-in packs that are installed, but some of the items this library uses "
                            "are gone. See the Plug-ins tab.")});
    return pills;
}

QList<TonePill> pluginPills(const BNode& node) {
    if (node.kind != BNode::Kind::library)
        return {};
    return pluginPills(node.missingPlugins, node.partialPlugins);
}

QList<TonePill> alertPills(const BNode& node) {
    // The pill is given only when the row is a library and its node is marked as on a backup
    // drive.
    if (node.kind != BNode::Kind::library || !node.isBackup)
        return {};
    return {{QStringLiteral("backup"), Tone::orange,
             QStringLiteral("This library is on a drive marked as backup")}};
}

QStringList labels(const QList<TonePill>& pills) {
    QStringList list;
    for (const TonePill& pill : pills)
        list.append(pill.label);
    return list;
}

QString accessibleText(const BNode& node, const QString& column) {
    // Joins the pills' labels with ", " and drops their tips.
    const auto joined = [](const QList<TonePill>& pills) { return labels(pills).join(QStringLiteral(", ")); };
    if (column == QLatin1StringView("name")) {
        // The name comes first, then one label per reason, e.g. "Wedding, matched: name".
        QStringList parts{node.name};
        parts.append(labels(reasonPills(node)));
        return parts.join(QStringLiteral(", "));
    }
    if (column == QLatin1StringView("fcp")) {
        const VersionCell cell = version(node);
        // The tip follows the version text after ". " only when there is one.
        return cell.tip.isEmpty() ? cell.text : cell.text + QStringLiteral(". ") + cell.tip;
    }
    if (column == QLatin1StringView("details"))
        return node.details;
    if (column == QLatin1StringView("modified"))
        return dateText(node);
    if (column == QLatin1StringView("size"))
        return sizeText(node);
    if (column == QLatin1StringView("bar"))
        return isContainer(node) ? bar(node).tooltip() : QString();
    if (column == QLatin1StringView("optimized"))
        return bytesText(node, node.optimized);
    if (column == QLatin1StringView("proxy"))
        return bytesText(node, node.proxy);
    if (column == QLatin1StringView("render"))
        return bytesText(node, node.render);
    if (column == QLatin1StringView("reclaimable"))
        return reclaimText(node);
    if (column == QLatin1StringView("missingFiles"))
        return joined(missingFilesPills(node));
    if (column == QLatin1StringView("missingPlugins"))
        return joined(pluginPills(node));
    if (column == QLatin1StringView("alerts"))
        return joined(alertPills(node));
    // Any identifier not listed above reads as empty.
    return {};
}

} // namespace pellimor::BrowserCells
