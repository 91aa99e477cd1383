#include "Shell/Views/MainContent.h"

#include "App/AppAction.h"
#include "App/AppSettings.h"
#include "App/NotificationHub.h"
#include "Browser/SearchQuery.h"
#include "Browser/SearchScheduler.h"
#include "Browser/Views/BrowserView.h"
#include "Browser/Views/LibraryDetail.h"
#include "Browser/Views/RowMenuPopup.h"
#include "Browser/Views/SearchField.h"
#include "Catalogue/Logs/ActivityLog.h"
#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Logs/UITrace.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/MountWatcher.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"
#include "Platform/VolumesRoot.h"
#include "Shell/FinalCutSettings.h"
#include "Shell/SidebarReactions.h"
#include "Shell/StartupPlan.h"
#include "Shell/StatusTexts.h"
#include "Shell/ToolbarModel.h"
#include "Shell/Views/CentredPage.h"
#include "Shell/Views/DetailsPanel.h"
#include "Shell/Views/MainToolbar.h"
#include "Shell/Views/PromptQueue.h"
#include "Shell/Views/SheetPresenter.h"
#include "Shell/Views/StatusLine.h"
#include "Shell/Views/ToolPages.h"
#include "Shell/VolumeReactions.h"
#include "Shell/WindowScans.h"
#include "Shell/WindowSettings.h"
#include "Shell/WindowTrace.h"
#include "Sidebar/SidebarFilter.h"
#include "Sidebar/Views/SidebarView.h"
#include "Support/WorkPool.h"
#include "Tables/CSVExport.h"
#include "Tables/MainTableWidths.h"
#include "Tables/MainTables.h"
#include "Tables/TableRowMenu.h"
#include "Tables/TableRows.h"
#include "Tables/Views/MainTableDelegate.h"
#include "Tables/Views/MainTablePages.h"
#include "Tables/Views/RowTableModel.h"
#include "Widgets/ColumnAutoFit.h"
#include "Widgets/DarkLook.h"
#include "Widgets/DialogPrompts.h"
#include "Widgets/FavoriteStar.h"
#include "Widgets/Icons.h"
#include "Widgets/NamedColor.h"
#include "Widgets/Prompts.h"
#include "Widgets/RevealsRow.h"
#include "Widgets/UiFont.h"
#include "Widgets/UiTextMeasurer.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace pellimor {

namespace {

// Column widths of the split view, in points at the window's own font size.
constexpr int kSidebarMin = 270, kSidebarIdeal = 290, kSidebarMax = 420;
constexpr int kDetailMin = 560;
// The widest leaves room for the details' action row with its titles at the window's font.
constexpr int kInspectorMin = 340, kInspectorIdeal = 400, kInspectorMax = 680;

const QString kLoadingTitle = QStringLiteral("Loading the catalog…");

} // namespace

