#include "Tables/Views/MainTablePages.h"

#include "App/AppSettings.h"
#include "Browser/SearchQuery.h"
#include "Browser/Views/RowMenuPopup.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"
#include "Support/AtomicFile.h"
#include "Support/WorkPool.h"
#include "Tables/CSVExport.h"
#include "Tables/MainTableWidths.h"
#include "Tables/MainTables.h"
#include "Tables/TableRowMenu.h"
#include "Tables/TableRows.h"
#include "Tables/Views/MainTableDelegate.h"
#include "Tables/Views/RowTableModel.h"
#include "Widgets/ColumnAutoFit.h"
#include "Widgets/FavoriteStar.h"
#include "Widgets/SortIndicatorHeader.h"
#include "Widgets/UiFont.h"
#include "Widgets/UiTextMeasurer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTableView>
#include <QThreadPool>
#include <limits>
#include <utility>

namespace pellimor {

namespace {

template <typename Field> SortOrder<Field> clicked(const SortOrder<Field>& current, int key) {
    const auto field = static_cast<Field>(key);
    // The same column again turns its direction round; another column starts ascending.
    const bool ascending =
        !current.isEmpty() && current.first().field == field ? !current.first().ascending : true;
    return SortOrder<Field>{SortKey<Field>{field, ascending}};
}

template <typename Field> QList<std::pair<int, bool>> keys(const SortOrder<Field>& order) {
    QList<std::pair<int, bool>> list;
    for (const SortKey<Field>& key : order)
        list.append({static_cast<int>(key.field), key.ascending});
    return list;
}

MainTablePages::Runner poolRunner() {
    return [](std::function<void()> job) { workPool()->start(std::move(job), kShownWorkPriority); };
}

// Lets go of a table's rows on a worker when nothing else holds them: freeing hundreds of
// thousands of records would take the main thread tens of milliseconds.
void releaseContent(std::shared_ptr<const TableContent> content) {
    if (content && content.use_count() == 1)
        releaseOnPool(std::move(content));
}

QString rowsNoun(Mode mode) {
    switch (mode) {
    case Mode::libraries:
        return QStringLiteral("libraries");
    case Mode::events:
        return QStringLiteral("events");
    case Mode::projects:
        return QStringLiteral("projects");
    default:
        return QStringLiteral("media files");
    }
}

// "Sorting 400,000 projects…", "Listing 40,000 events…"; without a count while a search may
// leave out any number of them.
QString busyText(Mode mode, bool sorting, qsizetype rows) {
    const QString verb = sorting ? QStringLiteral("Sorting ") : QStringLiteral("Listing ");
    const QString count = rows >= 0 ? QLocale().toString(qint64(rows)) + u' ' : QString();
    return verb + count + rowsNoun(mode) + QStringLiteral("…");
}

std::optional<QString> exportNoun(Mode mode) {
    if (mode != Mode::libraries && mode != Mode::projects)
        return std::nullopt;
    return rowsNoun(mode);
}

QString exportingText(const QString& noun, qsizetype rows) {
    return QStringLiteral("Exporting %1 %2…").arg(QLocale().toString(qint64(rows)), noun);
}

QString exportedText(const QString& noun, qsizetype rows, const QString& path) {
    return QStringLiteral("Exported %1 %2 to \u201C%3\u201D.")
        .arg(QLocale().toString(qint64(rows)), noun, QFileInfo(path).fileName());
}

} // namespace

MainTablePages::MainTablePages(Catalog& catalog, TableSource& source, QWidget* parent)
    : QObject(parent), m_catalog(catalog), m_source(source), m_parent(parent),
      // It keeps nothing between calls and reads the application's font under Qt's own lock,
      // so the builds on workers share it.
      m_measurer(std::make_shared<UiTextMeasurer>()), m_runner(poolRunner()) {
    for (const Mode mode : modes()) {
        m_pages.insert(mode, build(mode, parent));
        m_builds.insert(mode, Builds());
    }
    // What a table shows follows the libraries, the drives, the media list, drive roles,
    // favourites, the installed Final Cut Pro and the plug-in counts (a `changed()` of its
    // own); the status line, the scan's progress and the like touch none of it.
    for (const auto shown :
         {&Catalog::librariesChanged, &Catalog::mountedChanged, &Catalog::mediaChanged,
          &Catalog::driveRolesChanged, &Catalog::favoritesChanged, &Catalog::installedFCPChanged})
        connect(&m_catalog, shown, this, &MainTablePages::catalogueChanged);
    for (const auto unshown :
         {&Catalog::rootsChanged, &Catalog::volumeSpaceChanged, &Catalog::statusChanged,
          &Catalog::isScanningChanged, &Catalog::progressChanged, &Catalog::pausedJobChanged})
        connect(&m_catalog, unshown, this, [this] { m_changeNamed = true; });
    connect(&m_catalog, &Catalog::changed, this, [this] {
        if (!std::exchange(m_changeNamed, false))
            catalogueChanged();
    });
    // So do the stored settings ("Working drives only" hides libraries, say).
    if (const std::shared_ptr<platform::SettingsStore> settings = platform::services().settings)
        connect(settings.get(), &platform::SettingsStore::changed, this, &MainTablePages::outdated);
}

void MainTablePages::catalogueChanged() {
    m_changeNamed = true;
    outdated();
}

void MainTablePages::outdated() {
    for (Builds& builds : m_builds)
        builds.changedSince = true;
}

MainTablePages::~MainTablePages() {
    stopBuilds();
}

void MainTablePages::stopBuilds() {
    for (Builds& builds : m_builds)
        builds.stop.request_stop();
}

const QList<Mode>& MainTablePages::modes() {
    static const QList<Mode> modes{Mode::libraries, Mode::events, Mode::projects, Mode::media};
    return modes;
}

QTableView* MainTablePages::view(Mode mode) const {
    return m_pages.value(mode).view;
}

RowTableModel* MainTablePages::model(Mode mode) const {
    return m_pages.value(mode).model;
}

const QHash<QString, double>& MainTablePages::widths(Mode mode) const {
    static const QHash<QString, double> none;
    const auto it = m_widths.constFind(mode);
    return it == m_widths.cend() ? none : *it;
}

MainTablePages::Page MainTablePages::build(Mode mode, QWidget* parent) {
    Page page;
    page.view = new QTableView(parent);
    // A plain header would reserve a sort arrow's room on every section, which the fitter
    // then gives to every column.
    SortIndicatorHeader::install(*page.view);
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
    page.model->replace(columns, {});
    QList<ColumnAutoFit::Limits> limits;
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

MainTablePages::View MainTablePages::viewOf(Mode mode) const {
    View view;
    view.filter = m_source.filterKey();
    view.search = m_source.appliedSearch();
    view.dateMode = AppSettings::dateMode();
    view.scale = UiFont::scale();
    switch (mode) {
    case Mode::libraries:
        view.sort = keys(m_source.sorts().librarySort);
        break;
    case Mode::events:
        view.sort = keys(m_source.sorts().eventSort);
        break;
    case Mode::projects:
        view.sort = keys(m_source.sorts().projectSort);
        break;
    case Mode::media:
        view.sort = keys(m_source.sorts().mediaSort);
        break;
    default:
        break;
    }
    return view;
}

TableBuild::Request MainTablePages::request(Mode mode, const QList<LibraryInfo>& visible) const {
    TableBuild::Request request;
    request.mode = mode;
    request.in = {visible, SearchQuery(m_source.appliedSearch()), m_source.searchResult(),
                  AppSettings::dateMode()};
    // Whether each library is online is asked of the disk, on the worker.
    request.mounted = m_catalog.mounted();
    if (mode == Mode::libraries) {
        request.facts = TableRows::catalogueFacts(m_catalog, visible);
        request.copyCounts = m_source.copyCounts();
    }
    if (mode == Mode::media)
        request.media = m_catalog.media();
    request.librarySort = m_source.sorts().librarySort;
    request.eventSort = m_source.sorts().eventSort;
    request.projectSort = m_source.sorts().projectSort;
    request.mediaSort = m_source.sorts().mediaSort;
    request.installed = m_catalog.installedFCP().value_or(QString());
    request.settings = MainTableWidths::Settings::current();
    request.measurer = m_measurer;
    if (const RowTableModel* model = this->model(mode))
        request.shown = model->content();
    request.selection = m_source.selection();
    request.firstRowsFrom = m_firstRowsFrom;
    request.firstRows = m_firstRows;
    return request;
}

void MainTablePages::refresh(Mode mode, const QList<LibraryInfo>& visible) {
    const auto found = m_pages.constFind(mode);
    if (found == m_pages.cend())
        return;
    const Page page = *found;
    const QScopedValueRollback drawing(m_drawing, true);
    page.view->verticalHeader()->setDefaultSectionSize(MainTableDelegate::rowHeight());
    showIndicator(mode);
    Builds& builds = m_builds[mode];
    const View view = viewOf(mode);
    // Nothing it shows has changed since its rows were built (another tab and back, a click
    // on a row): the rows stand.
    if (!builds.running && !builds.waiting && !builds.changedSince && builds.shownView == view &&
        builds.shownResult == m_source.searchResult().id && page.model->content()) {
        select(page);
        return;
    }
    // Only the order differs from the rows shown, which carry their sort keys: the same rows
    // are sorted anew by comparing those keys, their records and widths kept.
    const std::shared_ptr<const TableContent> shown = page.model->content();
    if ((!builds.running || builds.resorting) && !builds.waiting && !builds.changedSince &&
        builds.shownView && builds.shownResult == m_source.searchResult().id && shown && shown->hasKeys() &&
        !builds.firstShown) {
        View reordered = *builds.shownView;
        reordered.sort = view.sort;
        if (reordered == view) {
            resort(mode, ++builds.generation, view, shown);
            return;
        }
    }
    const qint64 generation = ++builds.generation;
    TableBuild::Request request = this->request(mode, visible);
    // Rows for the view already shown change in place, with far fewer steps than first rows
    // and the rest would take: only a table shown anew shows its first rows early.
    if (builds.shownView == view)
        request.firstRowsFrom = std::numeric_limits<qsizetype>::max();
    builds.changedSince = false;
    const bool media = mode == Mode::media;
    const bool searching = request.in.query.isActive();
    const qsizetype rows = TableRows::estimate(mode, visible, searching ? request.media.size() : 0);
    // A build also asks the disk whether each library is online.
    const qsizetype work = media && !searching ? 0 : std::max(rows, visible.size());
    // While a scan runs the table is drawn over and over: the main thread's share stays with
    // the rows that changed.
    if (work <= (m_catalog.isScanning() ? m_inlineRows / 10 : m_inlineRows)) {
        // Small enough to draw at once; whatever was under way for the table is overtaken.
        builds.stop.request_stop();
        builds.running = 0;
        builds.resorting = false;
        builds.firstShown.reset();
        builds.waiting.reset();
        idle(builds);
        if (std::optional<TableBuild::Result> result = TableBuild::run(request))
            apply(mode, view, std::move(*result), request.in.query, request.in.result.id);
        return;
    }
    // The catalogue changed while rows for the same view are being built (a scan, the drives
    // and counts that come in as the window opens): those rows are shown, then built again,
    // rather than thrown away each time so that nothing is shown for a while.
    if (builds.running && builds.runningView == view) {
        builds.waiting = Waiting{generation, std::move(request), view};
        return;
    }
    if (builds.shownView != view && rows >= kBusyRows && !m_catalog.isScanning()) {
        // Only the order differs from the rows shown: they are being sorted.
        std::optional<View> resorted = builds.shownView;
        if (resorted)
            resorted->sort = view.sort;
        const bool sorting = resorted == view;
        busy(builds, busyText(mode, sorting, searching ? -1 : rows));
    }
    start(mode, generation, std::move(request), view);
}

void MainTablePages::resort(Mode mode, qint64 generation, const View& view,
                            std::shared_ptr<const TableContent> shown) {
    Builds& builds = m_builds[mode];
    const SearchQuery query(m_source.appliedSearch());
    const qint64 resultId = m_source.searchResult().id;
    const std::optional<QString> selection = m_source.selection();
    QHash<QString, double> widths = m_widths.value(mode);
    if (shown->size() <= m_inlineRows) {
        builds.stop.request_stop();
        builds.running = 0;
        builds.resorting = false;
        idle(builds);
        if (std::optional<TableBuild::Result> result = TableBuild::resort(shown, view.sort, selection)) {
            result->widths = std::move(widths);
            apply(mode, view, std::move(*result), query, resultId);
        }
        return;
    }
    const std::stop_token stop = begin(builds, generation, view, true);
    if (shown->size() >= kBusyRows && !m_catalog.isScanning())
        busy(builds, busyText(mode, true, shown->size()));
    m_runner([pages = QPointer<MainTablePages>(this), mode, generation, view, shown = std::move(shown),
              selection, widths = std::move(widths), query, resultId, stop]() mutable {
        std::optional<TableBuild::Result> result = TableBuild::resort(shown, view.sort, selection, stop);
        shown.reset();
        if (!result)
            return;
        result->widths = std::move(widths);
        handBack(pages, mode, generation, view, query, resultId, std::move(*result));
    });
}

std::stop_token MainTablePages::begin(Builds& builds, qint64 generation, const View& view, bool resorting) {
    // The older build's result would be dropped; it stops where it is.
    builds.stop.request_stop();
    builds.stop = std::stop_source();
    builds.running = generation;
    builds.runningView = view;
    builds.resorting = resorting;
    builds.firstShown.reset();
    return builds.stop.get_token();
}

void MainTablePages::handBack(const QPointer<MainTablePages>& pages, Mode mode, qint64 generation,
                              const View& view, const SearchQuery& query, qint64 resultId,
                              TableBuild::Result result) {
    // Posted to the application, which outlives every window; the pages are asked for on the
    // main thread, where they can only go away between two events.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [pages, mode, generation, view, query, resultId, result = std::move(result)]() mutable {
            if (pages) {
                pages->finished(mode, generation, view, std::move(result), query, resultId);
            } else {
                releaseContent(std::move(result.content));
                releaseContent(std::move(result.from));
            }
        },
        Qt::QueuedConnection);
}

