#include "Plugins/Views/PluginsView.h"

#include "App/ColumnWidths.h"
#include "Catalogue/Store/Catalog.h"
#include "Plugins/PackDigest.h"
#include "Plugins/PluginColumns.h"
#include "Plugins/PluginTree.h"
#include "Plugins/Views/PluginsDelegate.h"
#include "Plugins/Views/PluginsModel.h"
#include "Support/WorkPool.h"
#include "Widgets/ButtonTreeView.h"
#include "Widgets/ColumnAutoFit.h"
#include "Widgets/DarkLook.h"
#include "Widgets/HeaderBar.h"
#include "Widgets/Icons.h"
#include "Widgets/LibraryActions.h"
#include "Widgets/NamedColor.h"
#include "Widgets/SortIndicatorHeader.h"
#include "Widgets/TabPage.h"
#include "Widgets/ToneColor.h"
#include "Widgets/TwoLevelTable.h"
#include "Widgets/UiFont.h"
#include "Widgets/UiTextMeasurer.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace pellimor {

namespace {

constexpr int kPadX = 12;
constexpr int kHeaderPadY = 8;
constexpr int kNoteBelow = 6;
// A build that takes longer than this is said so in the header.
constexpr int kBusyDelayMs = 150;

} // namespace

PluginsView::PluginsView(Catalog& catalog, QWidget* parent) : QWidget(parent), m_catalog(catalog) {
    setObjectName(QStringLiteral("pluginsView"));
    build();
    // A library worked out again (read anew, or after a recheck), or a drive coming and going:
    // the statuses and the dots may change. Any other change of the catalogue reaches the rows
    // through present(), when the window hands over other libraries.
    connect(&m_catalog, &Catalog::pluginDigestsChanged, this, &PluginsView::rebuild);
    connect(&m_catalog, &Catalog::mountedChanged, this, &PluginsView::rebuild);
    // The empty state's line looks at the whole catalogue.
    connect(&m_catalog, &Catalog::librariesChanged, this, [this] {
        if (showsEmptyState())
            rebuild();
    });
    UiFont::watchComfortableText(this, [this] { refont(); });
}

namespace {

// What a tree leaves behind once another is shown: freed on a worker, since at twenty thousand
// libraries it is half a million rows, and a main thread freeing them would stall the window.
struct Leftovers {
    std::shared_ptr<const PluginTreeBuild::State> state;
    QList<PNode> nodes;
    QList<PNode> rows;
};

template <typename T> void freeElsewhere(T value) {
    workPool()->start([held = std::make_shared<T>(std::move(value))]() mutable { held.reset(); });
}

} // namespace

PluginsView::~PluginsView() {
    Leftovers leftovers;
    leftovers.state = std::move(m_state);
    leftovers.nodes = std::move(m_nodes);
    leftovers.rows = m_model->takeRows();
    freeElsewhere(std::move(leftovers));
}

// ---- Building ---------------------------------------------------------------------------------