MainContent::MainContent(Catalog& catalog, QStringList arguments, QWidget* parent,
                         RefreshScheduler::Timing timing)
    : QWidget(parent), m_catalog(catalog), m_arguments(std::move(arguments)), m_state(WindowState::initial()),
      m_store(platform::services().settings), m_refresh(new RefreshScheduler(this, std::move(timing))) {
    setObjectName(QStringLiteral("mainContent"));
    build();
    addParts();
    addPromptKinds();

    // Listeners, in the order the window attaches them. 1 to 5 (tab, sidebar, selection,
    // details column, search text) run inside the setters above, through WindowState's
    // reactions; 6, the search scope, inside setScope.

    // 7 to 13: the menu notifications.
    connect(&NotificationHub::shared(), &NotificationHub::posted, this, &MainContent::receive);
    // 14: the searchable catalogue changed (the scheduler follows it once started).
    m_search = new SearchScheduler(m_catalog, this);
    connect(m_search, &SearchScheduler::applied, this, &MainContent::applySearch);
    // Runs after the window's parts, in the same pass: the "end" line follows the redraw.
    // The counts it reports are the browser's, which it writes once its build of the result has
    // come back: until then the line waits.
    m_searchEndPart = m_refresh->addPart(this, [this] {
        if (m_browser->isSettled())
            m_search->logEnds();
        else
            m_endsWaitForBrowser = true;
    });
    connect(m_browser, &BrowserView::treeApplied, this, [this] {
        if (std::exchange(m_endsWaitForBrowser, false))
            m_search->logEnds();
    });
    // 15: the scanning flag goes into the UI trace.
    connect(&m_catalog, &Catalog::isScanningChanged, this, &MainContent::traceUI);
    // 16 and 17: the first appearance (showEvent) and its question (the prompt queue).
    // 18 and 19: drives mounted and unmounted.
    if (const std::shared_ptr<platform::MountWatcher> watcher = platform::services().mountWatcher) {
        m_mountEvents = watcher->watch();
        connect(m_mountEvents.get(), &platform::MountEvents::mounted, this,
                [this](const QString& path) { VolumeReactions::volumeMounted(m_catalog, path); });
        connect(m_mountEvents.get(), &platform::MountEvents::unmounted, this,
                [this] { VolumeReactions::volumeUnmounted(m_catalog); });
    }
    // 20: the program became active.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                VolumeReactions::activated(m_catalog);
        });
    }
    // A Media Files row is a position in the media list: a new list makes its selection stale.
    connect(&m_catalog, &Catalog::mediaChanged, this, [this] { m_state.mediaReplaced(); });

    // Everything shown follows the catalogue and the stored settings, through the scheduler.
    // The status line asks for its own part; the scanning flag sets the scheduler's pace.
    const auto followScanning = [this] { m_refresh->setScanning(m_catalog.isScanning()); };
    followScanning();
    connect(&m_catalog, &Catalog::isScanningChanged, this, followScanning);
    for (const auto shown : {&Catalog::librariesChanged, &Catalog::mountedChanged, &Catalog::mediaChanged,
                             &Catalog::driveRolesChanged, &Catalog::favoritesChanged}) {
        connect(&m_catalog, shown, this, [this] {
            m_changeNamed = true;
            requestShown();
        });
    }
    // The watched folders, free space and the scanning flag are the sidebar's alone.
    for (const auto sidebarOnly :
         {&Catalog::rootsChanged, &Catalog::volumeSpaceChanged, &Catalog::isScanningChanged})
        connect(&m_catalog, sidebarOnly, this, [this] { m_refresh->request({m_parts.sidebar}); });
    // Progress, status and the like change many times a second during a scan; the sidebar,
    // content and details show none of them.
    for (const auto unshown :
         {&Catalog::rootsChanged, &Catalog::volumeSpaceChanged, &Catalog::statusChanged,
          &Catalog::isScanningChanged, &Catalog::progressChanged, &Catalog::pausedJobChanged}) {
        connect(&m_catalog, unshown, this, [this] { m_changeNamed = true; });
    }
    // The toolbar's Scan menu and scan controls follow the scan, the paused job and the
    // watched folders.
    for (const auto toolbar :
         {&Catalog::rootsChanged, &Catalog::isScanningChanged, &Catalog::pausedJobChanged})
        connect(&m_catalog, toolbar, this, [this] { m_refresh->request(m_parts.toolbar); });
    // Every published change signals itself and then `changed()`; a `changed()` alone (the
    // plug-in statistics) may touch anything shown.
    connect(&m_catalog, &Catalog::changed, this, [this] {
        if (!std::exchange(m_changeNamed, false))
            requestShown();
    });
    // The loading page gives way, also to a catalogue that was not there to read.
    connect(&m_catalog, &Catalog::opened, this, &MainContent::requestShown);
    if (m_store)
        connect(m_store.get(), &platform::SettingsStore::changed, this, &MainContent::requestShown);

    refresh();
}

MainContent::~MainContent() {
    // The window's parts go while the refresh scheduler they ask for redraws still stands: on
    // its way out a part may still change the catalogue (the browser puts back the status text
    // it wrote), and the parts that follow the catalogue ask the scheduler to redraw. Qt would
    // delete the scheduler, made first, before them.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void MainContent::setPrompts(std::shared_ptr<Prompts> prompts) {
    m_prompts = std::move(prompts);
}

void MainContent::setSearchEngine(std::shared_ptr<SearchEngine> engine) {
    m_search->setEngine(std::move(engine));
}

qint64 MainContent::prebuilds() const {
    return m_search->prebuilds();
}

bool MainContent::isIdle() const {
    return m_startedUp && m_questions->isIdle() && m_browser->isSettled() && m_tables->isSettled();
}

Prompts& MainContent::prompts() {
    if (!m_prompts)
        m_prompts = std::make_shared<DialogPrompts>(window());
    return *m_prompts;
}

// ---- Building -------------------------------------------------------------------------------

