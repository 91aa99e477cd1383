#include "Widgets/SortIndicatorHeader.h"

#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTreeView>

namespace pellimor {

namespace {

// What a view set on its own header, to be set again on the one that replaces it: the views'
// setters reset some of it (clicking, the indicator) as they take a new header.
struct Settings {
    bool movable = false;
    bool firstMovable = false;
    bool clickable = false;
    bool highlight = false;
    bool stretchLast = false;
    bool cascading = false;
    bool indicator = false;
    Qt::Alignment alignment;
    Qt::TextElideMode elide = Qt::ElideRight;
    QString name;

    explicit Settings(const QHeaderView* old) {
        if (!old)
            return;
        movable = old->sectionsMovable();
        firstMovable = old->isFirstSectionMovable();
        clickable = old->sectionsClickable();
        highlight = old->highlightSections();
        stretchLast = old->stretchLastSection();
        cascading = old->cascadingSectionResizes();
        indicator = old->isSortIndicatorShown();
        alignment = old->defaultAlignment();
        // A title cut in a narrow table shows that it is.
        if (old->textElideMode() != Qt::ElideNone)
            elide = old->textElideMode();
        name = old->objectName();
    }

    void applyTo(QHeaderView* header) const {
        header->setSectionsMovable(movable);
        header->setFirstSectionMovable(firstMovable);
        header->setSectionsClickable(clickable);
        header->setHighlightSections(highlight);
        header->setStretchLastSection(stretchLast);
        header->setCascadingSectionResizes(cascading);
        header->setSortIndicatorShown(indicator);
        header->setDefaultAlignment(alignment);
        header->setTextElideMode(elide);
        header->setObjectName(name);
    }
};

} // namespace

SortIndicatorHeader::SortIndicatorHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
    // A title cut in a narrow table shows that it is.
    setTextElideMode(Qt::ElideRight);
}

SortIndicatorHeader* SortIndicatorHeader::install(QTableView& view) {
    const Settings settings(view.horizontalHeader());
    auto* header = new SortIndicatorHeader(Qt::Horizontal, &view);
    view.setHorizontalHeader(header); // deletes the old one
    settings.applyTo(header);
    return header;
}

SortIndicatorHeader* SortIndicatorHeader::install(QTreeView& view) {
    const Settings settings(view.header());
    auto* header = new SortIndicatorHeader(Qt::Horizontal, &view);
    view.setHeader(header);
    settings.applyTo(header);
    return header;
}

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

void SortIndicatorHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (textElideMode() == Qt::ElideNone || option->text.isEmpty())
        return;
    // What the section adds around its title (margins, and the arrow on the sorted one), as
    // its size from its contents counts it.
    const QFontMetrics metrics = option->fontMetrics;
    const int text = metrics.horizontalAdvance(option->text);
    const QSize natural = sectionSizeFromContents(logicalIndex);
    const int around = (orientation() == Qt::Horizontal ? natural.width() : natural.height()) - text;
    const int room = sectionSize(logicalIndex) - std::max(0, around);
    if (text > room)
        option->text = metrics.elidedText(option->text, textElideMode(), std::max(0, room));
}

} // namespace pellimor
