/*
 * The library browser panel: a strip of buttons, a search summary line, a divider and a flat table
 * whose rows come from a BrowserModel fed by builds that run on the work pool. Inputs arrive
 * through present(), and user actions (expand or collapse all, a row opened by key, triangle or
 * accessibility, a header click) become TreeExpansion edits or a sort change that request() sends
 * with the current inputs and a new generation number. Each build runs off the main thread under a
 * stop token and posts its outcome to applyBuild(), which ignores all but the newest generation,
 * shows it through the model while keeping scroll and selection, and refreshes strip and summary.
 * A rebuilt tree is measured for column widths on the same worker afterwards, and those reach
 * applyWidths() keyed by the build. m_syncing marks selection changes the view makes itself, so
 * they are not reported as the user's.
 */
#include "Browser/Views/BrowserView.h"

#include "App/ColumnLayout.h"
#include "App/ColumnWidths.h"
#include "Browser/BrowserColumn.h"
#include "Browser/BrowserColumns.h"
#include "Browser/BrowserStrip.h"
#include "Browser/BrowserWidths.h"
#include "Browser/Views/BrowserAccessible.h"
#include "Browser/Views/BrowserDelegate.h"
#include "Browser/Views/BrowserModel.h"
#include "Browser/Views/PathHoverCard.h"
#include "Browser/Views/RowMenuPopup.h"
#include "Catalogue/Logs/UITrace.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Services.h"
#include "Support/MemoryRelease.h"
#include "Support/WorkPool.h"
#include "Widgets/AddingTableView.h"
#include "Widgets/ColumnAutoFit.h"
#include "Widgets/ColumnChooser.h"
#include "Widgets/ColumnPrefs.h"
#include "Widgets/CurrentFollowsSelection.h"
#include "Widgets/DarkLook.h"
#include "Widgets/FavoriteStar.h"
#include "Widgets/FlowLayout.h"
#include "Widgets/Icons.h"
#include "Widgets/LiteralTitle.h"
#include "Widgets/NamedColor.h"
#include "Widgets/RevealsRow.h"
#include "Widgets/SortIndicatorHeader.h"
#include "Widgets/UiFont.h"
#include "Widgets/UiTextMeasurer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