void MainContent::build() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildToolbar();
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("mainSplit"));
    m_split->setChildrenCollapsible(false);
    layout->addWidget(m_split);

    m_sidebar = new SidebarView(m_catalog, m_split);
    m_sidebar->setMinimumWidth(kSidebarMin);
    m_sidebar->setMaximumWidth(kSidebarMax);
    m_sidebar->setPrompts([this]() -> Prompts& { return prompts(); });
    m_sidebar->setScanOptions([] { return WindowSettings::read().scanOptions(); });
    connect(m_sidebar, &SidebarView::selectionEdited, this, &MainContent::setSidebar);
    connect(m_sidebar, &SidebarView::favoriteClicked, this, [this](const QString& path) {
        const SidebarSelection before = m_state.sidebar;
        favoriteOpened(SidebarReactions::openFavorite(m_state, m_catalog, path));
        if (m_state.sidebar != before)
            sidebarChanged(before);
        refresh();
    });
    connect(m_sidebar, &SidebarView::updateDriveRequested, this, &MainContent::updateDrive);

    auto* detail = new QWidget(m_split);
    detail->setObjectName(QStringLiteral("detailColumn"));
    detail->setMinimumWidth(kDetailMin);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);

    m_pages = new QStackedWidget(detail);
    m_pages->setObjectName(QStringLiteral("contentPages"));
    m_loadingPage = buildLoadingState();
    m_emptyPage = buildEmptyState();
    m_noticePage = buildHiddenBackupNotice();
    m_filteredPage = buildFilteredEmpty();
    m_browser = new BrowserView(m_catalog, m_pages);
    connect(m_browser, &BrowserView::selectionEdited, this, &MainContent::setSelection);
    m_browser->setOnMissing([this](const QList<LibraryInfo>& libraries) { requestMissing(libraries); });
    m_browser->setOnUpdate([this](const QList<LibraryInfo>& libraries) { requestUpdate(libraries); });
    m_browser->setOnCleanup([this](const LibraryInfo& library) { requestCleanup(library); });
    for (QWidget* page :
         {m_loadingPage, m_emptyPage, m_noticePage, m_filteredPage, static_cast<QWidget*>(m_browser)})
        m_pages->addWidget(page);
    m_tables = new MainTablePages(m_catalog, m_tableSource, this);
    connect(m_tables, &MainTablePages::selectionEdited, this, [this](const std::optional<QString>& id) {
        if (!m_updating)
            setSelection(id);
    });
    connect(m_tables, &MainTablePages::sortChanged, this, &MainContent::refresh);
    connect(m_tables, &MainTablePages::cleanupRequested, this, &MainContent::requestCleanup);
    for (const Mode mode : MainTablePages::modes())
        m_pages->addWidget(m_tables->view(mode));
    m_mediaPlaceholder = buildMediaPlaceholder();
    m_pages->addWidget(m_mediaPlaceholder);
    // The Libraries table scrolls to the row "TovlinRevealRow" names (the browser does too).
    RowTableModel* libraries = m_tables->model(Mode::libraries);
    revealsRow(m_tables->view(Mode::libraries), [libraries](const QString& id) {
        const std::optional<int> row = libraries->rowOf(id);
        return row ? libraries->index(*row, 0) : QModelIndex();
    });
    m_plugins = ToolPages::pluginsPage(m_catalog, this);
    m_pluginsPage = m_plugins.widget;
    m_compare = ToolPages::comparePage(m_catalog, this);
    m_comparePage = m_compare.widget;
    m_pages->addWidget(m_pluginsPage);
    m_pages->addWidget(m_comparePage);
    detailLayout->addWidget(m_pages, 1);

    m_status = new StatusLine(m_catalog, *m_refresh, detail);
    detailLayout->addWidget(m_status);

    m_detailsPanel = new DetailsPanel(m_catalog, m_split);
    m_detailsPanel->setMinimumWidth(kInspectorMin);
    m_detailsPanel->setMaximumWidth(kInspectorMax);
    m_detailsPanel->setVisible(false);
    connect(m_detailsPanel, &DetailsPanel::closeRequested, this, [this] { setShowInspector(false); });
    // The details ask their questions and open their sheets through the window.
    m_detailsPanel->detail()->setHooks(
        {[this]() -> Prompts& { return prompts(); },
         [this](const LibraryInfo& library) { requestCleanup(library); },
         [this](const QList<LibraryInfo>& toCheck) { requestMissing(toCheck); }});
    // The place after the details' divider belongs to the library's plug-ins.
    m_detailsPanel->detail()->setSectionMaker([this](const LibraryInfo& library, QWidget* parent) {
        return ToolPages::libraryPlugins(m_catalog, library, parent);
    });

    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setStretchFactor(2, 0);
    m_split->setSizes({kSidebarIdeal, 1000, kInspectorIdeal});
}

void MainContent::buildToolbar() {
    // Hidden until the main window takes it in (addToolBar); a content shown on its own, as in
    // tests, keeps it out of sight.
    m_toolbar = new MainToolbar(this);
    m_toolbar->hide();
    connect(m_toolbar, &MainToolbar::modeChosen, this, [this](Mode mode) {
        if (!m_updating)
            setMode(mode);
    });

    m_searchField = m_toolbar->searchField();
    m_searchField->setScope(m_state.scope);
    // The field reports only the user's edits, so the window's own updates never come back.
    connect(m_searchField, &SearchField::textEdited, this, &MainContent::setSearch);
    connect(m_searchField, &SearchField::scopeEdited, this, &MainContent::setScope);
}

