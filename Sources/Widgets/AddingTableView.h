#pragma once

#include <QList>
#include <QMetaObject>
#include <QTableView>

namespace pellimor {

// A table view of rows of one height (the vertical header's default section size) that, when
// rows are added below the last row it shows, updates its scroll bars and draws nothing.
//
// A table view lays out and redraws all it shows after every change of its rows, and the
// drawing has the row header reckon the place of every row again. A model that hands millions
// of rows over in steps paid for both at every step, for rows no one could see yet. Any other
// change since the last layout (rows removed, moved or added in sight, a reset, columns) lays
// out and redraws as a table view always does.
//
// Main thread only.
class AddingTableView : public QTableView {
public:
    explicit AddingTableView(QWidget* parent = nullptr) : QTableView(parent) {}

    void setModel(QAbstractItemModel* model) override;
    void doItemsLayout() override;

private:
    QList<QMetaObject::Connection> m_watching;
    bool m_addedOutOfSight = false; // since the last layout
    bool m_otherChange = false;     // since the last layout
};

} // namespace pellimor