void PluginsView::build() {
    m_content = TabPage::build(this, {buildHeader(), buildNote()}, QStringLiteral("pluginsContent"));
    m_empty = buildEmptyState();
    m_content->addWidget(m_empty);
    m_model = new PluginsModel(this);
    m_table = new ButtonTreeView(m_content);
    m_table->setObjectName(QStringLiteral("pluginsTable"));
    SortIndicatorHeader::install(*m_table);
    m_table->setModel(m_model);
    m_delegate = new PluginsDelegate(*m_model, m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->setButtons(PluginColumns::open, PluginsDelegate::hitMargin,
                        [this](const QStyleOptionViewItem& option, const QModelIndex& index) {
                            return m_delegate->buttons(option, index);
                        });
    m_content->addWidget(m_table);

    m_fit =
        TwoLevelTable::setUpColumns(*m_table, *m_model, PluginColumns::defs(), PluginColumns::tableName());
    connect(m_table->header(), &QHeaderView::sectionClicked, this, &PluginsView::headerClicked);
    showSortIndicator();

    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PluginsView::selectionEdited);
    TwoLevelTable::keepOpenRows(*m_table, *m_model, m_open, m_updating);
    connect(m_table, &ButtonTreeView::buttonClicked, this, &PluginsView::buttonClicked);
    connect(m_table, &ButtonTreeView::menuRequested, this, &PluginsView::menuRequested);
    connect(m_table, &ButtonTreeView::primaryAction, this,
            [this](const QModelIndex& index) { openRow(m_model->idOf(index)); });

    // Until the first build comes back, the empty state says it is on its way.
    m_emptyTitle->setText(PluginTree::busyText());
    m_notRead->setVisible(false);
    m_content->setCurrentWidget(m_empty);
    m_busyDelay = new QTimer(this);
    m_busyDelay->setSingleShot(true);
    m_busyDelay->setInterval(kBusyDelayMs);
    connect(m_busyDelay, &QTimer::timeout, this, &PluginsView::showBusy);
    refont();
}

QWidget* PluginsView::buildHeader() {
    // The counts, and after them the switch and the button; the bar puts the second part on
    // a line of its own when the tab is too narrow for both, and a count too long for the
    // line wraps.
    auto* counts = new QWidget(this);
    auto* row = new QHBoxLayout(counts);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_packs = new QLabel(PluginTree::packsText(0), counts);
    m_packs->setObjectName(QStringLiteral("pluginsCount"));
    m_packs->setWordWrap(true);
    m_missing = new QLabel(PluginTree::missingText(0), counts);
    m_missing->setObjectName(QStringLiteral("pluginsMissing"));
    m_incomplete = new QLabel(PluginTree::incompleteText(0), counts);
    m_incomplete->setObjectName(QStringLiteral("pluginsIncomplete"));
    for (QLabel* label : {m_packs, m_missing, m_incomplete})
        row->addWidget(label, 0, Qt::AlignVCenter);

    auto* controls = new QWidget(this);
    row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_busy = new QLabel(PluginTree::busyText(), controls);
    m_busy->setObjectName(QStringLiteral("pluginsBusy"));
    m_busy->setVisible(false);
    row->addWidget(m_busy, 0, Qt::AlignVCenter);

    m_onlyProblems = new QCheckBox(PluginTree::onlyProblemsTitle(), controls);
    m_onlyProblems->setObjectName(QStringLiteral("onlyProblems"));
    m_onlyProblems->setToolTip(PluginTree::onlyProblemsTip());
    m_onlyProblems->setAccessibleDescription(PluginTree::onlyProblemsTip());
    row->addWidget(m_onlyProblems, 0, Qt::AlignVCenter);
    connect(m_onlyProblems, &QCheckBox::toggled, this, [this](bool on) {
        m_onlyMissing = on;
        rebuild();
    });

    m_recheck = new QToolButton(controls);
    m_recheck->setObjectName(QStringLiteral("recheckPlugins"));
    m_recheck->setText(PluginTree::recheckTitle());
    m_recheck->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_recheck->setToolTip(PluginTree::recheckTip());
    m_recheck->setAccessibleName(PluginTree::recheckTitle());
    m_recheck->setAccessibleDescription(PluginTree::recheckTip());
    row->addWidget(m_recheck, 0, Qt::AlignVCenter);
    connect(m_recheck, &QToolButton::clicked, this, [this] { m_catalog.recheckPlugins(); });

    auto* header = new HeaderBar(counts, controls, QMargins(kPadX, kHeaderPadY, kPadX, kHeaderPadY), this);
    header->setObjectName(QStringLiteral("pluginsHeader"));
    return header;
}