QWidget* MainContent::buildLoadingState() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("loadingState"));
    QVBoxLayout* layout = CentredPage::layout(page, 14);
    CentredPage::add(layout, CentredPage::symbol(QStringLiteral("film.stack"), 54, page));
    QLabel* title = CentredPage::label(kLoadingTitle, page, 17, QFont::Bold);
    QLabel* explanation = CentredPage::secondaryLabel(
        QStringLiteral("Your libraries appear here as soon as it is read."), page);
    for (QLabel* label : {title, explanation}) {
        CentredPage::fit(label);
        CentredPage::add(layout, label);
    }
    layout->addStretch();
    return page;
}

QWidget* MainContent::buildEmptyState() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("emptyState"));
    QVBoxLayout* layout = CentredPage::layout(page, 14);
    CentredPage::add(layout, CentredPage::symbol(QStringLiteral("film.stack"), 54, page));
    CentredPage::add(layout, CentredPage::label(QStringLiteral("No libraries yet"), page, 17, QFont::Bold));
    QLabel* explanation = CentredPage::secondaryLabel(StatusTexts::emptyExplanation(), page);
    // Two lines as written, not squeezed into the explanations' usual width.
    explanation->setWordWrap(false);
    explanation->setMaximumWidth(QWIDGETSIZE_MAX);
    CentredPage::add(layout, explanation);
    auto* add = new QPushButton(QStringLiteral("Add a Folder to Watch…"), page);
    add->setObjectName(QStringLiteral("addFolderToWatch"));
    add->setToolTip(QStringLiteral("Choose a drive or folder to search"));
    add->setDefault(true);
    add->setAutoDefault(true);
    CentredPage::large(add);
    connect(add, &QPushButton::clicked, this, &MainContent::chooseFolder);
    CentredPage::add(layout, add);
    layout->addStretch();
    return page;
}

QWidget* MainContent::buildHiddenBackupNotice() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("hiddenBackupNotice"));
    QVBoxLayout* layout = CentredPage::layout(page, 10);
    CentredPage::add(layout, CentredPage::symbol(QStringLiteral("externaldrive.badge.checkmark"), 44, page));
    m_noticeTitle = CentredPage::label(QString(), page, 15, QFont::DemiBold);
    CentredPage::add(layout, m_noticeTitle);
    m_noticeText = CentredPage::secondaryLabel(
        QStringLiteral("Working drives only is on, so nothing from a backup drive is "
                       "shown. This keeps you from working in a backup by accident."),
        page);
    CentredPage::add(layout, m_noticeText);
    auto* show = new QPushButton(QStringLiteral("Show backup drives"), page);
    show->setObjectName(QStringLiteral("showBackupDrives"));
    CentredPage::large(show);
    connect(show, &QPushButton::clicked, this, [] { AppSettings::setHideBackups(false); });
    CentredPage::add(layout, show);
    layout->addStretch();
    return page;
}

QWidget* MainContent::buildFilteredEmpty() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("filteredEmptyState"));
    QVBoxLayout* layout = CentredPage::layout(page, 12);
    // Both symbols are made once; the page shows the one that fits.
    for (const bool searching : {true, false}) {
        QLabel* symbol = CentredPage::symbol(StatusTexts::filteredSymbol(searching), 44, page);
        CentredPage::add(layout, symbol);
        (searching ? m_searchSymbol : m_filterSymbol) = symbol;
    }
    m_filteredTitle = CentredPage::label(QString(), page, 15, QFont::DemiBold);
    CentredPage::add(layout, m_filteredTitle);
    m_filteredText = CentredPage::secondaryLabel(QString(), page);
    m_filteredText->setObjectName(QStringLiteral("filteredExplanation"));
    CentredPage::add(layout, m_filteredText);
    m_clearSearch = new QPushButton(QStringLiteral("Clear Search"), page);
    m_clearSearch->setObjectName(QStringLiteral("clearSearch"));
    CentredPage::large(m_clearSearch);
    connect(m_clearSearch, &QPushButton::clicked, this, [this] { setSearch(QString()); });
    CentredPage::add(layout, m_clearSearch);
    m_showEverything = new QPushButton(QStringLiteral("Show Everything"), page);
    m_showEverything->setObjectName(QStringLiteral("showEverything"));
    m_showEverything->setDefault(true);
    CentredPage::large(m_showEverything);
    connect(m_showEverything, &QPushButton::clicked, this, [this] {
        setSidebar(SidebarSelection{SidebarItem::Kind::all});
        AppSettings::setHideBackups(false);
    });
    CentredPage::add(layout, m_showEverything);
    layout->addStretch();
    return page;
}

QWidget* MainContent::buildMediaPlaceholder() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("mediaPlaceholder"));
    QVBoxLayout* layout = CentredPage::layout(page, 8);
    m_mediaSymbol = new QLabel(page);
    m_mediaSymbol->setObjectName(QStringLiteral("mediaPlaceholderSymbol"));
    m_mediaSymbol->setAccessibleName(QStringLiteral("magnifyingglass"));
    CentredPage::add(layout, m_mediaSymbol);
    m_mediaPrompt = new QLabel(QStringLiteral("Type a file name in the search field"), page);
    m_mediaPrompt->setAlignment(Qt::AlignCenter);
    CentredPage::add(layout, m_mediaPrompt);
    m_mediaCount = CentredPage::secondaryLabel(QString(), page);
    m_mediaCount->setObjectName(QStringLiteral("mediaPlaceholderCount"));
    m_mediaCount->setWordWrap(false);
    m_mediaCount->setMaximumWidth(QWIDGETSIZE_MAX);
    CentredPage::add(layout, m_mediaCount);
    layout->addStretch();
    return page;
}

