/*
 * Gives the main window one table view for each of the four modes, each with its own model,
 * delegate and column fitter, and redraws a table from the window's state on request. refresh()
 * gets the rows from TableRows, builds the table with MainTables and measures the content widths
 * with MainTableWidths, then restores the sort indicator and the selection. While refresh() writes
 * the view, m_drawing is set, so the selection handler stays quiet and only the user's own changes
 * are emitted. A header click replaces the state's sort order and emits sortChanged. A right click
 * or a double click looks the row's library up again in the catalogue before acting on it.
 */
#include "Shell/Views/MainTablePages.h"

#include "Browser/SearchQuery.h"
#include "Browser/Views/RowMenuPopup.h"
#include "Catalogue/Store/Catalog.h"
#include "Shell/MainTableWidths.h"
#include "Shell/MainTables.h"
#include "Shell/TableRowMenu.h"
#include "Shell/TableRows.h"
#include "Shell/Views/MainTableDelegate.h"
#include "Shell/Views/RowTableModel.h"
#include "Shell/WindowSettings.h"
#include "Shell/WindowState.h"
#include "Widgets/ColumnAutoFit.h"
#include "Widgets/FavoriteStar.h"
#include "Widgets/UiFont.h"
#include "Widgets/UiTextMeasurer.h"

#include <QHeaderView>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTableView>
#include <utility>

namespace pellimor {

namespace {

// Returns a one-key order, so any secondary keys are dropped. With the current order {field 2,
// ascending}, a click on key 2 gives {2, descending} and a click on key 3 gives {3, ascending}. An
// empty current order always gives ascending.
template <typename Field> SortOrder<Field> clicked(const SortOrder<Field>& current, int key) {
    const auto field = static_cast<Field>(key);
    // The same column again turns its direction round; another column starts ascending.
    const bool ascending =
        !current.isEmpty() && current.first().field == field ? !current.first().ascending : true;
    return SortOrder<Field>{SortKey<Field>{field, ascending}};
}

// An empty order gives {-1, ascending}, a key that stands for no column. refresh() passes it to
// columnOf() for the sort indicator.
template <typename Field> std::pair<int, bool> firstKey(const SortOrder<Field>& order) {
    if (order.isEmpty())
        return {-1, true};
    return {static_cast<int>(order.first().field), order.first().ascending};
}

} // namespace

// Builds the pages in modes() order. The views are children of `parent`, and each view owns its
// model, delegate and fitter.
MainTablePages::MainTablePages(Catalog& catalog, WindowState& state, QWidget* parent)
    : QObject(parent), m_catalog(catalog), m_state(state), m_parent(parent),
      m_measurer(std::make_unique<UiTextMeasurer>()) {
    for (const Mode mode : modes())
        m_pages.insert(mode, build(mode, parent));
}

MainTablePages::~MainTablePages() = default;

const QList<Mode>& MainTablePages::modes() {
    static const QList<Mode> modes{Mode::libraries, Mode::events, Mode::projects, Mode::media};
    return modes;
}

// A mode without a page gets a default Page from value(), so the result is null.
QTableView* MainTablePages::view(Mode mode) const {
    return m_pages.value(mode).view;
}

RowTableModel* MainTablePages::model(Mode mode) const {
    return m_pages.value(mode).model;
}

// Until the first refresh() of `mode`, returns a static empty hash, so the returned reference
// always stays valid.
const QHash<QString, double>& MainTablePages::widths(Mode mode) const {
    static const QHash<QString, double> none;
    const auto it = m_widths.constFind(mode);
    return it == m_widths.cend() ? none : *it;
}

MainTablePages::Page MainTablePages::build(Mode mode, QWidget* parent) {
    Page page;
    page.view = new QTableView(parent);
    // "librariesTable", "eventsTable", "projectsTable", "mediaTable".
    const QString name = mode == Mode::media ? QStringLiteral("media") : rawValue(mode).toLower();
    page.view->setObjectName(name + QStringLiteral("Table"));
    page.model = new RowTableModel(page.view);
    page.view->setModel(page.model);
    page.delegate = new MainTableDelegate(m_catalog, *page.model, page.view);
    page.view->setItemDelegate(page.delegate);
    page.view->setMouseTracking(true);
    page.view->setSelectionBehavior(QAbstractItemView::SelectRows);
    page.view->setSelectionMode(QAbstractItemView::SingleSelection);
    page.view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page.view->setAlternatingRowColors(true);
    page.view->setWordWrap(false);
    page.view->setShowGrid(false);
    page.view->verticalHeader()->setVisible(false);
    page.view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    page.view->verticalHeader()->setDefaultSectionSize(MainTableDelegate::rowHeight());
    QHeaderView* header = page.view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);