QWidget* PluginsView::buildNote() {
    auto* note = new QWidget(this);
    note->setObjectName(QStringLiteral("pluginsNote"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(kPadX, 0, kPadX, kNoteBelow);
    row->setSpacing(4);
    m_noteIcon = new QLabel(note);
    m_noteText = new QLabel(PluginTree::note(), note);
    m_noteText->setObjectName(QStringLiteral("pluginsNoteText"));
    m_noteText->setWordWrap(true);
    row->addWidget(m_noteIcon, 0, Qt::AlignTop);
    row->addWidget(m_noteText, 1);
    return note;
}

QWidget* PluginsView::buildEmptyState() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pluginsEmpty"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addStretch(1);
    m_emptyIcon = TabPage::addCentredLabel(column, page);
    m_emptyTitle = TabPage::addCentredLabel(column, page);
    m_emptyTitle->setObjectName(QStringLiteral("pluginsEmptyTitle"));
    m_notRead = TabPage::addCentredLabel(column, page);
    m_notRead->setObjectName(QStringLiteral("pluginsNotRead"));
    m_notRead->setText(PluginTree::notReadLine());
    m_notRead->setWordWrap(true);
    column->addStretch(1);
    return page;
}

void PluginsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The light or the dark look: the symbols and texts drawn in colours of their own follow.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refont();
}

void PluginsView::refont() {
    const bool dark = DarkLook::isDark(this);
    const QColor secondary = namedColor(NamedColor::secondary, dark);
    const double scale = UiFont::scale();
    m_packs->setFont(uiFont(13, QFont::DemiBold));
    m_busy->setFont(uiFont(12));
    setTextColor(m_busy, secondary);
    m_missing->setFont(uiFont(13));
    m_incomplete->setFont(uiFont(13));
    setTextColor(m_missing, toneColor(Tone::red, dark));
    setTextColor(m_incomplete, toneColor(Tone::orange, dark));
    m_onlyProblems->setFont(uiFont(13));
    m_recheck->setFont(uiFont(12));
    const int side = int(std::round(14 * scale));
    m_recheck->setIcon(Icons::tinted(QStringLiteral("arrow.clockwise"), QSize(side, side),
                                     palette().color(QPalette::WindowText), devicePixelRatioF()));
    m_recheck->setIconSize(QSize(side, side));

    m_noteText->setFont(uiFont(10));
    setTextColor(m_noteText, secondary);
    const int noteSide = int(std::round(12 * scale));
    m_noteIcon->setPixmap(Icons::tinted(QStringLiteral("info.circle"), QSize(noteSide, noteSide), secondary,
                                        devicePixelRatioF()));

    // The symbol stands in for a 26-point glyph.
    const int emptySide = int(std::lround(UiFont::pixels(26) * scale));
    m_emptyIcon->setPixmap(Icons::tinted(QStringLiteral("puzzlepiece.extension"), QSize(emptySide, emptySide),
                                         secondary, devicePixelRatioF()));
    m_emptyTitle->setFont(uiFont(13, QFont::DemiBold));
    m_notRead->setFont(uiFont(13));
    setTextColor(m_notRead, secondary);

    // The rows are as tall as their fonts; the widths are measured at the new size.
    m_table->doItemsLayout();
    m_fit->setContent(widthsOf(m_texts));
}

// ---- Working it out -----------------------------------------------------------------------------

void PluginsView::present(const QList<LibraryInfo>& libraries, const SearchQuery& query) {
    // The window redraws the tab for every change it shows; most leave the listed libraries
    // as they were.
    if (m_generation > 0 && query == m_query && PluginTreeBuild::sameListing(libraries, m_libraries)) {
        m_libraries = libraries;
        return;
    }
    m_libraries = libraries;
    m_query = query;
    rebuild();
}

void PluginsView::rebuild() {
    ++m_generation;
    // A build running goes on, and its result is dropped; the next starts once it is back.
    if (m_queued || m_running)
        return;
    m_queued = true;
    // Everything asked for in one turn of the event loop, one build.
    QMetaObject::invokeMethod(this, &PluginsView::startBuild, Qt::QueuedConnection);
}