// ---- Drawing --------------------------------------------------------------------------------

void MainContent::addParts() {
    m_parts.sidebar = m_refresh->addPart(m_sidebar, [this] { refreshSidebar(); });
    m_parts.content = m_refresh->addPart(m_pages, [this] { refreshContent(); });
    m_parts.details = m_refresh->addPart(m_detailsPanel, [this] { refreshDetails(); });
    m_parts.toolbar = m_refresh->addPart(m_toolbar, [this] { refreshToolbar(); });
}

void MainContent::requestShown() {
    m_refresh->request({m_parts.sidebar, m_parts.content, m_parts.details, m_parts.toolbar});
}

void MainContent::refresh() {
    requestShown();
    m_refresh->runNow();
}

void MainContent::stopBuilds() {
    m_browser->stopBuilds();
    m_tables->stopBuilds();
}

void MainContent::refreshSidebar() {
    const QScopedValueRollback updating(m_updating, true);
    const bool shown = m_state.columnVisibility == WindowState::ColumnVisibility::all;
    if (m_sidebar->isVisibleTo(this) != shown) {
        m_sidebar->setVisible(shown);
        Q_EMIT columnsChanged();
    }
    // A hidden sidebar is brought up to date when it is shown again.
    if (shown)
        m_sidebar->refresh(m_state.sidebar);
}

void MainContent::refreshContent() {
    const QScopedValueRollback updating(m_updating, true);
    const WindowSettings settings = WindowSettings::read();
    const QList<LibraryInfo> visible = SidebarFilter::visibleLibraries(m_catalog, m_state.sidebar);

    m_searchField->setText(m_state.search);
    m_searchField->setScope(m_state.scope);
    // Counts of a catalogue still loading would read as an empty one.
    m_status->setSummary(m_catalog.isOpen() ? StatusTexts::summary(visible, m_catalog, settings.hideBackups)
                                            : QString());

    // The content: the first rule that applies.
    const std::optional<QString> notice = SidebarFilter::hiddenBackupDrive(m_catalog, m_state.sidebar);
    if (!m_catalog.isOpen()) {
        m_shown = Content::loading;
        m_pages->setCurrentWidget(m_loadingPage);
    } else if (m_catalog.libraries().isEmpty()) {
        m_shown = Content::empty;
        m_pages->setCurrentWidget(m_emptyPage);
    } else if (notice) {
        m_shown = Content::hiddenBackup;
        m_noticeTitle->setText(*notice);
        for (QLabel* label : {m_noticeTitle, m_noticeText})
            CentredPage::fit(label);
        m_pages->setCurrentWidget(m_noticePage);
    } else if (SidebarFilter::showsFilteredEmpty(m_catalog, m_state.mode, visible)) {
        m_shown = Content::filteredEmpty;
        const bool searching = StatusTexts::searching(m_state.appliedSearch);
        m_searchSymbol->setVisible(searching);
        m_filterSymbol->setVisible(!searching);
        m_filteredTitle->setText(SidebarFilter::filterEmptyTitle(m_state.appliedSearch, m_state.sidebar));
        m_filteredText->setText(StatusTexts::filteredExplanation(searching));
        for (QLabel* label : {m_filteredTitle, m_filteredText})
            CentredPage::fit(label);
        m_clearSearch->setVisible(searching);
        m_showEverything->setVisible(!searching);
        m_pages->setCurrentWidget(m_filteredPage);
    } else {
        m_shown = Content::tab;
        switch (m_state.mode) {
        case Mode::browser: {
            BrowserView::Inputs in;
            in.libraries = visible;
            in.query = SearchQuery(m_state.appliedSearch);
            in.result = m_state.searchResult;
            in.dateMode = settings.dateMode;
            in.selection = m_state.selection;
            const std::optional<SidebarItem::Kind> smart = SidebarFilter::smartItem(m_state.sidebar);
            in.groupByDrive = smart == SidebarItem::Kind::offline;
            in.missingForList = smart == SidebarItem::Kind::broken;
            m_browser->present(in);
            m_pages->setCurrentWidget(m_browser);
            break;
        }
        case Mode::media:
            if (MainTables::showsMediaPlaceholder(m_state.search)) {
                // The symbol stands in for a 26-point glyph.
                const int side = int(std::lround(UiFont::pixels(26) * UiFont::scale()));
                m_mediaSymbol->setPixmap(Icons::tinted(
                    QStringLiteral("magnifyingglass"), QSize(side, side),
                    namedColor(NamedColor::secondary, DarkLook::isDark(palette())), devicePixelRatioF()));
                m_mediaPrompt->setFont(uiFont(13, QFont::DemiBold));
                m_mediaCount->setFont(uiFont(13));
                m_mediaCount->setText(MainTables::indexedMediaText(m_catalog.media().size()));
                m_pages->setCurrentWidget(m_mediaPlaceholder);
                break;
            }
            [[fallthrough]];
        case Mode::libraries:
        case Mode::events:
        case Mode::projects:
            m_tables->refresh(m_state.mode, visible);
            m_pages->setCurrentWidget(m_tables->view(m_state.mode));
            break;
        case Mode::plugins:
            m_plugins.present(visible, SearchQuery(m_state.appliedSearch));
            m_pages->setCurrentWidget(m_pluginsPage);
            break;
        case Mode::compare:
            m_compare.present(m_catalog.comparableLibraries(), m_state.appliedSearch);
            m_pages->setCurrentWidget(m_comparePage);
            break;
        }
    }
}

