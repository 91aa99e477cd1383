#pragma once

#include "Browser/BrowserBuild.h"
#include "Browser/BrowserTree.h"
#include "Browser/BuiltTree.h"
#include "Browser/RowMenu.h"
#include "Browser/SearchQuery.h"
#include "Browser/SearchResult.h"
#include "Browser/TreeExpansion.h"
#include "Browser/TreeSort.h"
#include "Catalogue/Records/LibraryInfo.h"
#include "Platform/Clock.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QLabel;
class QPushButton;
class QTableView;

namespace pellimor {

class BrowserDelegate;
class BrowserModel;
class Catalog;
class ColumnAutoFit;
class ColumnChooser;
class PathHoverCard;
class TextMeasurer;
class UiTextMeasurer;

// The library browser: a strip of buttons ("Expand All", "Collapse All", and when they apply
// the update and missing-files buttons), a yellow summary while a search is active, and the
// table of libraries, their events and, below an event, its projects and the search's hits.
//
// The window gives it its inputs on every redraw (present) and hears the selection back
// (selectionEdited); the callbacks open the window's sheets. The view keeps only presentation
// state: which rows are open (TreeExpansion), the sort order, the column arrangement (saved
// under "columns.browser.v3") and the rows it shows.
//
// The tree is built off the main thread (BrowserBuild): every present(), sort and opening or
// closing of rows asks for a build with a snapshot of what it needs, and only the newest
// request's result is applied, in one step, when it comes back (treeApplied()); a build whose
// inputs give the tree shown (TreeCache's key) changes no row. Rows open and close as
// TreeExpansion::isShown says; the user's openings, closings, Expand All and Collapse All are
// applied to the expansion state by the build. The rows change in place where they can, so
// the selection and the scroll position stay where they were; a new search starts the table
// afresh, scrolled to the top, and drops a selection its tree lacks. The columns are fitted
// to their content (BrowserWidths, measured off the main thread too) after every new tree. A
// right click opens the row menu for the row's library (RowMenu), a double click opens that
// library in Final Cut Pro, a click on a row's triangle (or Right and Left) opens and closes
// it, a rest on a library's path opens its path card, and "TovlinRevealRow" scrolls to a row
// the tree shows. Each applied build writes the counts into the UI trace.
//
// Main thread only; the catalogue must outlive it.
class BrowserView final : public QWidget {
    Q_OBJECT
public:
    // What the window gives the browser.
    struct Inputs {
        QList<LibraryInfo> libraries; // shown, already narrowed by the sidebar
        SearchQuery query;
        SearchResult result;
        QString dateMode;                 // "created" shows creation dates
        std::optional<QString> selection; // the window's selected row
        bool groupByDrive = false;        // libraries grouped and tinted by drive
        bool missingForList = false;      // the list may offer the missing-files button
    };

    static const QString& tableName(); // "browser.v3"

    explicit BrowserView(Catalog& catalog, QWidget* parent = nullptr);
    ~BrowserView() override;

    void present(const Inputs& inputs);

    // The window's sheets. Without a missing-files action the view offers neither the button
    // nor the row menu's "Find Missing Files…".
    void setOnMissing(std::function<void(const QList<LibraryInfo>&)> action);
    void setOnUpdate(std::function<void(const QList<LibraryInfo>&)> action);
    void setOnCleanup(std::function<void(const LibraryInfo&)> action);

    // The row menu of `id`'s library, and what choosing one of its entries does.
    QList<RowMenu::Entry> menuEntries(const QString& id) const;
    void choose(const QString& id, RowMenu::Action action);
    // The double click: `id`'s library handed to Final Cut Pro.
    void open(const QString& id);

