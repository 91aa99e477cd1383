/*
 * Replaces a view's header with a SortIndicatorHeader that carries over the old header's settings
 * and its sort indicator. Sections other than the sorted one are sized to their contents without
 * the room QHeaderView keeps for the indicator. The sorted section keeps its full size, so the
 * arrow still fits.
 */
#include "Widgets/SortIndicatorHeader.h"

#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTreeView>

namespace pellimor {

namespace {

// Copies only the settings listed here. With no old header, the new one keeps QHeaderView's
// defaults. The orientation is always horizontal, also for a tree view.
SortIndicatorHeader* replacing(const QHeaderView* old, QWidget* view) {
    auto* header = new SortIndicatorHeader(Qt::Horizontal, view);
    if (old) {
        header->setSectionsMovable(old->sectionsMovable());
        header->setFirstSectionMovable(old->isFirstSectionMovable());
        header->setSectionsClickable(old->sectionsClickable());
        header->setHighlightSections(old->highlightSections());
        header->setStretchLastSection(old->stretchLastSection());
        header->setCascadingSectionResizes(old->cascadingSectionResizes());
        header->setDefaultAlignment(old->defaultAlignment());
        header->setObjectName(old->objectName());
    }
    return header;
}

} // namespace

SortIndicatorHeader::SortIndicatorHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {}

SortIndicatorHeader* SortIndicatorHeader::install(QTableView& view) {
    QHeaderView* old = view.horizontalHeader();
    // The indicator state is read first, because replacing the header deletes `old`. It is applied
    // again afterwards, since the view resets it.
    const bool indicator = old && old->isSortIndicatorShown();
    SortIndicatorHeader* header = replacing(old, &view);
    view.setHorizontalHeader(header); // deletes the old one, and sets the indicator as sorting is
    header->setSortIndicatorShown(indicator);
    return header;
}

SortIndicatorHeader* SortIndicatorHeader::install(QTreeView& view) {
    QHeaderView* old = view.header();
    // Follows the same order as the table view's install.
    const bool indicator = old && old->isSortIndicatorShown();
    SortIndicatorHeader* header = replacing(old, &view);
    view.setHeader(header);
    header->setSortIndicatorShown(indicator);
    return header;
}

// Example: a 120×20 content size with a header margin of 4 gives a width of 120 − (20 + 4) = 96.
// The result is clamped at 0.
QSize SortIndicatorHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!isSortIndicatorShown() || logicalIndex == sortIndicatorSection())
        return size;
    // What QHeaderView added for the indicator: the section's height and the header margin.
    QStyleOptionHeader option;
    initStyleOption(&option);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
    if (orientation() == Qt::Horizontal)
        size.rwidth() = std::max(0, size.width() - (size.height() + margin));
    else
        size.rheight() = std::max(0, size.height() - (size.width() + margin));
    return size;
}

} // namespace pellimor