namespace pellimor {

namespace {

// A build that takes longer than this says so in the status line.
constexpr std::chrono::milliseconds kBusyAfter(300);

// Mixes two colours channel by channel in linear proportion: opacity 0 gives `under`, 1 gives
// `over`, and 0.1 keeps nine tenths of each channel of `under`; alpha is not carried over, so the
// result is opaque.
QColor blended(const QColor& under, const QColor& over, qreal opacity) {
    return QColor::fromRgbF(float(under.redF() * (1 - opacity) + over.redF() * opacity),
                            float(under.greenF() * (1 - opacity) + over.greenF() * opacity),
                            float(under.blueF() * (1 - opacity) + over.blueF() * opacity));
}

// The table. Its rows are one flat list, however deep the tree they show, with their depth and
// triangles drawn by the delegate: a table view finds any row's place without a pass over the
// rows before it, which a tree view makes for a tree of a million rows. Right and Left open and
// close a row here (and move to its first child or its parent), as a tree does.
class DisclosingTable final : public AddingTableView {
public:
    // The callback opens or closes the row at an index; the table knows rows only through the
    // model's roles, so opening is left to its owner.
    explicit DisclosingTable(QWidget* parent, std::function<void(const QModelIndex&, bool)> setOpen)
        : AddingTableView(parent), m_setOpen(std::move(setOpen)) {}

protected:
    // Only plain Left and Right on a valid current index are handled here; any other key, or
    // either with a modifier, goes to the base QTableView handling.
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex current = currentIndex();
        const bool right = event->key() == Qt::Key_Right;
        if (current.isValid() && (right || event->key() == Qt::Key_Left) &&
            event->modifiers() == Qt::NoModifier) {
            const bool disclosable = current.data(BrowserModel::kDisclosableRole).toBool();
            const bool open = current.data(BrowserModel::kOpenRole).toBool();
            const int level = current.data(BrowserModel::kLevelRole).toInt();
            // `open != right` picks a toggle: Right on a closed disclosable row opens it, Left on
            // an open one closes it; Right on an already open row falls to the next case instead.
            if (disclosable && open != right) {
                m_setOpen(current, right);
            } else if (right && open) {
                // The row below an open row is its first child only when it lies exactly one level
                // deeper; moveTo checks that, so an open row with nothing shown under it, or the
                // last row, stays current.
                moveTo(current.sibling(current.row() + 1, current.column()), level + 1);
            } else if (!right && level > 0) {
                // The row's parent: the nearest row above it one level up.
                for (int row = current.row() - 1; row >= 0; --row) {
                    // Walks upward row by row, so the cost grows with the number of rows between
                    // the child and its parent.
                    const QModelIndex above = current.sibling(row, current.column());
                    if (above.data(BrowserModel::kLevelRole).toInt() == level - 1) {
                        moveTo(above, level - 1);
                        break;
                    }
                }
            }
            // Accepted on every path, also when no step applied (Left on a library, Right on a
            // closed row that cannot open), so these keys never reach the base table's column
            // moves.
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    // Makes `index` the current and only selected row and scrolls to it, but only when it lies at
    // the expected level; an invalid index or a row at another depth leaves the selection as it
    // was.
    void moveTo(const QModelIndex& index, int level) {
        if (!index.isValid() || index.data(BrowserModel::kLevelRole).toInt() != level)
            return;
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }

    std::function<void(const QModelIndex&, bool)> m_setOpen;
};

} // namespace

// The name under which the column chooser stores this table's arrangement; made once, on the first
// call.
const QString& BrowserView::tableName() {
    static const QString name = QStringLiteral("browser.v3");
    return name;
}

// The measurer is shared by pointer with worker tasks, so a measurement in flight keeps it alive.
// Each build step appends to the vertical layout, so the strip, summary, divider and table stack
// in that order.
BrowserView::BrowserView(Catalog& catalog, QWidget* parent)
    : QWidget(parent), m_catalog(catalog), m_measurer(std::make_shared<UiTextMeasurer>()) {
    setObjectName(QStringLiteral("browserView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildStrip();
    buildSummary();
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setObjectName(QStringLiteral("browserDivider"));
    layout->addWidget(divider);
    buildTable();

    // When the text size changes, the buttons' and summary's fonts follow, the row height is read
    // again from the delegate, and the widths are measured again at the new scale.
    UiFont::watchComfortableText(this, [this] {
        for (QPushButton* button : {m_expandAll, m_collapseAll, m_update, m_missing})
            button->setFont(uiFont(11));
        m_summaryText->setFont(uiFont(12));
        m_summaryHint->setFont(uiFont(10));
        m_table->verticalHeader()->setDefaultSectionSize(BrowserDelegate::rowHeight());
        measureWidths();
        m_table->viewport()->update();
    });
}

// Puts back the status line if the busy message is still there, and hands the tree kept for
// pending widths to BrowserBuild::release rather than freeing it here.
BrowserView::~BrowserView() {
    endBusy();
    BrowserBuild::release(std::move(m_heldUntilWidths));
}

// ---- Building -------------------------------------------------------------------------------

void BrowserView::buildStrip() {
    // A FlowLayout with 8 between buttons, so buttons that do not fit wrap onto another line.
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("browserButtons"));
    // A row that a narrow list (the details open, "Larger Text") cannot hold continues on a
    // second, each button whole.
    auto* row = new FlowLayout(strip, 8);
    row->setContentsMargins(12, 6, 12, 6);
    // Every button takes focus by Tab only, so a click on one leaves keyboard focus in the table.
    const auto button = [&](const QString& name, const QString& title, const QString& tip) {
        auto* made = new QPushButton(title, strip);
        made->setObjectName(name);
        made->setToolTip(tip);
        made->setFont(uiFont(11));
        made->setFocusPolicy(Qt::TabFocus);
        row->addWidget(made);
        return made;
    };
    m_expandAll =
        button(QStringLiteral("expandAll"), BrowserStrip::expandAllTitle(), BrowserStrip::expandAllTip());
    m_collapseAll = button(QStringLiteral("collapseAll"), BrowserStrip::collapseAllTitle(),
                           BrowserStrip::collapseAllTip());
    // The update and missing buttons start hidden and without text; refreshStrip gives them their
    // titles and shows them when the shown build has targets.
    m_update = button(QStringLiteral("updateLibraries"), QString(), BrowserStrip::updateTip());
    m_update->setIcon(Icons::icon(BrowserStrip::updateSymbol()));
    m_update->hide();
    m_missing = button(QStringLiteral("findMissingInList"), QString(), BrowserStrip::missingTip());
    m_missing->setIcon(Icons::icon(BrowserStrip::missingSymbol()));
    m_missing->hide();
    static_cast<QVBoxLayout*>(layout())->addWidget(strip);

    // Expand and collapse all are edits over the current libraries and query, applied by the next
    // build rather than here.
    connect(m_expandAll, &QPushButton::clicked, this, [this] {
        edit({TreeExpansion::Edit::Kind::expandAll, QString(), m_inputs.libraries, m_inputs.query});
    });
    connect(m_collapseAll, &QPushButton::clicked, this, [this] {
        edit({TreeExpansion::Edit::Kind::collapseAll, QString(), m_inputs.libraries, m_inputs.query});
    });
    // Passes on the targets of the build last shown; nothing happens without an action set or with
    // an empty list.
    connect(m_update, &QPushButton::clicked, this, [this] {
        if (m_onUpdate && !m_updateTargets.isEmpty())
            m_onUpdate(m_updateTargets);
    });
    connect(m_missing, &QPushButton::clicked, this, [this] {
        if (m_onMissing && !m_missingTargets.isEmpty())
            m_onMissing(m_missingTargets);
    });
}

void BrowserView::buildSummary() {
    // The summary row (image, text, hint, then stretch) stays hidden until a search is active;
    // background filling lets the tinted Window colour from refreshSummary show.
    m_summary = new QWidget(this);
    m_summary->setObjectName(QStringLiteral("searchSummary"));
    m_summary->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(m_summary);
    row->setContentsMargins(12, 5, 12, 5);
    row->setSpacing(6);
    m_summaryImage = new QLabel(m_summary);
    m_summaryImage->setObjectName(QStringLiteral("summaryImage"));
    m_summaryText = new QLabel(m_summary);
    m_summaryText->setObjectName(QStringLiteral("summaryText"));
    // Plain text, so a summary built from search words is never read as markup.
    m_summaryText->setTextFormat(Qt::PlainText);
    m_summaryText->setFont(uiFont(12));
    m_summaryHint = new QLabel(BrowserStrip::summaryHint(), m_summary);
    m_summaryHint->setObjectName(QStringLiteral("summaryHint"));
    m_summaryHint->setFont(uiFont(10));
    row->addWidget(m_summaryImage);
    row->addWidget(m_summaryText);
    row->addWidget(m_summaryHint);
    row->addStretch();
    m_summary->hide();
    static_cast<QVBoxLayout*>(layout())->addWidget(m_summary);
}

void BrowserView::buildTable() {
    // Rows opened by key go through the model's node to its id; the lambda reads m_model only on a
    // key press, after the model is set below.
    m_table = new DisclosingTable(this, [this](const QModelIndex& index, bool open) {
        if (const BNode* node = m_model->node(index))
            setRowOpen(node->id, open);
    });
    m_table->setObjectName(QStringLiteral("browserTable"));
    SortIndicatorHeader::install(*m_table);
    // The model is a child of the table, which owns it.
    m_model = new BrowserModel(m_table);
    m_table->setModel(m_model);
    // Opening through accessibility uses the same setRowOpen by id as keys and triangle clicks.
    BrowserAccessible::install(*m_table, m_model->columnOf(QStringLiteral("name")),
                               [this](const QString& id, bool open) { setRowOpen(id, open); });
    m_delegate = new BrowserDelegate(m_catalog, *m_model, m_table);
    m_table->setItemDelegate(m_delegate);
    // Every row one height, which follows the text size.
    QHeaderView* rows = m_table->verticalHeader();
    // Rows have no header and one fixed height, so the table works out any row's place without
    // measuring rows.
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(BrowserDelegate::rowHeight());
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setCornerButtonEnabled(false);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setAlternatingRowColors(true);
    // Right clicks raise customContextMenuRequested, which rowMenu answers.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse tracking lets trackPointer see moves without a button held; the filter sees presses
    // before the table, so a triangle click toggles without the table acting on it.
    m_table->viewport()->setMouseTracking(true);
    m_table->viewport()->installEventFilter(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_table, 1);

    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionsMovable(true);
    header->setFirstSectionMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    const QList<BrowserColumn> columns = m_model->columns();
    QList<ColumnAutoFit::Limits> limits;
    // Each section starts at its column's ideal width, and its minimum goes to the auto fit, both
    // by logical index.
    for (qsizetype logical = 0; logical < columns.size(); ++logical) {
        // The widths are in points, like the fonts of the cells they hold.
        header->resizeSection(int(logical), int(UiFont::pixels(columns.at(logical).idealWidth)));
        limits.append(ColumnAutoFit::Limits{UiFont::pixels(columns.at(logical).minWidth)});
    }
    // The header starts showing an ascending sort on the name column.
    header->setSortIndicator(m_model->columnOf(QStringLiteral("name")), Qt::AscendingOrder);

    // The stored arrangement; one that hides every column shows the column the arrangement
    // counts as the last one seen, so the table never has none.
    m_chooser =
        new ColumnChooser(header, tableName(), BrowserColumns::declared(), BrowserColumns::hiddenByDefault());
    // When the stored arrangement hides every section, the one lastVisibleColumn names is shown
    // again; where that id is no model column (columnOf gives -1), the last logical section.
    bool anyShown = false;
    for (int logical = 0; logical < header->count(); ++logical)
        anyShown = anyShown || !header->isSectionHidden(logical);
    if (!anyShown && header->count() > 0) {
        const int logical = m_model->columnOf(lastVisibleColumn());
        header->setSectionHidden(logical >= 0 ? logical : header->count() - 1, false);
    }
    connect(m_chooser, &ColumnChooser::arrangementChanged, this, &BrowserView::arrangementChanged);
    connect(header, &QHeaderView::sectionClicked, this, &BrowserView::headerClicked);
    // Called once here so the model takes its alignments from the stored arrangement before any
    // change signal.
    arrangementChanged();

    // The auto fit gets the minimum widths now; content widths come later through applyWidths.
    m_fitter = new ColumnAutoFit(m_table);
    m_fitter->setLimits(limits);
    m_card = new PathHoverCard(m_table);
    // Rows to reveal are found by id through the model.
    revealsRow(m_table, [this](const QString& id) { return m_model->indexOf(id); });
    FavoriteStar::repaintOnChange(m_catalog, m_table);

    // Selections made by select() or applyBuild run with m_syncing set and are skipped; a user's
    // choice moves the current index along and is reported as the first selected row's id, or
    // nullopt when nothing is selected.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                if (m_syncing)
                    return;
                currentFollowsSelection(*m_table, selected);
                const QModelIndexList chosen = m_table->selectionModel()->selectedRows();
                if (chosen.isEmpty())
                    Q_EMIT selectionEdited(std::nullopt);
                else
                    Q_EMIT selectionEdited(chosen.first().data(BrowserModel::kIdRole).toString());
            });
    // A double click opens the library the row's id belongs to; libraryFor finds none for other
    // rows, and then nothing opens.
    connect(m_table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { open(index.data(BrowserModel::kIdRole).toString()); });
    connect(m_table, &QWidget::customContextMenuRequested, this, &BrowserView::rowMenu);
}

// ---- Inputs and building --------------------------------------------------------------------

void BrowserView::setOnMissing(std::function<void(const QList<LibraryInfo>&)> action) {
    // Whether an action is set also decides canOpenMissing in the next request and whether the row
    // menu offers the missing search.
    m_onMissing = std::move(action);
    refreshStrip();
}

void BrowserView::setOnUpdate(std::function<void(const QList<LibraryInfo>&)> action) {
    m_onUpdate = std::move(action);
}

void BrowserView::setOnCleanup(std::function<void(const LibraryInfo&)> action) {
    m_onCleanup = std::move(action);
}

void BrowserView::present(const Inputs& inputs) {
    // Columns are set on the first present and whenever the date mode changes, since the date
    // column's title follows it.
    const bool columnsChanged = !m_presented || inputs.dateMode != m_inputs.dateMode;
    // The last inputs may hold the only reference to a large search result.
    workPool()->start([held = std::exchange(m_inputs, inputs)]() mutable {
        MemoryRelease::afterDrop(SearchResult::drop(held.result));
    });
    if (columnsChanged)
        m_model->setColumns(BrowserColumn::all(m_inputs.dateMode));
    // A new search: what was open belongs to the old one, and the table starts afresh.
    const bool newQuery = m_inputs.query.tokens != m_expansionQuery;
    if (newQuery) {
        // The follow edit is only queued; request(newQuery) below sends it with the other edits
        // and asks for a fresh start.
        m_edits.append({TreeExpansion::Edit::Kind::follow, QString(), {}, m_inputs.query});
        m_expansionQuery = m_inputs.query.tokens;
        // The selection may be dropped only after a first present; the flag stays set across
        // presents until a build is applied.
        m_pendingDropSelection = m_pendingDropSelection || m_presented;
    }
    // Rows tinted by drive have no alternating colours.
    m_table->setAlternatingRowColors(!m_inputs.groupByDrive);
    BrowserDelegate::Context context;
    context.query = m_inputs.query;
    if (m_inputs.groupByDrive) {
        // The tint reads the model's shown build at paint time, so it follows the build on screen;
        // before the first build nothing is tinted.
        context.tint = [this](const BrowserRows::Row& row, bool dark) -> std::optional<RowTint> {
            const BrowserBuild::Shown* shown = m_model->shown();
            if (!shown)
                return std::nullopt;
            return BrowserTree::rowTint(*row.node, row.library->id, shown->paint, shown->inputs.groupByDrive,
                                        m_inputs.selection, dark);
        };
    }
    m_delegate->setContext(std::move(context));
    // The selection follows at once where the row is shown; the build confirms it.
    select();
    request(newQuery);
    m_presented = true;
    m_table->viewport()->update();
}

const TreeStats& BrowserView::stats() const {
    // An empty set of stats, for the time before the first build.
    static const TreeStats none;
    const BrowserBuild::Shown* shown = m_model->shown();
    return shown ? shown->layout->stats : none;
}

qsizetype BrowserView::libraryRows() const {
    const BrowserBuild::Shown* shown = m_model->shown();
    return shown ? shown->layout->libraries.size() : 0;
}

TreeInputs BrowserView::treeInputs() const {
    TreeInputs in;
    in.libraries = m_inputs.libraries;
    in.query = m_inputs.query;
    in.result = m_inputs.result;
    in.dateMode = m_inputs.dateMode;
    in.groupByDrive = m_inputs.groupByDrive;
    in.expansion = m_expansion;
    in.sort = m_sort;
    return in;
}

void BrowserView::request(bool afresh) {
    // Afresh accumulates: a fresh request overtaken by another still scrolls the table to the top
    // when the newest build lands, where the flag is cleared.
    m_pendingAfresh = m_pendingAfresh || afresh;
    BrowserBuild::Request request;
    request.inputs = treeInputs();
    request.edits = m_edits;
    request.facts = TreeFacts::take(m_catalog, m_inputs.libraries);
    request.missingForList = m_inputs.missingForList;
    request.canOpenMissing = bool(m_onMissing);
    request.previous = m_model->shownShared();
    request.afresh = m_pendingAfresh;
    // Only the build with the latest generation is applied; each request makes the earlier ones
    // stale.
    const qint64 generation = ++m_generation;
    // An older build's rows would be dropped when they came: it stops where it is.
    m_buildStop.request_stop();
    // The old source has been told to stop; a new source gives this build a token of its own.
    m_buildStop = std::stop_source();
    m_building = true;
    // The busy timer starts only when none is pending and no busy text shows, so requests in quick
    // succession do not keep putting the message off.
    if (!m_busyLater.pending() && m_busyText.isEmpty())
        m_busyLater = platform::services().clock->after(kBusyAfter, this, [this] { showBusy(); });
    // The view is held by QPointer, so a result that arrives after it is destroyed is released
    // instead of applied.
    workPool()->start(
        [request = std::move(request), view = QPointer<BrowserView>(this), generation, measurer = m_measurer,
         scale = UiFont::scale(), stop = m_buildStop.get_token()]() mutable {
            // Only which build the table showed when this one was asked for: a reference would make
            // the main thread the last holder of a large tree.
            const void* previous = request.previous.get();
            std::optional<BrowserBuild::Outcome> built = BrowserBuild::run(std::move(request), stop);
            QCoreApplication* app = QCoreApplication::instance();
            // Nothing comes back from a stopped build, or once the application is gone.
            if (!built || !app)
                return;
            BrowserBuild::Outcome outcome = std::move(*built);
            const bool rebuilt = outcome.rebuilt;
            const std::shared_ptr<const BrowserBuild::Shown> shown = outcome.shown;
            // The rows first, so the table shows them as soon as they are made; the widths follow.
            QMetaObject::invokeMethod(
                app,
                [view, generation, outcome = std::move(outcome), previous]() mutable {
                    if (view)
                        view->applyBuild(generation, std::move(outcome), previous);
                    else
                        BrowserBuild::release(std::move(outcome));
                },
                Qt::QueuedConnection);
            // Widths are measured only for a rebuilt tree; the local `shown` keeps that tree alive
            // while it is measured.
            if (rebuilt)
                measureOnWorker(view, *shown, *measurer, scale);
        },
        kShownWorkPriority);
}

// Measures on the calling pool thread and posts the widths, keyed by the build's key and the
// scale, to the main thread, where applyWidths ignores them if another build is shown by then.
void BrowserView::measureOnWorker(const QPointer<BrowserView>& view, const BrowserBuild::Shown& shown,
                                  const TextMeasurer& measurer, double scale) {
    QHash<QString, double> widths = BrowserBuild::widths(shown, scale, measurer);
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [view, key = shown.key, scale, widths = std::move(widths)]() mutable {
                if (view)
                    view->applyWidths(key, scale, std::move(widths));
            },
            Qt::QueuedConnection);
}

