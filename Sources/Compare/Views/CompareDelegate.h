#pragma once

#include "Compare/CNode.h"
#include "Widgets/CellLayoutDelegate.h"

#include <QFontMetricsF>
#include <QString>

namespace pellimor {

class CompareModel;

// Draws the Compare table's cells: the status symbol and coloured label, the online dot
// before a copy's drive, numbers in digits of equal width, dates, the details in the secondary
// colour (shownDetails), and a copy's two "Open" buttons. The buttons are parts of the
// painted cell, not widgets, placed by CellLayoutDelegate's one layout. Font sizes scale with
// "Larger Text"; paddings and the dot do not.
//
// Main thread only.
class CompareDelegate final : public CellLayoutDelegate {
    Q_OBJECT
public:
    // A button's part (CellButton::part).
    enum class Part { folder, finalCut };

    explicit CompareDelegate(const CompareModel& model, QObject* parent = nullptr);

    static QString tip(Part part);

    // The details of `row` as they show `width` pixels wide in `metrics`: whole when they fit. A
    // group's verdict is a sentence, read from its start: shortened at its end. A copy's path
    // gives up its middle first, so that how far behind the copy is ("— 2 older, 1 missing")
    // stays whole; when even that does not fit, the whole line is shortened at its end.
    static QString shownDetails(const CNode& row, const QFontMetricsF& metrics, qreal width);

private:
    void layout(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                TipRegions* tips, QList<CellButton>* buttons) const override;

    const CompareModel& m_model;
};

} // namespace pellimor