    // Every column always shown, in its order; fitted to its content after every rebuild.
    const QList<TableColumn> columns = mode == Mode::libraries  ? MainTables::libraryColumns(QString())
                                       : mode == Mode::events   ? MainTables::eventColumns(QString())
                                       : mode == Mode::projects ? MainTables::projectColumns(QString())
                                                                : MainTables::mediaColumns();
    // Fills the model with the columns and no rows, so the header has sections to size before any
    // data arrives.
    page.model->replace(columns, {});
    QList<ColumnAutoFit::Limits> limits;
    // Builds the limits by logical column index, in the same order as `columns`, so each entry
    // belongs to the section of the same index.
    for (qsizetype logical = 0; logical < columns.size(); ++logical) {
        const TableColumn& column = columns.at(logical);
        // The widths are in points, like the fonts of the cells they hold.
        header->resizeSection(int(logical), int(UiFont::pixels(column.idealWidth)));
        ColumnAutoFit::Limits limit{UiFont::pixels(column.minWidth)};
        if (column.maxWidth)
            limit.maximum = UiFont::pixels(*column.maxWidth);
        limits.append(limit);
    }
    page.fitter = new ColumnAutoFit(page.view);
    page.fitter->setLimits(limits);
    FavoriteStar::repaintOnChange(m_catalog, page.view);

    connect(header, &QHeaderView::sectionClicked, this, [this, mode](int column) { sortBy(mode, column); });
    // Captures `page` by value, which copies only pointers owned by the view. The m_drawing check
    // drops the changes that refresh() and select() make themselves.
    connect(page.view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, page] {
        if (m_drawing)
            return;
        const QModelIndexList rows = page.view->selectionModel()->selectedRows();
        if (rows.isEmpty())
            Q_EMIT selectionEdited(std::nullopt);
        else
            Q_EMIT selectionEdited(page.model->rows().value(rows.first().row()).id);
    });
    connect(page.view, &QWidget::customContextMenuRequested, this,
            [this, mode](const QPoint& at) { menu(mode, at); });
    connect(page.view, &QAbstractItemView::doubleClicked, this,
            [this, mode](const QModelIndex& index) { opened(mode, index); });
    page.view->setContextMenuPolicy(Qt::CustomContextMenu);
    return page;
}

void MainTablePages::refresh(Mode mode, const QList<LibraryInfo>& visible) {
    // The rollback puts m_drawing back on every exit, including the early return for a mode
    // without a table.
    const QScopedValueRollback drawing(m_drawing, true);
    // Reads the settings on every redraw, so a changed date mode shows at the next refresh.
    const WindowSettings settings = WindowSettings::read();
    TableRows::RowInputs in{visible, SearchQuery(m_state.appliedSearch), m_state.searchResult,
                            settings.dateMode};
    const QString installed = m_catalog.installedFCP().value_or(QString());
    MainTables::Table table;
    QHash<QString, double> widths;
    std::pair<int, bool> sortKey;
    switch (mode) {
    case Mode::libraries: {
        const QList<LibraryRow> rows = TableRows::libraryRows(m_catalog, in, m_state.librarySort);
        table = MainTables::libraries(rows, settings.dateMode, installed);
        widths = MainTableWidths::libraryWidths(rows, installed, *m_measurer);
        sortKey = firstKey(m_state.librarySort);
        break;
    }
    case Mode::events: {
        const QList<EventRow> rows = TableRows::eventRows(m_catalog, in, m_state.eventSort);
        table = MainTables::events(rows, settings.dateMode);
        widths = MainTableWidths::eventWidths(rows, *m_measurer);
        sortKey = firstKey(m_state.eventSort);
        break;
    }
    case Mode::projects: {
        const QList<ProjectRow> rows = TableRows::projectRows(m_catalog, in, m_state.projectSort);
        table = MainTables::projects(rows, settings.dateMode);
        widths = MainTableWidths::projectWidths(rows, *m_measurer);
        sortKey = firstKey(m_state.projectSort);
        break;
    }
    case Mode::media: {
        const QList<MediaRow> rows = TableRows::mediaRows(m_catalog, in, m_state.mediaSort);
        table = MainTables::media(rows);
        widths = MainTableWidths::mediaWidths(rows, *m_measurer);
        sortKey = firstKey(m_state.mediaSort);
        break;
    }
    // A mode without a table draws nothing, and m_widths stays as it was.
    default:
        return;
    }
    const Page page = m_pages.value(mode);
    // A new search emphasises other terms in rows that may not have changed.
    const bool newTerms = page.delegate->query().tokens != in.query.tokens;
    page.delegate->setQuery(in.query);
    // Applies the row height again on each redraw, so a new rowHeight() takes effect without
    // rebuilding the view.
    page.view->verticalHeader()->setDefaultSectionSize(MainTableDelegate::rowHeight());
    page.model->replace(table.columns, table.rows);
    if (newTerms)
        page.view->viewport()->update();
    // The fitter gets the widths first. They are then moved into m_widths for widths().
    page.fitter->setContent(widths);
    m_widths[mode] = std::move(widths);

    QHeaderView* header = page.view->horizontalHeader();
    // The sort key is mapped to its column in the current table. When no column matches, the
    // indicator is cleared with section -1.
    if (const std::optional<int> column = page.model->columnOf(sortKey.first))
        header->setSortIndicator(*column, sortKey.second ? Qt::AscendingOrder : Qt::DescendingOrder);
    else
        header->setSortIndicator(-1, Qt::AscendingOrder);
    // Comes last because replace() resets the model, which would drop a selection made earlier.
    select(page);
}