void MainTablePages::start(Mode mode, qint64 generation, TableBuild::Request request, const View& view) {
    Builds& builds = m_builds[mode];
    const std::stop_token stop = begin(builds, generation, view, false);
    builds.waiting.reset();
    m_runner(
        [pages = QPointer<MainTablePages>(this), mode, generation, view, request = std::move(request), stop] {
            // A long build shows its first rows as soon as their order is known.
            const TableBuild::FirstRows first = [pages, mode, generation,
                                                 query = request.in.query](TableBuild::Result early) {
                if (QCoreApplication* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(
                        app,
                        [pages, mode, generation, query, early = std::move(early)]() mutable {
                            if (pages)
                                pages->firstRows(mode, generation, std::move(early), query);
                        },
                        Qt::QueuedConnection);
            };
            std::optional<TableBuild::Result> result = TableBuild::run(request, stop, first);
            if (result)
                handBack(pages, mode, generation, view, request.in.query, request.in.result.id,
                         std::move(*result));
        });
}

void MainTablePages::finished(Mode mode, qint64 generation, const View& view, TableBuild::Result result,
                              const SearchQuery& query, qint64 resultId) {
    Builds& builds = m_builds[mode];
    if (generation != builds.running) {
        // Overtaken by a newer request: what it shows is not what the window asks for now.
        releaseContent(std::move(result.content));
        releaseContent(std::move(result.from));
        return;
    }
    builds.running = 0;
    builds.resorting = false;
    // The first rows are on show: they stay where they are, and the rest comes after them.
    const std::shared_ptr<const TableContent> first = std::exchange(builds.firstShown, nullptr);
    if (first && model(mode)->content() == first) {
        result.diff = TableDiff::extending(*first, *result.content);
        releaseContent(std::exchange(result.from, first));
    }
    apply(mode, view, std::move(result), query, resultId);
    if (builds.waiting) {
        Waiting next = std::move(*builds.waiting);
        builds.waiting.reset();
        // It goes on from the rows just shown.
        next.request.shown = model(mode)->content();
        next.request.selection = m_source.selection();
        start(mode, next.generation, std::move(next.request), next.view);
        return;
    }
    idle(builds);
}

void MainTablePages::firstRows(Mode mode, qint64 generation, TableBuild::Result early,
                               const SearchQuery& query) {
    Builds& builds = m_builds[mode];
    if (generation != builds.running) {
        releaseContent(std::move(early.content));
        releaseContent(std::move(early.from));
        return;
    }
    const QScopedValueRollback drawing(m_drawing, true);
    const Page page = m_pages.value(mode);
    page.delegate->setQuery(query);
    builds.firstShown = early.content;
    // The columns keep their widths until the whole table is measured.
    releaseContent(page.model->show(std::move(early.content), TableDiff(), nullptr));
    releaseContent(std::move(early.from));
    page.view->viewport()->update();
    select(page, early.selectionRow);
}

void MainTablePages::apply(Mode mode, const View& view, TableBuild::Result result, const SearchQuery& query,
                           qint64 resultId) {
    const QScopedValueRollback drawing(m_drawing, true);
    const Page page = m_pages.value(mode);
    Builds& builds = m_builds[mode];
    // A new search emphasises other terms in rows that may not have changed.
    const bool newTerms = page.delegate->query().tokens != query.tokens;
    page.delegate->setQuery(query);
    releaseContent(page.model->show(std::move(result.content), result.diff, result.from.get()));
    releaseContent(std::move(result.from));
    if (newTerms)
        page.view->viewport()->update();
    page.fitter->setContent(result.widths);
    m_widths[mode] = std::move(result.widths);
    builds.shownView = view;
    builds.shownResult = resultId;
    showIndicator(mode);
    select(page, result.selectionRow);
    Q_EMIT applied(mode);
}

void MainTablePages::showIndicator(Mode mode) {
    const Page page = m_pages.value(mode);
    const QList<std::pair<int, bool>> sort = viewOf(mode).sort;
    QHeaderView* header = page.view->horizontalHeader();
    const std::optional<int> column =
        sort.isEmpty() ? std::nullopt : page.model->columnOf(sort.first().first);
    if (column)
        header->setSortIndicator(*column, sort.first().second ? Qt::AscendingOrder : Qt::DescendingOrder);
    else
        header->setSortIndicator(-1, Qt::AscendingOrder);
}

void MainTablePages::select(const Page& page, std::optional<qsizetype> hint) {
    const QList<ShownRow>& rows = page.model->rows();
    std::optional<int> row;
    if (const std::optional<QString> selected = m_source.selection()) {
        const QString& id = *selected;
        const int current = page.view->currentIndex().row();
        const auto at = [&](qsizetype position) {
            return position >= 0 && position < rows.size() && rows.at(position).id == id;
        };
        if (hint && at(*hint))
            row = int(*hint);
        else if (at(current))
            row = current;
        else
            row = page.model->rowOf(id);
    }
    if (!row) {
        page.view->clearSelection();
        return;
    }
    const QModelIndex index = page.model->index(*row, 0);
    if (page.view->currentIndex().row() == *row && page.view->selectionModel()->isRowSelected(*row, {}))
        return;
    page.view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
}

void MainTablePages::busy(Builds& builds, const QString& text) {
    if (builds.busyText.isEmpty() || m_catalog.status() != builds.busyText)
        builds.statusBefore = m_catalog.status();
    builds.busyText = text;
    m_catalog.setStatus(text);
}

void MainTablePages::idle(Builds& builds) {
    // Only what this table put there: a message written meanwhile stays.
    if (!builds.busyText.isEmpty() && m_catalog.status() == builds.busyText)
        m_catalog.setStatus(builds.statusBefore);
    builds.busyText.clear();
    builds.statusBefore.clear();
}

void MainTablePages::exportCSV(Mode mode, const QString& path) {
    const std::optional<QString> noun = exportNoun(mode);
    if (!noun) {
        m_catalog.setStatus(CSVExport::otherTabStatus());
        return;
    }
    // The rows shown, when they are the newest for the window's state (O(1): they are
    // shared); else the same rows built afresh from the window's state on the worker.
    const Builds& builds = m_builds[mode];
    const RowTableModel* shownModel = model(mode);
    std::shared_ptr<const TableContent> shown;
    if (!builds.running && !builds.waiting && !builds.changedSince && builds.shownView == viewOf(mode) &&
        builds.shownResult == m_source.searchResult().id)
        shown = shownModel->content();
    std::optional<TableBuild::Request> fresh;
    qsizetype known = -1;
    if (shown) {
        known = shown->size();
    } else {
        fresh = request(mode, m_source.visibleLibraries());
        fresh->shown = nullptr;
        if (!fresh->in.query.isActive())
            known = TableRows::estimate(mode, fresh->in.visible, 0);
    }
    if (known >= kLongExportRows)
        m_catalog.setStatus(exportingText(*noun, known));
    ++m_exports;
    m_runner([pages = QPointer<MainTablePages>(this), path, noun = *noun, shown, fresh, known] {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        const std::shared_ptr<const TableContent> content = shown ? shown : TableBuild::content(*fresh);
        const qsizetype rows = content ? content->size() : 0;
        if (known < 0 && rows >= kLongExportRows)
            QMetaObject::invokeMethod(
                app,
                [pages, text = exportingText(noun, rows)] {
                    if (pages)
                        pages->m_catalog.setStatus(text);
                },
                Qt::QueuedConnection);
        const std::optional<QByteArray> text = content ? CSVExport::table(*content) : std::nullopt;
        // Replaced whole or not at all, so a failure leaves an earlier file as it was; the
        // message names the file and says so.
        const Result<void> written =
            text ? AtomicFile::write(path, *text) : Result<void>(Failure{CSVExport::otherTabStatus()});
        QMetaObject::invokeMethod(
            app,
            [pages, path, noun, rows, error = written.ok() ? QString() : written.error()] {
                if (!pages)
                    return;
                --pages->m_exports;
                if (!error.isEmpty())
                    pages->m_catalog.setStatus(error);
                else if (rows >= kLongExportRows)
                    pages->m_catalog.setStatus(exportedText(noun, rows, path));
                Q_EMIT pages->exported(path);
            },
            Qt::QueuedConnection);
    });
}

void MainTablePages::setRunner(Runner runner) {
    m_runner = runner ? std::move(runner) : poolRunner();
}

void MainTablePages::setInlineRows(qsizetype rows) {
    m_inlineRows = rows;
}

void MainTablePages::setFirstRows(qsizetype from, qsizetype count) {
    m_firstRowsFrom = from;
    m_firstRows = count;
}

qint64 MainTablePages::generation(Mode mode) const {
    return m_builds.value(mode).generation;
}

bool MainTablePages::isSettled() const {
    if (m_exports > 0)
        return false;
    for (const Mode mode : modes()) {
        if (isBuilding(mode))
            return false;
    }
    return true;
}

bool MainTablePages::isBuilding(Mode mode) const {
    const auto found = m_builds.constFind(mode);
    return found != m_builds.cend() && (found->running != 0 || found->waiting.has_value());
}

void MainTablePages::sortBy(Mode mode, int column) {
    const Page page = m_pages.value(mode);
    const std::optional<int> key = page.model->columns().value(column).sortKey;
    if (key) {
        switch (mode) {
        case Mode::libraries:
            m_source.sorts().librarySort = clicked(m_source.sorts().librarySort, *key);
            break;
        case Mode::events:
            m_source.sorts().eventSort = clicked(m_source.sorts().eventSort, *key);
            break;
        case Mode::projects:
            m_source.sorts().projectSort = clicked(m_source.sorts().projectSort, *key);
            break;
        case Mode::media:
            m_source.sorts().mediaSort = clicked(m_source.sorts().mediaSort, *key);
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
    const QString id = m_pages.value(mode).model->rows().value(index.row()).id;
    // Also for a library whose drive is away: the opener makes its own checks and says why.
    if (const std::optional<LibraryInfo> library = TableRowMenu::openTarget(m_catalog, mode, id))
        m_catalog.openInFCP(*library);
}

} // namespace pellimor