void MainContent::refreshDetails() {
    const QScopedValueRollback updating(m_updating, true);
    // The details column follows the selection.
    if (m_detailsPanel->isVisibleTo(this) != m_state.showInspector) {
        m_detailsPanel->setVisible(m_state.showInspector);
        Q_EMIT columnsChanged();
        if (m_state.showInspector) {
            QList<int> sizes = m_split->sizes();
            if (sizes.size() == 3 && sizes[2] < kInspectorIdeal) {
                sizes[1] = std::max(kDetailMin, sizes[1] - (kInspectorIdeal - sizes[2]));
                sizes[2] = kInspectorIdeal;
                m_split->setSizes(sizes);
            }
        }
    }
    if (m_state.showInspector) {
        const std::optional<LibraryInfo> library =
            TableRows::library(m_state.selection, m_state.mode, m_catalog);
        m_detailsPanel->present(library,
                                TableRows::focusedProject(m_state.selection, m_state.mode, m_catalog));
    }
}

void MainContent::refreshToolbar() {
    const QScopedValueRollback updating(m_updating, true);
    m_toolbar->present(ToolbarModel::build(ToolbarModel::currentInputs(m_catalog, m_state)), m_state.mode);
}

QString MainContent::contentTitle() const {
    switch (m_shown) {
    case Content::loading:
        return kLoadingTitle;
    case Content::empty:
        return QStringLiteral("No libraries yet");
    case Content::hiddenBackup:
        return m_noticeTitle->text();
    case Content::filteredEmpty:
        return m_filteredTitle->text();
    case Content::tab:
        break;
    }
    return {};
}

MainToolbar* MainContent::toolBar() const {
    return m_toolbar.data();
}

QTableView* MainContent::table(Mode mode) const {
    return m_tables->view(mode);
}

RowTableModel* MainContent::tableModel(Mode mode) const {
    return m_tables->model(mode);
}

const QHash<QString, double>& MainContent::tableWidths(Mode mode) const {
    return m_tables->widths(mode);
}

// ---- The window's own state -----------------------------------------------------------------

void MainContent::setMode(Mode mode) {
    if (m_state.changeMode(mode))
        traceUI();
    refresh();
}

void MainContent::setSidebar(const SidebarSelection& sidebar) {
    if (sidebar == m_state.sidebar)
        return;
    const SidebarSelection old = m_state.sidebar;
    m_state.sidebar = sidebar;
    sidebarChanged(old);
    refresh();
}

void MainContent::sidebarChanged(const SidebarSelection& old, int depth) {
    const SidebarSelection now = m_state.sidebar;
    const SidebarReactions::SidebarReaction reaction =
        SidebarReactions::sidebarChanged(m_state, m_catalog, old);
    traceUI();
    if (reaction.favorite)
        favoriteOpened(*reaction.favorite);
    // Opening a favourite may have narrowed the selection again: that is a change too. Each
    // round can only drop items, so this ends quickly; the bound is a guard.
    if (m_state.sidebar != now && depth < 3)
        sidebarChanged(now, depth + 1);
}

void MainContent::favoriteOpened(const SidebarReactions::FavoriteOutcome& outcome) {
    using Reveal = SidebarReactions::FavoriteOutcome::Reveal;
    if (outcome.searchCleared)
        scheduleSearch(m_state.search, true);
    if (outcome.modeChanged)
        traceUI();
    // The tables and the browser scroll the row into view when they hear "TovlinRevealRow".
    if (outcome.reveal == Reveal::now) {
        refresh();
        NotificationHub::shared().post(AppAction::revealRow(), outcome.path);
    } else if (outcome.reveal == Reveal::nextTurn) {
        // After the Browser tab has been drawn.
        QTimer::singleShot(0, this, [this, path = outcome.path] {
            SidebarReactions::revealFavorite(m_state, path);
            refresh();
            NotificationHub::shared().post(AppAction::revealRow(), path);
        });
    }
}