// Runs kBusyAfter after a request; it shows nothing once the build is applied or while the
// catalogue scans. The count is the search result's libraries during a search, otherwise all
// libraries, and the noun is singular only for exactly 1.
void BrowserView::showBusy() {
    if (!m_building || m_catalog.isScanning())
        return;
    const qsizetype libraries =
        m_inputs.query.isActive() ? m_inputs.result.libraries.size() : m_inputs.libraries.size();
    // The status line is saved so endBusy can restore it.
    m_statusBefore = m_catalog.status();
    m_busyText = QStringLiteral("Listing %1 %2…")
                     .arg(QLocale().toString(qint64(libraries)),
                          libraries == 1 ? QStringLiteral("library") : QStringLiteral("libraries"));
    m_catalog.setStatus(m_busyText);
}

// Safe to call with nothing shown: an empty busy text skips the restore.
void BrowserView::endBusy() {
    m_busyLater.cancel();
    // Only what the browser put there: a message written meanwhile stays.
    if (!m_busyText.isEmpty() && m_catalog.status() == m_busyText)
        m_catalog.setStatus(m_statusBefore);
    m_busyText.clear();
    m_statusBefore.clear();
}

void BrowserView::edit(TreeExpansion::Edit edit) {
    // The expansion's query follows the edit's, so the next present() does not take this query for
    // a new one.
    m_expansionQuery = edit.query.tokens;
    // Edits accumulate until a build is applied, and each request sends all of them, so a build
    // stopped by a newer one loses none.
    m_edits.append(std::move(edit));
    request(false);
}