void PluginsView::startBuild() {
    m_queued = false;
    m_waiting = false;
    m_running = true;
    ++m_buildsStarted;
    if (!m_busyDelay->isActive() && !m_busy->isVisible())
        m_busyDelay->start();

    // Copies that share their data: the worker reads them while the window moves on.
    PluginTreeBuild::Request request;
    request.libraries = m_libraries;
    request.query = m_query;
    request.onlyMissing = m_onlyMissing;
    request.sort = m_sort;
    request.digests = m_catalog.pluginDigests();
    request.answers = m_catalog.pluginAnswers();
    request.catalogueBusy = m_catalog.isWorkingOutPlugins();
    const std::shared_ptr<Catalog::PluginWork> work = PackDigests::work(request.answers);
    request.work = work;
    request.mounted = m_catalog.mounted();
    request.online = [mounted = request.mounted](const LibraryInfo& library) {
        return Catalog::isOnline(library, mounted);
    };
    request.catalogue = m_catalog.libraries();
    request.previous = m_state;

    const quint64 generation = m_generation;
    const QPointer<PluginsView> view(this);
    workPool()->start(
        [view, generation, work, request = std::move(request)] {
            PluginTreeBuild::Result built = PluginTreeBuild::build(request);
            // Posted to the application, which outlives every view: the view is asked for on the
            // main thread, where it can only go away between two events.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [view, generation, work, built = std::move(built)]() mutable {
                        if (view)
                            view->finishBuild(generation, std::move(built), work);
                        else
                            freeElsewhere(std::move(built));
                    },
                    Qt::QueuedConnection);
        },
        kShownWorkPriority);
}

void PluginsView::finishBuild(quint64 generation, PluginTreeBuild::Result built,
                              const std::shared_ptr<Catalog::PluginWork>& work) {
    m_running = false;
    if (generation != m_generation) {
        // Overtaken by a newer request: that one is built now, from the tree still shown.
        freeElsewhere(std::move(built));
        startBuild();
        return;
    }
    if (built.workedOut)
        work->finish();
    if (built.waiting) {
        // The catalogue's digests are on their way; pluginDigestsChanged() asks again.
        m_waiting = true;
        return;
    }
    apply(built);
    m_busyDelay->stop();
    m_busy->setVisible(false);
    Q_EMIT treeApplied();
}

void PluginsView::showBusy() {
    if (isBuilding())
        m_busy->setVisible(true);
}

void PluginsView::apply(const PluginTreeBuild::Result& built) {
    Leftovers leftovers;
    leftovers.state = std::exchange(m_state, built.state);
    leftovers.nodes = std::exchange(m_nodes, built.rows);
    m_packs->setText(PluginTree::packsText(built.counts.packs));
    m_missing->setText(PluginTree::missingText(built.counts.missing));
    m_incomplete->setText(PluginTree::incompleteText(built.counts.partial));
    {
        const QScopedValueRollback updating(m_updating, true);
        m_model->setQuery(m_query);
        if (built.step == PluginTreeBuild::Step::reset) {
            // The row at the top of the table stays at the top, if it is still there.
            const std::optional<QString> topRow = m_model->idOf(m_table->indexAt(QPoint(0, 0)));
            leftovers.rows = m_model->apply(built);
            TwoLevelTable::restore(*m_table, *m_model, m_open, m_selection);
            if (topRow) {
                const QModelIndex again = m_model->indexOf(*topRow);
                if (again.isValid())
                    m_table->scrollTo(again, QAbstractItemView::PositionAtTop);
            }
        } else if (built.step == PluginTreeBuild::Step::ranges) {
            leftovers.rows = m_model->apply(built);
            // Library rows taken out and put back lose the selection: it follows its id.
            const QModelIndex selected = m_selection ? m_model->indexOf(*m_selection) : QModelIndex();
            if (selected.isValid() &&
                !m_table->selectionModel()->isRowSelected(selected.row(), selected.parent()))
                m_table->selectionModel()->setCurrentIndex(selected, QItemSelectionModel::ClearAndSelect |
                                                                         QItemSelectionModel::Rows);
        }
    }
    if (m_selection && !m_model->indexOf(*m_selection).isValid())
        m_selection.reset();
    if (built.texts != m_texts || built.step == PluginTreeBuild::Step::reset) {
        m_texts = built.texts;
        m_fit->setContent(widthsOf(m_texts));
    }
    if (m_nodes.isEmpty()) {
        m_emptyTitle->setText(PluginTree::emptyTitle(m_onlyMissing));
        m_notRead->setVisible(built.notRead);
        m_content->setCurrentWidget(m_empty);
    } else {
        m_content->setCurrentWidget(m_table);
    }
    freeElsewhere(std::move(leftovers));
}