void MainContent::setSelection(const std::optional<QString>& selection) {
    m_state.changeSelection(selection);
    refresh();
}

void MainContent::setShowInspector(bool show) {
    m_state.changeShowInspector(show);
    refresh();
}

void MainContent::setSearch(const QString& text) {
    if (text == m_state.search)
        return;
    // The Media Files tab shows its table or its placeholder by the text as typed.
    const bool placeholder = MainTables::showsMediaPlaceholder(m_state.search);
    m_state.search = text;
    if (m_state.mode == Mode::media && placeholder != MainTables::showsMediaPlaceholder(text))
        m_refresh->request(m_parts.content);
    scheduleSearch(text, true);
    m_searchField->setText(text);
}

void MainContent::setScope(const SearchScope& scope) {
    if (scope == m_state.scope)
        return;
    m_state.scope = scope;
    m_state.scope.save();
    m_searchField->setScope(scope);
    scheduleSearch(m_state.search, false);
}

void MainContent::scheduleSearch(const QString& text, bool wait) {
    m_search->schedule(text, m_state.scope, wait);
}

void MainContent::applySearch(const QString& text, const SearchResult& result) {
    m_state.appliedSearch = text;
    SearchScheduler::release(std::exchange(m_state.searchResult, result));
    traceUI();
    // Drawn on a later turn: during a scan every change of the catalogue searches again.
    requestShown();
    m_refresh->request(m_searchEndPart);
}

void MainContent::traceUI() {
    WindowTrace::traceUI(m_state, m_catalog);
}

void MainContent::receive(const QString& name, const std::optional<QString>& object) {
    // The tables that show libraries hear it themselves (revealsRow).
    if (name == AppAction::revealRow())
        return;
    switch (m_state.receive(name, object)) {
    case WindowState::MenuEffect::none:
        break;
    case WindowState::MenuEffect::refreshTrace:
        traceUI();
        break;
    case WindowState::MenuEffect::chooseFolder:
        chooseFolder();
        break;
    case WindowState::MenuEffect::exportCSV:
        // Like every question, the save panel opens on the next turn, once the notification
        // has been delivered.
        QTimer::singleShot(0, this, &MainContent::exportCSV);
        break;
    case WindowState::MenuEffect::saveFCPSettings:
        saveFCPSettings();
        break;
    case WindowState::MenuEffect::restoreFCPSettings:
        // Its alert, like every question, comes up on the next turn.
        QTimer::singleShot(0, this, &MainContent::restoreFCPSettings);
        break;
    case WindowState::MenuEffect::putDeRoomBack:
        // It may refuse with an alert: like every question, on the next turn.
        QTimer::singleShot(0, this, [this] { m_catalog.putDeRoomBack(); });
        break;
    }
    if (m_state.pendingDrive)
        m_questions->schedule();
    refresh();
}

namespace {

// The status line, then the log; an alert is the caller's, as it waits for the user.
void showSettingsOutcome(Catalog& catalog, const FinalCutSettings::Shown& shown) {
    catalog.setStatus(shown.status);
    if (shown.logError)
        ErrorLog::log(ErrorLog::Level::error, FinalCutSettings::logArea, *shown.logError);
}

} // namespace

void MainContent::saveFCPSettings() {
    showSettingsOutcome(m_catalog, FinalCutSettings::save());
}

void MainContent::restoreFCPSettings() {
    const FinalCutSettings::Shown shown = FinalCutSettings::restore();
    showSettingsOutcome(m_catalog, shown);
    if (!shown.alert)
        return;
    m_questions->asking([&] { prompts().tell(shown.alert->title, shown.alert->text); });
}

void MainContent::exportCSV() {
    const std::optional<QString> name = CSVExport::fileName(m_state.mode);
    if (!name) {
        m_catalog.setStatus(CSVExport::otherTabStatus());
        return;
    }
    // A question that comes up while the panel is open waits for it, and is asked after it.
    std::optional<QString> path;
    if (!m_questions->asking([&] { path = prompts().chooseSaveFile(*name, QDir::homePath(), QString()); }))
        return;
    if (!path)
        return;
    // The tab may have changed while the save panel was open: the tables write the one shown now.
    m_tables->exportCSV(m_state.mode, *path);
}

// ---- Start-up and questions -----------------------------------------------------------------

void MainContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        // After the window has been drawn once, so the question sits over a finished window.
        QTimer::singleShot(0, this, &MainContent::firstAppearance);
    }
}