void BrowserView::applyBuild(qint64 generation, BrowserBuild::Outcome outcome, const void* previous) {
    // A newer request was made meanwhile: its build is the one to show.
    if (generation != m_generation) {
        BrowserBuild::release(std::move(outcome));
        return;
    }
    m_building = false;
    endBusy();
    const bool afresh = std::exchange(m_pendingAfresh, false);
    const bool dropSelection = std::exchange(m_pendingDropSelection, false);
    // A row the view showed selected stays where the rows put it, even where the rows were
    // replaced (a build overtaken by another) and the selection is made again: a scan placing
    // libraries must not scroll the view to it. A new search brings it into sight.
    std::optional<QString> selectedBefore;
    // The edits were applied by the build; the old state is let go of off the main thread.
    releaseOnPool(std::exchange(m_expansion, outcome.shown->inputs.expansion));
    // The generation matched, so no request came after this build's, and every queued edit was
    // part of it.
    m_edits.clear();
    {
        // Selection changes caused by the model change are not reported as the user's while this
        // is set.
        const QScopedValueRollback syncing(m_syncing, true);
        // A build starts from what the model shows; where that changed meanwhile, it starts afresh.
        BrowserLayout::Change change = outcome.change;
        // The build's change was worked out against `previous`; if the model shows another build
        // now, a reset takes its place.
        if (previous != m_model->shown()) {
            change = BrowserLayout::Change();
            change.steps.kind = BrowserRows::Change::Kind::reset;
        }
        // The row at the top of the view stays where it is; a view at its top stays there, so
        // rows that come in above its first row (a scan placing libraries) show instead of
        // pushing the list's start out of sight.
        const bool atTop = m_table->verticalScrollBar()->value() == m_table->verticalScrollBar()->minimum();
        const QModelIndex top = m_table->indexAt(QPoint(0, 0));
        const QString topId = top.data(BrowserModel::kIdRole).toString();
        const int topY = top.isValid() ? m_table->visualRect(top).top() : 0;
        const QModelIndexList selectedRows = m_table->selectionModel()->selectedRows();
        if (selectedRows.size() == 1)
            selectedBefore = selectedRows.first().data(BrowserModel::kIdRole).toString();
        std::shared_ptr<const BrowserBuild::Shown> old = m_model->shownShared();
        m_model->show(std::move(outcome.shown), change);
        // The old tree may be large: freed on the pool, where nothing waits for it, and after
        // the new tree's widths where they are being measured.
        if (outcome.rebuilt)
            BrowserBuild::release(std::exchange(m_heldUntilWidths, std::move(old)));
        else
            BrowserBuild::release(std::move(old));
        // A fresh start scrolls to the top. Otherwise, when the view was not at the top and rows
        // changed, the old top row is found again and the view scrolls by how far it moved: a row
        // at y -5 that lands at 115 scrolls the bar by 120, back to -5.
        if (afresh) {
            m_table->scrollToTop();
        } else if (!atTop && !topId.isEmpty() && !change.steps.isEmpty()) {
            const QModelIndex again = m_model->indexOf(topId);
            if (again.isValid()) {
                const int moved = m_table->visualRect(again).top() - topY;
                if (moved != 0)
                    m_table->verticalScrollBar()->setValue(m_table->verticalScrollBar()->value() + moved);
            }
        }
    }
    // A card whose row left the tree closes, and a wait of its never opens it.
    if (!m_card->rowId().isEmpty() && !m_model->indexOf(m_card->rowId()).isValid())
        m_card->forget();
    // After a new search, a selection that is not among its rows is cleared and reported as none.
    if (dropSelection && m_inputs.selection && !m_model->indexOf(*m_inputs.selection).isValid()) {
        m_inputs.selection.reset();
        select();
        Q_EMIT selectionEdited(std::nullopt);
    } else {
        // Scrolls to the selection only after a fresh start, when nothing was selected before, or
        // when the wanted row differs from the one selected; otherwise the row stays where the
        // view had it.
        select(afresh || !selectedBefore || m_inputs.selection != selectedBefore);
    }
    // A rebuilt tree is measured at the current scale by its worker; a tree kept across a scale
    // change is measured here.
    if (UiFont::scale() != m_widthScale && outcome.rebuilt == false)
        measureWidths();
    refreshStrip();
    refreshSummary();
    // The trace gets the counts of what is shown, worked out for search or plain listing.
    const BrowserStrip::TraceCounts counts =
        BrowserStrip::traceCounts(m_inputs.query.isActive(), stats(), libraryRows());
    UITrace::shared().update([&counts](UITrace::Fields& fields) {
        fields.libraries = counts.libraries;
        fields.events = counts.events;
        fields.projects = counts.projects;
    });
    m_table->viewport()->update();
    Q_EMIT treeApplied();
}