QHash<QString, double> PluginsView::widthsOf(const PluginColumns::Texts& texts) const {
    const UiTextMeasurer measurer;
    return PluginColumns::widths(texts, ColumnWidths(UiFont::scale(), measurer));
}

QHash<QString, double> PluginsView::columnWidths(const QList<PNode>& packRows) const {
    const UiTextMeasurer measurer;
    return PluginColumns::widths(packRows, ColumnWidths(UiFont::scale(), measurer));
}

std::optional<LibraryInfo> PluginsView::library(const std::optional<QString>& id) const {
    if (!id)
        return std::nullopt;
    const PNode* row = m_model->node(m_model->indexOf(*id));
    if (!row || !row->libPath)
        return std::nullopt;
    for (const LibraryInfo& candidate : m_libraries) {
        if (candidate.path == *row->libPath)
            return candidate;
    }
    return std::nullopt;
}

bool PluginsView::showsEmptyState() const {
    return m_content->currentWidget() == m_empty;
}

// ---- The table ----------------------------------------------------------------------------------

void PluginsView::select(const std::optional<QString>& id) {
    if (!TwoLevelTable::select(*m_table, *m_model, id))
        m_selection.reset();
}

void PluginsView::selectionEdited() {
    if (m_updating)
        return;
    m_selection = TwoLevelTable::selectedId(*m_table, *m_model);
}

void PluginsView::setSort(const PluginSort& sort) {
    if (sort == m_sort)
        return;
    m_sort = sort;
    showSortIndicator();
    rebuild();
}

void PluginsView::showSortIndicator() {
    TwoLevelTable::showSortIndicator(*m_table->header(), PluginColumns::defs(), m_sort);
}

void PluginsView::headerClicked(int logical) {
    if (logical < 0 || logical >= PluginColumns::count)
        return;
    const std::optional<PluginSort::Field> field = PluginColumns::defs()[logical].sort;
    if (!field) {
        // "Details" and "Open" sort nothing: the header's own flip of the arrow is undone.
        showSortIndicator();
        return;
    }
    setSort(m_sort.clicked(*field));
    // The header flips its arrow by itself; ours says what the sort is.
    showSortIndicator();
}

void PluginsView::buttonClicked(const QModelIndex& index, int part) {
    const std::optional<LibraryInfo> found = library(m_model->idOf(index));
    if (!found)
        return;
    if (part == PluginsDelegate::folder)
        LibraryActions::openFolder(*found);
    else
        m_catalog.openInFCP(*found);
}

std::unique_ptr<QMenu> PluginsView::rowMenu(const std::optional<QString>& id) {
    const std::optional<LibraryInfo> found = library(id);
    if (!found)
        return std::make_unique<QMenu>(
            this); // a pack row, or a library no longer listed: a menu without items
    return LibraryActions::menu(this, m_catalog, *found);
}

void PluginsView::menuRequested(const QModelIndex& index, const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu = rowMenu(m_model->idOf(index));
    if (!menu->isEmpty())
        menu->exec(globalPos);
}

void PluginsView::openRow(const std::optional<QString>& id) {
    if (const std::optional<LibraryInfo> found = library(id))
        m_catalog.openInFCP(*found);
}

} // namespace pellimor