    // The parts and state, for the window and tests.
    const Inputs& inputs() const { return m_inputs; }
    QTableView* table() const { return m_table; }
    BrowserModel* model() const { return m_model; }
    BrowserDelegate* delegate() const { return m_delegate; }
    PathHoverCard* hoverCard() const { return m_card; }
    QPushButton* expandAllButton() const { return m_expandAll; }
    QPushButton* collapseAllButton() const { return m_collapseAll; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* missingButton() const { return m_missing; }
    QWidget* summaryStrip() const { return m_summary; }
    QLabel* summaryText() const { return m_summaryText; }
    QLabel* summaryImage() const { return m_summaryImage; }
    // The expansion state, the search's counters and the number of library rows of the last
    // applied build.
    const TreeExpansion& expansion() const { return m_expansion; }
    const TreeStats& stats() const;
    qsizetype libraryRows() const;
    // No build is on its way.
    bool isSettled() const { return !m_building; }
    // The build on its way stops where it is, and its rows are never shown (the program ends).
    void stopBuilds() { m_buildStop.request_stop(); }
    // Opens or closes the row, as a click on its triangle does.
    void setRowOpen(const QString& id, bool open);
    const TreeSort& sort() const { return m_sort; }
    // The widths last handed to the column fitter, by header title.
    const QHash<QString, double>& contentWidths() const { return m_widths; }
    // The column the user sees last (it and its cells align trailing).
    QString lastVisibleColumn() const;
    // The user's column arrangement as the header shows it.
    QJsonObject arrangement() const;

Q_SIGNALS:
    // The user selected a row (its identifier), or the selection was cleared.
    void selectionEdited(const std::optional<QString>& id);
    // A build came back and the table shows it.
    void treeApplied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildStrip();
    void buildSummary();
    void buildTable();
    // Asks for a build of the current inputs; `afresh` starts the table anew when it comes.
    void request(bool afresh);
    void edit(TreeExpansion::Edit edit);
    // `previous` is the build the table showed when this one was asked for.
    void applyBuild(qint64 generation, BrowserBuild::Outcome outcome, const void* previous);
    void applyWidths(const QString& key, double scale, QHash<QString, double> widths);
    // On a worker: measures the widths of `shown` and hands them to `view`.
    static void measureOnWorker(const QPointer<BrowserView>& view, const BrowserBuild::Shown& shown,
                                const TextMeasurer& measurer, double scale);
    void measureWidths();
    void showBusy();
    void endBusy();
    // `scroll`: the view brings a newly selected row into sight; a row it showed selected
    // already is left where the rows put it.
    void select(bool scroll = true);
    void refreshStrip();
    void refreshSummary();
    void refreshWidths();
    void arrangementChanged();
    void headerClicked(int logical);
    // Toggles the row's disclosure when the press at `at` (viewport) is on its triangle.
    bool pressedTriangle(const QPoint& at);
    void rowMenu(const QPoint& at);
    void trackPointer(const QPoint& at);
    std::optional<LibraryInfo> libraryFor(const QString& id) const;
    TreeInputs treeInputs() const;

    Catalog& m_catalog;
    std::shared_ptr<const UiTextMeasurer> m_measurer; // shared with the builds that measure
    Inputs m_inputs;
    TreeExpansion m_expansion;          // as the last applied build left it
    QList<TreeExpansion::Edit> m_edits; // the user's changes since, applied by the next build
    QStringList m_expansionQuery;       // the terms the state belongs to once they are applied
    TreeSort m_sort = TreeSort::byName();
    qint64 m_generation = 0;             // one step per build asked for
    std::stop_source m_buildStop;        // of the newest build
    bool m_building = false;             // the newest build has not come back yet
    bool m_pendingAfresh = false;        // a build asked to start the table anew
    bool m_pendingDropSelection = false; // ... and to drop a selection its tree lacks
    // A build that outlasts a moment says so in the status line (not during a scan, whose
    // status it would hide); the line goes back once the build is shown.
    platform::Clock::Call m_busyLater;
    QString m_busyText;
    QString m_statusBefore;
    QHash<QString, double> m_widths;
    // The tree shown before the one whose widths are being measured: let go of once they are
    // in, as a broad result's drop slows every thread that asks the allocator for memory then.
    std::shared_ptr<const BrowserBuild::Shown> m_heldUntilWidths;
    double m_widthScale = 0;
    bool m_presented = false;
    bool m_syncing = false; // the view's own changes of the selection

    std::function<void(const QList<LibraryInfo>&)> m_onMissing;
    std::function<void(const QList<LibraryInfo>&)> m_onUpdate;
    std::function<void(const LibraryInfo&)> m_onCleanup;
    QList<LibraryInfo> m_updateTargets;
    QList<LibraryInfo> m_missingTargets;

    QPushButton* m_expandAll = nullptr;
    QPushButton* m_collapseAll = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_missing = nullptr;
    QWidget* m_summary = nullptr;
    QLabel* m_summaryImage = nullptr;
    QLabel* m_summaryText = nullptr;
    QLabel* m_summaryHint = nullptr;
    QTableView* m_table = nullptr;
    BrowserModel* m_model = nullptr;
    BrowserDelegate* m_delegate = nullptr;
    ColumnChooser* m_chooser = nullptr;
    ColumnAutoFit* m_fitter = nullptr;
    PathHoverCard* m_card = nullptr;
};

} // namespace pellimor