void BrowserView::applyWidths(const QString& key, double scale, QHash<QString, double> widths) {
    // The previous tree is let go of first, even for widths of a build no longer shown; widths
    // whose key does not match the shown build are then ignored.
    BrowserBuild::release(std::move(m_heldUntilWidths));
    const BrowserBuild::Shown* shown = m_model->shown();
    if (!shown || shown->key != key)
        return;
    m_widthScale = scale;
    m_widths = std::move(widths);
    m_fitter->setContent(m_widths);
}

void BrowserView::measureWidths() {
    // The copy of the shared pointer keeps the tree alive while the worker measures it; nothing is
    // measured before a first build.
    const std::shared_ptr<const BrowserBuild::Shown> shown = m_model->shownShared();
    if (!shown)
        return;
    workPool()->start([shown, view = QPointer<BrowserView>(this), measurer = m_measurer,
                       scale = UiFont::scale()] { measureOnWorker(view, *shown, *measurer, scale); },
                      kShownWorkPriority);
}

void BrowserView::select(bool scroll) {
    // Selection made here is not reported back. It returns early when the wanted row is already
    // the only one selected, and clears the selection when the wanted id is unset or not among the
    // rows.
    const QScopedValueRollback syncing(m_syncing, true);
    const QModelIndex wanted = m_inputs.selection ? m_model->indexOf(*m_inputs.selection) : QModelIndex();
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.size() == 1 && rows.first() == wanted)
        return;
    if (!wanted.isValid()) {
        m_table->selectionModel()->clearSelection();
        return;
    }
    m_table->selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    if (scroll)
        m_table->scrollTo(wanted);
}