void MainTablePages::select(const Page& page) {
    // With no selection in the state, or a selected id not in this table, any selection left in
    // the view is cleared.
    const std::optional<int> row = m_state.selection ? page.model->rowOf(*m_state.selection) : std::nullopt;
    if (!row) {
        page.view->clearSelection();
        return;
    }
    const QModelIndex index = page.model->index(*row, 0);
    // Selects the whole row and moves the current index to it. When called from refresh(),
    // m_drawing keeps this from being emitted as a user edit.
    page.view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
}

void MainTablePages::sortBy(Mode mode, int column) {
    const Page page = m_pages.value(mode);
    // A column without a sort key leaves every sort order unchanged.
    const std::optional<int> key = page.model->columns().value(column).sortKey;
    if (key) {
        switch (mode) {
        case Mode::libraries:
            m_state.librarySort = clicked(m_state.librarySort, *key);
            break;
        case Mode::events:
            m_state.eventSort = clicked(m_state.eventSort, *key);
            break;
        case Mode::projects:
            m_state.projectSort = clicked(m_state.projectSort, *key);
            break;
        case Mode::media:
            m_state.mediaSort = clicked(m_state.mediaSort, *key);
            break;
        default:
            break;
        }
    }
    // Also puts back the header's indicator for a column that does not sort.
    Q_EMIT sortChanged();
}

void MainTablePages::menu(Mode mode, const QPoint& at) {
    const Page page = m_pages.value(mode);
    const QModelIndex index = page.view->indexAt(at);
    if (!index.isValid())
        return;
    const QString id = page.model->rows().value(index.row()).id;
    // Guards against this object going away while the popup is open. Its members are touched only
    // after `alive` is checked.
    const QPointer<MainTablePages> alive(this);
    const std::optional<RowMenu::Action> chosen =
        RowMenuPopup::exec(TableRowMenu::entries(m_catalog, mode, id), m_parent,
                           page.view->viewport()->mapToGlobal(at), QStringLiteral("tableRowMenu"));
    if (!alive || !chosen)
        return;
    // The catalogue's record as it is after the menu closed; none when it was forgotten meanwhile.
    if (const std::optional<LibraryInfo> library = TableRowMenu::openTarget(m_catalog, mode, id))
        RowMenuPopup::perform(
            m_catalog, *library, *chosen,
            {[this](const LibraryInfo& chosenLibrary) { Q_EMIT cleanupRequested(chosenLibrary); }, {}});
}

void MainTablePages::opened(Mode mode, const QModelIndex& index) {
    if (!index.isValid())
        return;
    // Resolves the clicked row to its library as the menu does. A row whose library can no longer
    // be found opens nothing.
    const QString id = m_pages.value(mode).model->rows().value(index.row()).id;
    // Also for a library whose drive is away: the opener makes its own checks and says why.
    if (const std::optional<LibraryInfo> library = TableRowMenu::openTarget(m_catalog, mode, id))
        m_catalog.openInFCP(*library);
}

} // namespace pellimor
