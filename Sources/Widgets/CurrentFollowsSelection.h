#pragma once

class QAbstractItemView;
class QItemSelection;

namespace pellimor {

// Call on a change of `view`'s selection that the view did not make for its owner, with the
// rows or cells it newly selected. A click or a key moves the current cell first and selects
// with it; a selection made without them (a screen reader through the accessibility
// interface's table, or a cell's Toggle action) leaves the current cell where it was, so the
// next arrow key would start from a row that is not the one selected, and the screen reader's
// focus would stay there too. This moves the current cell to the first newly selected row,
// keeping its column and without touching the selection; it does nothing when the current
// cell is among what was selected, or when nothing that can be selected was.
//
// Main thread only.
void currentFollowsSelection(QAbstractItemView& view, const QItemSelection& selected);

} // namespace pellimor