void MainContent::firstAppearance() {
    // What start-up decides (a refresh, the question, a resumed scan) depends on the stored
    // catalogue, so it waits until the catalogue is open; the window shows it is loading.
    if (!m_catalog.isOpen()) {
        connect(&m_catalog, &Catalog::opened, this, &MainContent::firstAppearance, Qt::SingleShotConnection);
        return;
    }
    StartupPlan::startUp(m_state, m_catalog, m_arguments);
    m_startedUp = true;
    m_search->start();
    if (m_state.askRefresh)
        m_questions->schedule();
    refresh();
    Q_EMIT startedUp();
}

void MainContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_state.winWidth = width();
    m_refresh->request(m_parts.toolbar);
}

void MainContent::chooseFolder() {
    m_chooseFolderPending = true;
    m_questions->schedule();
}

void MainContent::requestCleanup(const LibraryInfo& library) {
    m_state.cleanupLib = library;
    m_questions->schedule();
}

void MainContent::requestMissing(const QList<LibraryInfo>& libraries) {
    m_state.missingRequest = MissingRequest(libraries);
    m_questions->schedule();
}

void MainContent::requestUpdate(const QList<LibraryInfo>& libraries) {
    m_state.updateRequest = UpdateRequest(libraries);
    m_questions->schedule();
}

void MainContent::updateDrive(const QString& volumeName) {
    SidebarReactions::updateDrive(m_state, m_catalog, volumeName);
    if (m_state.updateRequest)
        m_questions->schedule();
}

bool MainContent::questionOpen() const {
    return m_questions->questionWaiting();
}

void MainContent::addPromptKinds() {
    m_questions = new PromptQueue(this);
    connect(m_questions, &PromptQueue::turnTaken, this, &MainContent::refresh);
    connect(m_questions, &PromptQueue::turnTaken, this, [this] {
        if (!questionOpen())
            Q_EMIT questionsAnswered();
    });
    // In this order of precedence.
    m_questions->addQuestion(
        [this] { return bool(m_state.pendingDrive); },
        [this] {
            const QPointer<MainContent> alive(this);
            const std::optional<QString> answer = prompts().confirm(
                WindowScans::wholeDriveTitle(m_state.pendingDrive), WindowScans::wholeDriveMessage(),
                {{WindowScans::wholeDriveConfirmTitle(), false}, {QStringLiteral("Cancel"), true}});
            if (!alive)
                return;
            if (answer == WindowScans::wholeDriveConfirmTitle())
                WindowScans::confirmWholeDrive(m_state, m_catalog);
            else
                WindowScans::cancelWholeDrive(m_state);
        });
    m_questions->addQuestion(
        [this] { return m_state.askRefresh; },
        [this] {
            const QString refreshTitle = QStringLiteral("Refresh");
            const QPointer<MainContent> alive(this);
            const std::optional<QString> answer =
                prompts().confirm(StartupPlan::refreshQuestionTitle(), StartupPlan::refreshQuestionMessage(),
                                  {{refreshTitle, false}, {QStringLiteral("Not now"), true}});
            if (!alive)
                return;
            if (answer == refreshTitle)
                StartupPlan::answerRefresh(m_state, m_catalog);
            else
                StartupPlan::answerRefreshLater(m_state);
        });
    m_questions->addQuestion([this] { return m_chooseFolderPending; },
                             [this] {
                                 m_chooseFolderPending = false;
                                 const QPointer<MainContent> alive(this);
                                 const std::optional<QStringList> folders = prompts().chooseFolders(
                                     VolumesRoot::root(), WindowScans::folderChooserPrompt(),
                                     WindowScans::folderChooserMessage());
                                 if (alive && folders)
                                     WindowScans::chooseFolderConfirmed(m_catalog, *folders);
                             });
    // A sheet's request stays set while it is open; a newer one replaces it and waits for the
    // sheet to close.
    const auto sheet = [this](auto member, auto show) {
        m_questions->addSheet([this, member] { return bool(m_state.*member); },
                              [this, member, show](std::function<void()> closed) {
                                  const auto shown = *(m_state.*member);
                                  const QPointer<MainContent> alive(this);
                                  show(shown, [alive, member, shown, closed = std::move(closed)] {
                                      if (alive && alive->m_state.*member == shown)
                                          (alive->m_state.*member).reset();
                                      closed();
                                  });
                              });
    };
    const auto sheetPrompts = [this]() -> Prompts& { return prompts(); };
    sheet(&WindowState::cleanupLib, [this](const LibraryInfo& shown, std::function<void()> done) {
        SheetPresenter::cleanup(window(), m_catalog, shown, std::move(done));
    });
    sheet(&WindowState::missingRequest,
          [this, sheetPrompts](const MissingRequest& shown, std::function<void()> done) {
              SheetPresenter::missingFiles(window(), m_catalog, shown, sheetPrompts, std::move(done));
          });
    sheet(&WindowState::updateRequest,
          [this, sheetPrompts](const UpdateRequest& shown, std::function<void()> done) {
              SheetPresenter::update(window(), m_catalog, shown, sheetPrompts, std::move(done));
          });
}

} // namespace pellimor