void BrowserView::setRowOpen(const QString& id, bool open) {
    // Opening and closing are edits for the next build, tagged with the current query.
    edit({open ? TreeExpansion::Edit::Kind::open : TreeExpansion::Edit::Kind::close, id, {}, m_inputs.query});
}

bool BrowserView::pressedTriangle(const QPoint& at) {
    // Only a disclosable row in the name column qualifies, and only when the point lies inside the
    // triangle's rectangle for the row's level; true tells the event filter to swallow the press.
    const QModelIndex index = m_table->indexAt(at);
    const BrowserRows::Row* row = m_model->row(index);
    if (!row || !row->disclosable || m_model->columnId(index.column()) != QLatin1StringView("name"))
        return false;
    const QRect cell = m_table->visualRect(index);
    if (!BrowserDelegate::disclosureRect(cell, row->level).contains(at))
        return false;
    setRowOpen(row->node->id, !row->open);
    return true;
}

void BrowserView::headerClicked(int logical) {
    // Clicking the sorted column again flips its direction; any other column starts ascending. The
    // sort always holds a single key, and the indicator is set by hand to match.
    const QString id = m_model->columnId(logical);
    if (id.isEmpty())
        return;
    const bool again = !m_sort.keys.isEmpty() && m_sort.keys.first().column == id;
    m_sort.keys = {TreeSortKey{id, again ? !m_sort.keys.first().ascending : true}};
    m_table->horizontalHeader()->setSortIndicator(
        logical, m_sort.keys.first().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    request(false);
}

// ---- Strips ---------------------------------------------------------------------------------

void BrowserView::refreshStrip() {
    // The build worked out which libraries the buttons pass on.
    const BrowserBuild::Shown* shown = m_model->shown();
    // The build worked out the targets; before a first build the lists are empty and both buttons
    // stay hidden.
    m_updateTargets = shown ? shown->updateTargets : QList<LibraryInfo>();
    m_update->setVisible(!m_updateTargets.isEmpty());
    m_update->setText(
        BrowserStrip::updateTitle(m_updateTargets.size(), m_catalog.installedFCP().value_or(QString())));
    m_missingTargets = shown ? shown->missingTargets : QList<LibraryInfo>();
    m_missing->setVisible(!m_missingTargets.isEmpty());
    m_missing->setText(BrowserStrip::missingTitle(m_missingTargets.size()));
}

void BrowserView::refreshSummary() {
    // Shown only while a search is active; the background is the window colour moved a tenth of
    // the way toward yellow, and the icon is square with the text's line height as side.
    const bool searching = m_inputs.query.isActive();
    m_summary->setVisible(searching);
    if (!searching)
        return;
    const bool noResults = libraryRows() == 0;
    const bool dark = DarkLook::isDark(this);
    QPalette palette = m_summary->palette();
    palette.setColor(QPalette::Window, blended(this->palette().color(QPalette::Window),
                                               namedColor(NamedColor::yellow, dark), 0.1));
    m_summary->setPalette(palette);
    QPalette hint = m_summaryHint->palette();
    hint.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, dark));
    m_summaryHint->setPalette(hint);
    const int side = int(QFontMetricsF(m_summaryText->font()).height());
    m_summaryImage->setPixmap(Icons::tinted(BrowserStrip::summarySymbol(noResults), QSize(side, side),
                                            namedColor(NamedColor::secondary, dark), devicePixelRatioF()));
    m_summaryImage->setAccessibleName(BrowserStrip::summarySymbol(noResults));
    m_summaryText->setText(BrowserStrip::summaryText(stats(), noResults));
}

