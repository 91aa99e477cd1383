#pragma once

#include "Browser/BNode.h"
#include "Browser/BrowserBuild.h"
#include "Browser/BrowserColumn.h"
#include "Browser/BrowserLayout.h"
#include "Browser/BrowserRows.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

class QTimer;

namespace pellimor {

// The library browser's table as a Qt model: the rows of the last build (BrowserBuild::Shown) as
// one flat list, each row's cells made only when the view asks for it — libraries, below an open library its
// events, below an open event its projects, hits and "more" rows — each with its depth (kLevelRole) and
// disclosure (kDisclosableRole, kOpenRole), which the delegate draws as indentation and a triangle. A flat
// list takes any change in one step (show()), whatever is open: a tree model makes the view keep a persistent
// index per open row and visit all of them for every row removed. Columns are the declared
// BrowserColumn columns, by logical index. A row is named by its BNode::id.
//
// Display texts are the cells' texts (BrowserCells); what the delegate paints besides text
// (pills, the bar's numbers, the version's meaning) is in Qt::AccessibleTextRole. The
// triangle's state is not in a text: BrowserAccessible reads it from the roles below.
//
// Main thread only.
class BrowserModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int kIdRole = Qt::UserRole + 1;
    // How deep the row lies: 0 for a library, 1 for an event, 2 below.
    static constexpr int kLevelRole = Qt::UserRole + 2;
    // Whether the row has content to disclose, and whether it is disclosed.
    static constexpr int kDisclosableRole = Qt::UserRole + 3;
    static constexpr int kOpenRole = Qt::UserRole + 4;

    explicit BrowserModel(QObject* parent = nullptr);

    // How many rows a reset gives the view at once; later steps grow to twice as many. Tests set
    // a small step.
    void setServingStep(qsizetype step) { m_servingStep = std::max<qsizetype>(1, step); }
    // Whether rows of what is shown are yet to be given to the view.
    bool serving() const;

    // The columns and their titles (the date column's follows the date mode).
    void setColumns(const QList<BrowserColumn>& columns);
    const QList<BrowserColumn>& columns() const { return m_columns; }
    // The user's column arrangement, which decides the columns' alignment
    // (BrowserColumns::fillAlignment): the header's and Qt::TextAlignmentRole's.
    void setCustomization(const QJsonObject& customization);
    Qt::Alignment alignment(int column) const;

    // Shows `shown`, reaching it from the rows shown now as `change` says: in one reset, by
    // moving rows (layoutChanged), or by removing and inserting a few runs of rows and
    // redrawing the changed ones, so the view keeps its selection and scroll position for rows
    // that stay.
    //
    // A reset to more than the serving step's rows gives the view that many, and the rest a step at
    // a time over later turns of the event loop: the view keeps a record of every row it is
    // told of, and millions of them, made at once, hold the main thread on fresh memory. Until
    // then rowCount() is short of the shown rows; indexOf() and the next show() serve them all
    // first.
    void show(std::shared_ptr<const BrowserBuild::Shown> shown, const BrowserLayout::Change& change);
    // What is shown; null before the first show().
    const BrowserBuild::Shown* shown() const { return m_shown.get(); }
    std::shared_ptr<const BrowserBuild::Shown> shownShared() const { return m_shown; }

    // The row at `index`, made when first asked (BrowserLayout::node); null for an invalid index.
    // The pointer holds until the model changes, or until the event loop turns once more.
    const BrowserRows::Row* row(const QModelIndex& index) const;
    // The row's record, without children (the rows after it while it is open); null for an
    // invalid index. Holds as long as row().
    const BNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(const QString& id, int column = 0) const;
    int level(const QModelIndex& index) const;
    // The column's identifier by logical index; empty when out of range.
    QString columnId(int column) const;
    int columnOf(const QString& id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool event(QEvent* event) override;

private:
    // The rows the model answers with: normally the shown rows; while a splice goes on, the
    // first `split` rows of one build's and then the rows of the kept list from `offset` on
    // (BrowserLayout::Change::kept, rows of the new build), so each of its steps is one
    // assignment.
    struct Serving {
        const BrowserBuild::Shown* firstShown = nullptr;
        const BrowserLayout::Slots* first = nullptr;
        qsizetype split = 0;
        const BrowserBuild::Shown* thenShown = nullptr;
        const BrowserLayout::Slots* then = nullptr;
        qsizetype offset = 0;
        qsizetype count = 0;
    };
    void serve(const BrowserBuild::Shown& shown);
    void serveAs(const Serving& serving);
    void splice(const std::shared_ptr<const BrowserBuild::Shown>& old, const BrowserLayout::Change& change);
    // Asks a later turn of the event loop to serve more rows.
    void serveLater();
    // Gives the view the next step of the shown rows, and asks for another turn where more wait.
    void serveMore();
    // Gives the view every shown row it does not have yet.
    void serveAll();
    // Gives the view the shown rows up to `count`, past those it has.
    void serveTo(qsizetype count);
    // The slot at `at` and the build it belongs to.
    std::pair<const BrowserBuild::Shown*, const BrowserLayout::Slot*> slotAt(qsizetype at) const;
    // Lets go of the rows made so far, once nothing can hold one.
    void trimMade() const;

    // The rows made, by position; let go of whenever the rows move, and once there are many.
    struct Made {
        BNode node;
        BrowserRows::Row row;
    };
    mutable QHash<qsizetype, std::shared_ptr<Made>> m_made;
    mutable bool m_trimming = false;

    QList<BrowserColumn> m_columns;
    QJsonObject m_customization;
    QList<Qt::Alignment> m_alignments; // by column, from the customization
    std::shared_ptr<const BrowserBuild::Shown> m_shown;
    Serving m_serving;
    qsizetype m_servingStep = qsizetype(1) << 19; // the first step: 4 MB of the view's record of rows
    QTimer* m_settled = nullptr;                  // the view has taken the last step
    QTimer* m_more = nullptr;                     // serves more rows after a pause
    bool m_changing = false;                      // between the steps of a change: ids are not looked up
};

} // namespace pellimor