// ---- Columns ----------------------------------------------------------------------------------

QJsonObject BrowserView::arrangement() const {
    // The header's current arrangement, captured against the declared columns and those hidden by
    // default.
    return ColumnPrefs::capture(*m_table->horizontalHeader(), BrowserColumns::declared(),
                                BrowserColumns::hiddenByDefault());
}

QString BrowserView::lastVisibleColumn() const {
    return ColumnLayout::lastVisible(arrangement(), BrowserColumns::declared(),
                                     BrowserColumns::hiddenByDefault());
}

void BrowserView::arrangementChanged() {
    // Alignments follow the arrangement, so the cells are repainted after every change.
    m_model->setCustomization(arrangement());
    m_table->viewport()->update();
}

// ---- The row menu and the double click -----------------------------------------------------

std::optional<LibraryInfo> BrowserView::libraryFor(const QString& id) const {
    // Looks the row's library up among the inputs, then matches it by path in the catalogue's
    // current list, so actions use the record as it is now.
    const std::optional<LibraryInfo> shown = BrowserTree::library(m_inputs.libraries, id);
    if (!shown)
        return std::nullopt;
    // The catalogue's record as it is now; none when the library was forgotten meanwhile.
    for (const LibraryInfo& library : m_catalog.libraries()) {
        if (library.path == shown->path)
            return library;
    }
    return std::nullopt;
}

QList<RowMenu::Entry> BrowserView::menuEntries(const QString& id) const {
    const std::optional<LibraryInfo> library = libraryFor(id);
    const bool online = library && m_catalog.isOnline(*library);
    return RowMenu::entries(
        library, online, m_onMissing ? RowMenu::FindMissing::available : RowMenu::FindMissing::unavailable);
}

void BrowserView::choose(const QString& id, RowMenu::Action action) {
    // The entries are worked out again at the moment of choice, and only an enabled entry for that
    // action is performed.
    const std::optional<LibraryInfo> library = libraryFor(id);
    if (!library)
        return;
    bool enabled = false;
    for (const RowMenu::Entry& entry : menuEntries(id))
        enabled = enabled || (entry.action == action && entry.enabled);
    if (!enabled)
        return;
    RowMenuPopup::perform(m_catalog, *library, action, {m_onCleanup, m_onMissing});
}

void BrowserView::open(const QString& id) {
    // Only rows that resolve to a library still in the catalogue open.
    if (const std::optional<LibraryInfo> library = libraryFor(id))
        m_catalog.openInFCP(*library);
}

void BrowserView::rowMenu(const QPoint& at) {
    // The popup runs its own event loop, during which the view may be destroyed; the QPointer is
    // checked before acting on the choice.
    const QModelIndex index = m_table->indexAt(at);
    if (!index.isValid())
        return;
    const QString id = index.data(BrowserModel::kIdRole).toString();
    const QPointer<BrowserView> alive(this);
    const std::optional<RowMenu::Action> chosen = RowMenuPopup::exec(
        menuEntries(id), this, m_table->viewport()->mapToGlobal(at), QStringLiteral("browserRowMenu"));
    if (alive && chosen)
        choose(id, *chosen);
}

// ---- The path card ------------------------------------------------------------------------

void BrowserView::trackPointer(const QPoint& at) {
    // A target exists only for a library row with the pointer inside its path text, given in
    // global coordinates; otherwise an empty target goes to the card.
    std::optional<PathHoverCard::Target> target;
    const QModelIndex index = m_table->indexAt(at);
    const BNode* node = m_model->node(index);
    if (node && node->kind == BNode::Kind::library) {
        QStyleOptionViewItem option;
        option.initFrom(m_table);
        option.rect = m_table->visualRect(index);
        option.font = m_table->font();
        const QRectF text = m_delegate->pathTextRect(option, index);
        if (!text.isEmpty() && text.contains(at)) {
            const QRect local = text.toAlignedRect();
            target =
                PathHoverCard::Target{node->id, node->id, node->online,
                                      QRect(m_table->viewport()->mapToGlobal(local.topLeft()), local.size())};
        }
    }
    m_card->pointerAt(target);
}

bool BrowserView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table->viewport()) {
        // A left press or double click on a triangle toggles the row and is swallowed; moves
        // update the hover card, and leaving the viewport clears its target.
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            pressedTriangle(static_cast<QMouseEvent*>(event)->position().toPoint()))
            return true;
        if (event->type() == QEvent::MouseMove)
            trackPointer(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            m_card->pointerAt(std::nullopt);
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserView::hideEvent(QHideEvent* event) {
    // A hidden view forgets its card, so none stays open or opens later.
    QWidget::hideEvent(event);
    m_card->forget();
}

} // namespace pellimor
