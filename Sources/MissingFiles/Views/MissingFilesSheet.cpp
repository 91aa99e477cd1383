/*
 * A window-modal dialog that draws the MissingSheetState held by MissingFilesController and hands
 * every user choice back to the controller rather than changing the state itself. build() lays out
 * the title row with its drive picker, a summary, a vertical splitter with the table of missing
 * files, the detail panel and the places to look, then the search row, the repair step, a note and
 * the bottom buttons. Each change signal from the controller comes through changed() to sync(),
 * which redraws every part from the state; during a search these redraws are merged into one per
 * turn of the event loop. The table selection that sync() writes back is shielded by m_updating,
 * so it is not reported to the controller again. Prompts come from a callback, and the sheet
 * checks that it is still alive after each one returns.
 */
#include "MissingFiles/Views/MissingFilesSheet.h"

#include "App/ColumnWidths.h"
#include "MissingFiles/MissingFilesController.h"
#include "MissingFiles/MissingSheetDetail.h"
#include "MissingFiles/MissingSheetRepair.h"
#include "MissingFiles/Views/MissingDetailPanel.h"
#include "MissingFiles/Views/MissingTableDelegate.h"
#include "MissingFiles/Views/MissingTableModel.h"
#include "MissingFiles/Views/RoundedFill.h"
#include "Widgets/BusySpinner.h"
#include "Widgets/ColumnAutoFit.h"
#include "Widgets/DarkLook.h"
#include "Widgets/GrowToFit.h"
#include "Widgets/LiteralTitle.h"
#include "Widgets/MiddleElidedLabel.h"
#include "Widgets/NamedColor.h"
#include "Widgets/Prompts.h"
#include "Widgets/RowColors.h"
#include "Widgets/UiFont.h"
#include "Widgets/UiTextMeasurer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace pellimor {

namespace {

constexpr int kSpacing = 9;  // between the sheet's parts
constexpr int kPadding = 20; // around them

// The Part's sizes, in points before the font scale.
constexpr double kMinWidth = 820;
constexpr double kMinHeight = 620;
constexpr double kIdealWidth = 980;
constexpr double kIdealHeight = 860;
constexpr double kMissingMinimum = 170;
constexpr double kMissingIdeal = 210;
constexpr double kDetailMinimum = 56;
constexpr double kDetailIdeal = 190;
constexpr double kPlacesMinimum = 110;
constexpr double kPlacesIdeal = 200;
// The diameter of a step's numbered circle.
constexpr double kBadge = 18;

const QString kPickerTip =
    QStringLiteral("Show, search and save only the libraries on one drive. Fix the drive you work from; a "
                   "backup of it picks up the fix at the next backup.");
const QString kCatalogueToggle =
    QStringLiteral("Tovlin's catalogue — every library already scanned, on any drive (instant)");
const QString kSearchHint =
    QStringLiteral("Whole drives and network drives can take a long time. A folder is quicker.");
const QString kStopTip = QStringLiteral("Ends the search now and keeps everything found so far.");
const QString kFindTip = QStringLiteral(
    "Looks for files with the same names in the places ticked above. Nothing is moved or changed.");
const QString kRepairLinksTip = QStringLiteral(
    "The other way: points each broken link at the found file, which stays where it is. Afterwards, File ▸ "
    "Consolidate Library Media in Final Cut copies them into the library.");
const QString kCopyTip = QStringLiteral(
    "Replaces each broken link with a copy of the found file, inside the library's Original Media. The found "
    "file stays where it is.");
const QString kSaveTip =
    QStringLiteral("Saves a text file with every missing file, where it used to be, and where it was found.");

// A step's number, white and bold on a circle of the accent colour.
class StepBadge final : public QWidget {
public:
    // The accessible name carries the number, since the badge only paints it.
    StepBadge(int number, int side, QWidget* parent) : QWidget(parent), m_number(number) {
        setFixedSize(side, side);
        setAccessibleName(QString::number(number));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(namedColor(NamedColor::accent, DarkLook::isDark(this)));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Qt::white);
        painter.setFont(uiFont(10, QFont::Bold));
        // Painted in a fixed bold 10 point font in white, on the accent colour.
        painter.drawText(rect(), Qt::AlignCenter,
                         QString::asprintf("%lld", static_cast<long long>(m_number)));
    }

private:
    int m_number;
};

// Plain text, so a name holding markup characters shows as written.
QLabel* label(const QString& text, qreal size, QWidget* parent, bool secondary = false) {
    auto* made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(uiFont(size));
    if (secondary)
        setTextColor(made, namedColor(NamedColor::secondary, DarkLook::isDark(parent)));
    return made;
}

// autoDefault is off for every button here, so only the explicit setDefault calls in sync() and
// syncRepair() decide what Return presses.
QPushButton* button(const QString& title, const QString& name, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    made->setObjectName(name);
    made->setAutoDefault(false);
    return made;
}

} // namespace

// build() must come before sync(), which reads the widgets it makes; m_scale is set first because
// points() uses it while building.
MissingFilesSheet::MissingFilesSheet(MissingFilesController& controller, std::function<Prompts&()> prompts,
                                     QWidget* parent)
    : QDialog(parent), m_controller(&controller), m_prompts(std::move(prompts)), m_scale(UiFont::scale()) {
    setObjectName(QStringLiteral("missingFilesSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Missing Files"));
    build();
    connect(&controller, &MissingFilesController::changed, this, &MissingFilesSheet::changed);
    UiFont::watchComfortableText(this, [this] { refont(); });
    sync();
}

MissingFilesSheet::~MissingFilesSheet() = default;

MissingFilesController* MissingFilesSheet::controller() const {
    return m_controller;
}

// For example, kMinWidth 820 at scale 1.0 becomes UiFont::pixels(820), rounded to the nearest
// whole pixel.
int MissingFilesSheet::points(double length) const {
    // Laid out beside text, so converted as the fonts' point sizes are.
    return int(std::lround(UiFont::pixels(length * m_scale)));
}

// ---- Building ---------------------------------------------------------------------------------

void MissingFilesSheet::build() {
    // Both are held to the screen the sheet opens on when it is shown (fitToScreen).
    setMinimumSize(points(kMinWidth), points(kMinHeight));
    resize(points(kIdealWidth), points(kIdealHeight));

    // Everything above the bottom row scrolls when the screen holds the sheet lower than its
    // panes' least heights; "Close" and "Save List…" stay in view.
    const SheetColumns columns = sheetColumns(this, kSpacing, kPadding);
    QVBoxLayout* sheet = columns.sheet;
    QVBoxLayout* layout = columns.body;
    // The title row holds the drive picker, which syncPicker() hides when there are no drives to
    // choose from.
    layout->addWidget(buildTitleRow());

    m_summary = label(QString(), 12, this, true);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setObjectName(QStringLiteral("missingSplit"));
    m_split->setChildrenCollapsible(false);
    // The order sets the splitter indexes 0, 1 and 2 that setStretchFactor below and setSizes in
    // showEvent rely on.
    m_split->addWidget(buildMissingPane());
    m_split->addWidget(buildDetailPane());
    m_split->addWidget(buildPlacesPane());
    // Room the sheet gains goes to the list of files first.
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    m_split->setStretchFactor(2, 0);
    layout->addWidget(m_split, 1);

    layout->addWidget(buildSearchRow());
    layout->addWidget(buildRepairStep());

    m_note = label(QString(), 12, this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_note);

    // The divider and the bottom row go into the sheet's column, not the body, so they stay
    // outside the part that scrolls.
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    sheet->addWidget(divider);
    sheet->addWidget(buildBottomRow());
}

QWidget* MissingFilesSheet::buildTitleRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = label(QStringLiteral("Missing files"), 15, row);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setFont(uiFont(15, QFont::Bold));
    layout->addWidget(m_title, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    m_picker = new QWidget(row);
    m_picker->setObjectName(QStringLiteral("drivePicker"));
    m_picker->setToolTip(kPickerTip);
    auto* picker = new QHBoxLayout(m_picker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(6);
    QLabel* show = label(QStringLiteral("Show"), 13, m_picker);
    picker->addWidget(show);
    m_driveBox = new QComboBox(m_picker);
    m_driveBox->setObjectName(QStringLiteral("driveBox"));
    m_driveBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_driveBox->setAccessibleName(QStringLiteral("Show"));
    m_driveBox->setToolTip(kPickerTip);
    show->setBuddy(m_driveBox);
    picker->addWidget(m_driveBox);
    // activated only fires on a choice the user made, and the index is checked against
    // m_driveChoices, which matches the box's items one for one.
    connect(m_driveBox, &QComboBox::activated, this, [this](int index) {
        if (m_controller && index >= 0 && index < m_driveChoices.size())
            m_controller->setDrive(m_driveChoices.at(index).drive);
    });
    layout->addWidget(m_picker, 0, Qt::AlignVCenter);
    return row;
}

QWidget* MissingFilesSheet::step(int number, const QString& title) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("step") + QString::number(number));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    layout->addWidget(new StepBadge(number, points(kBadge), row), 0, Qt::AlignVCenter);
    QLabel* text = label(title, 13, row);
    text->setFont(uiFont(13, QFont::DemiBold));
    layout->addWidget(text, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

QWidget* MissingFilesSheet::buildMissingPane() {
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("whatsMissing"));
    pane->setMinimumHeight(points(kMissingMinimum));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(kSpacing);
    layout->addWidget(step(1, QStringLiteral("What's missing")));

    // Page one is a spinner while the libraries are read and page two is the table; sync() picks
    // one from state.loading.
    m_missing = new QStackedWidget(pane);
    m_loadingRow = new QWidget(m_missing);
    m_loadingRow->setObjectName(QStringLiteral("loadingRow"));
    auto* loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addStretch(1);
    auto* spinner = new BusySpinner(m_loadingRow);
    spinner->setAccessibleName(QStringLiteral("Reading the libraries…"));
    loading->addWidget(spinner, 0, Qt::AlignVCenter);
    loading->addWidget(label(QStringLiteral("Reading the libraries…"), 13, m_loadingRow), 0,
                       Qt::AlignVCenter);
    loading->addStretch(1);
    m_missing->addWidget(m_loadingRow);

    m_table = new QTableView(m_missing);
    m_table->setObjectName(QStringLiteral("missingTable"));
    m_model = new MissingTableModel(m_table);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new MissingTableDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows keep the order the model gives them; the headers are not clickable either.
    m_table->setSortingEnabled(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->setVisible(false);
    // A fixed row height from the delegate, set again in refont() when the fonts change.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(MissingTableDelegate::rowHeight());
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QList<ColumnAutoFit::Limits> limits;
    const QList<MissingSheet::Def>& defs = MissingSheet::defs();
    // Each column starts at its ideal width and may shrink no further than its minimum once
    // ColumnAutoFit adjusts it to the content.
    for (int column = 0; column < defs.size(); ++column) {
        // Points, like the fonts of the cells they hold.
        header->resizeSection(column, int(UiFont::pixels(defs.at(column).ideal)));
        limits.append(ColumnAutoFit::Limits{UiFont::pixels(defs.at(column).minimum)});
    }
    m_fit = new ColumnAutoFit(m_table);
    m_fit->setLimits(limits);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MissingFilesSheet::selectionEdited);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, &MissingFilesSheet::menuRequested);
    // The clicked row is added to the selection, so a double click on a row that is not selected
    // still counts; openRows() then reveals a found file of the first of these rows.
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        QSet<QString> ids = m_controller ? m_controller->state().selection : QSet<QString>();
        ids.insert(index.data(MissingTableModel::kIdRole).toString());
        openRows(ids);
    });
    m_missing->addWidget(m_table);
    layout->addWidget(m_missing, 1);
    return pane;
}

QWidget* MissingFilesSheet::buildDetailPane() {
    // The details of the selected row come here; until then, what a click on a row will show.
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("detailPane"));
    pane->setMinimumHeight(points(kDetailMinimum));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 6, 0, 6);
    // The panel's actions hold only a guarded pointer, so a press that arrives after the sheet is
    // gone does nothing.
    const QPointer<MissingFilesSheet> sheet(this);
    MissingDetailPanel::Actions actions;
    actions.pick = [sheet](const QString& id, const std::optional<QString>& path) {
        if (sheet && sheet->m_controller)
            sheet->m_controller->setPick(id, path);
    };
    actions.quickLook = [sheet](const QString& path) {
        if (sheet && sheet->m_controller)
            sheet->m_controller->quickLook(path);
    };
    actions.reveal = [sheet](const QString& path) {
        if (sheet && sheet->m_controller)
            sheet->m_controller->reveal(path);
    };
    m_detail = new MissingDetailPanel(std::move(actions), pane);
    layout->addWidget(m_detail);
    return pane;
}

// The pane's maximum height is set later by syncPlaces(), from how many places it lists.
QWidget* MissingFilesSheet::buildPlacesPane() {
    m_placesPane = new QWidget(this);
    m_placesPane->setObjectName(QStringLiteral("whereToLook"));
    m_placesPane->setMinimumHeight(points(kPlacesMinimum));
    auto* layout = new QVBoxLayout(m_placesPane);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(kSpacing);
    layout->addWidget(step(2, QStringLiteral("Where to look")));

    m_placesBox = new RoundedFill(0.40, m_placesPane);
    m_placesBox->setObjectName(QStringLiteral("placesBox"));
    auto* box = new QVBoxLayout(m_placesBox);
    box->setContentsMargins(8, 8, 8, 8);
    box->setSpacing(5);
    m_useCatalog = new QCheckBox(literalTitle(kCatalogueToggle), m_placesBox);
    m_useCatalog->setObjectName(QStringLiteral("useCatalog"));
    m_useCatalog->setFont(uiFont(13));
    connect(m_useCatalog, &QCheckBox::clicked, this, [this](bool on) {
        if (m_controller)
            m_controller->setUseCatalog(on);
    });
    box->addWidget(m_useCatalog);

    auto* scroll = new QScrollArea(m_placesBox);
    scroll->setObjectName(QStringLiteral("placesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* rows = new QWidget(scroll);
    m_placeRows = new QVBoxLayout(rows);
    m_placeRows->setContentsMargins(0, 0, 0, 0);
    m_placeRows->setSpacing(5);
    // The trailing stretch keeps the boxes at the top; syncPlaces() inserts each box just before
    // it.
    m_placeRows->addStretch(1);
    scroll->setWidget(rows);
    // The box's own fill shows through, as behind the catalogue's toggle.
    rows->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    box->addWidget(scroll, 1);
    layout->addWidget(m_placesBox, 1);
    return m_placesPane;
}

// The progress line and the hint share the row's middle and are shown in turn, depending on
// whether a search runs.
QWidget* MissingFilesSheet::buildSearchRow() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("searchRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_addFolder = button(QStringLiteral("Add Folder…"), QStringLiteral("addFolder"), row);
    connect(m_addFolder, &QPushButton::clicked, this, &MissingFilesSheet::addFolder);
    layout->addWidget(m_addFolder, 0, Qt::AlignVCenter);

    m_searching = new QWidget(row);
    m_searching->setObjectName(QStringLiteral("searching"));
    auto* searching = new QHBoxLayout(m_searching);
    searching->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new BusySpinner(m_searching);
    spinner->setAccessibleName(QStringLiteral("Searching"));
    searching->addWidget(spinner, 0, Qt::AlignVCenter);
    m_progress = new MiddleElidedLabel(m_searching);
    m_progress->setObjectName(QStringLiteral("progressLine"));
    m_progress->setFont(uiFont(10));
    searching->addWidget(m_progress, 1, Qt::AlignVCenter);
    layout->addWidget(m_searching, 1);

    // The hint takes the same stretch as the progress line it replaces, so the buttons stay at the
    // right.
    m_hint = label(kSearchHint, 10, row, true);
    m_hint->setObjectName(QStringLiteral("searchHint"));
    layout->addWidget(m_hint, 1, Qt::AlignVCenter);

    m_stop = button(QStringLiteral("Stop"), QStringLiteral("stop"), row);
    m_stop->setToolTip(kStopTip);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->stop();
    });
    layout->addWidget(m_stop, 0, Qt::AlignVCenter);
    m_find = button(QStringLiteral("Find Files"), QStringLiteral("find"), row);
    m_find->setToolTip(kFindTip);
    connect(m_find, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->find();
    });
    layout->addWidget(m_find, 0, Qt::AlignVCenter);
    return row;
}

// Hidden until MissingSheet::showsRepairStep allows it; its text and buttons depend on how many
// selected rows can be repaired.
QWidget* MissingFilesSheet::buildRepairStep() {
    m_repairStep = new QWidget(this);
    m_repairStep->setObjectName(QStringLiteral("repairStep"));
    auto* layout = new QVBoxLayout(m_repairStep);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    layout->addWidget(step(3, QStringLiteral("Put them back")));

    auto* row = new QWidget(m_repairStep);
    row->setObjectName(QStringLiteral("repairRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    m_repairCount = label(QString(), 12, row);
    m_repairCount->setObjectName(QStringLiteral("repairCount"));
    line->addWidget(m_repairCount, 0, Qt::AlignVCenter);
    m_nothingToRepair = label(QString(), 12, row, true);
    m_nothingToRepair->setObjectName(QStringLiteral("nothingToRepair"));
    m_nothingToRepair->setWordWrap(true);
    line->addWidget(m_nothingToRepair, 1, Qt::AlignVCenter);
    line->addStretch(0);
    m_repairLinks = button(QStringLiteral("Repair Links…"), QStringLiteral("repairLinks"), row);
    m_repairLinks->setToolTip(kRepairLinksTip);
    // Both buttons go through the same confirmation, differing only in the mode they ask the
    // controller about.
    connect(m_repairLinks, &QPushButton::clicked, this,
            [this] { confirmRepair(MissingFiles::RepairMode::link); });
    line->addWidget(m_repairLinks, 0, Qt::AlignVCenter);
    m_copyIntoLibrary = button(QStringLiteral("Copy Into Library…"), QStringLiteral("copyIntoLibrary"), row);
    m_copyIntoLibrary->setToolTip(kCopyTip);
    connect(m_copyIntoLibrary, &QPushButton::clicked, this,
            [this] { confirmRepair(MissingFiles::RepairMode::copy); });
    line->addWidget(m_copyIntoLibrary, 0, Qt::AlignVCenter);
    layout->addWidget(row);
    return m_repairStep;
}

QWidget* MissingFilesSheet::buildBottomRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QPushButton* close = button(QStringLiteral("Close"), QStringLiteral("close"), row);
    // Close goes through reject(), which also stops a search that is running.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close);
    layout->addStretch(1);
    m_save = button(QStringLiteral("Save List…"), QStringLiteral("saveList"), row);
    m_save->setToolTip(kSaveTip);
    connect(m_save, &QPushButton::clicked, this, &MissingFilesSheet::save);
    layout->addWidget(m_save);
    return row;
}

// The splitter's sizes are set only on the first show, so a later show keeps what the user
// dragged.
void MissingFilesSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_sized)
        return;
    m_sized = true;
    fitToScreen(this);
    // Activating the layout first gives the splitter its real height before that height is
    // divided.
    layout()->activate();
    // The details and the places at their ideal heights (the places no higher than their list
    // needs), the list of files in the rest.
    const int total = m_split->height();
    const int places = std::min(points(kPlacesIdeal), m_placesPane->maximumHeight());
    const int detail = points(kDetailIdeal);
    // For example, with a splitter 700 high at scale 1, details 190 and places 200, the list gets
    // max(210, 310) = 310; with 500 high it still asks for 210.
    m_split->setSizes({std::max(points(kMissingIdeal), total - detail - places), detail, places});
}

// ---- Drawing the state ------------------------------------------------------------------------

void MissingFilesSheet::changed() {
    // A search reports hits and progress many times a second: while it runs, what arrives in one
    // turn of the event loop is drawn once. Its start and its end show at once.
    if (!m_controller || !m_controller->state().searching || !m_searchingShown) {
        sync();
        return;
    }
    // A redraw is already queued for this turn; it will read the latest state.
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_syncQueued = false;
        sync();
    });
}

// Every part is drawn from the state as it is now, so calling this more often than needed changes
// nothing.
void MissingFilesSheet::sync() {
    if (!m_controller)
        return;
    const MissingSheetState& state = m_controller->state();
    // Remembers whether the drawing shows a search, which is what changed() uses to merge redraws.
    m_searchingShown = state.searching;
    syncPicker();
    m_summary->setText(MissingSheet::summary(state));
    // The cast gives both branches of the choice one type.
    m_missing->setCurrentWidget(state.loading ? m_loadingRow : static_cast<QWidget*>(m_table));
    syncTable();
    syncDetail();
    syncPlaces();

    m_addFolder->setEnabled(!state.searching);
    m_searching->setVisible(state.searching);
    m_hint->setVisible(!state.searching);
    // The progress line is only worked out while a search runs, as only then is it visible.
    if (state.searching) {
        const QString line = MissingSheet::progressLine(state);
        m_progress->setText(line);
        m_progress->setAccessibleName(line);
        m_progress->update();
    }
    m_stop->setVisible(state.searching);
    m_find->setVisible(!state.searching);
    m_find->setText(MissingSheet::findTitle(state));
    // The first search is the step to take; afterwards it is one choice among others.
    m_find->setDefault(!state.searchedIn.has_value());
    // The title and whether it can be pressed both come from the state, and are set even while the
    // button is hidden.
    m_find->setEnabled(MissingSheet::canFind(state));

    syncRepair();

    // The note is hidden during a search, and its text is emptied whenever it is hidden.
    const bool noteShown = !state.searching && state.note.has_value();
    m_note->setVisible(noteShown);
    m_note->setText(noteShown ? *state.note : QString());
    m_save->setEnabled(MissingSheet::canSave(state));
}

// The box's items are made again only when the list of choices changed; otherwise only the current
// index is brought in line with state.drive.
void MissingFilesSheet::syncPicker() {
    const MissingSheetState& state = m_controller->state();
    const QList<MissingSheet::DriveChoice> choices = MissingSheet::driveChoices(state);
    m_picker->setVisible(!choices.isEmpty());
    m_picker->setEnabled(!state.searching);
    if (choices != m_driveChoices) {
        // Blocks the box's signals while it is emptied and filled again, so the clearing and the
        // new items report no change.
        const QSignalBlocker blocker(m_driveBox);
        m_driveBox->clear();
        for (const MissingSheet::DriveChoice& choice : choices)
            m_driveBox->addItem(choice.title);
        m_driveChoices = choices;
    }
    // If no choice matches state.drive, the box keeps the index it has.
    for (qsizetype i = 0; i < m_driveChoices.size(); ++i)
        if (m_driveChoices.at(i).drive == state.drive && m_driveBox->currentIndex() != i) {
            const QSignalBlocker blocker(m_driveBox);
            m_driveBox->setCurrentIndex(int(i));
        }
}

// The check boxes are made again only when the list of places changed; their ticks follow
// state.chosen on every call.
void MissingFilesSheet::syncPlaces() {
    const MissingSheetState& state = m_controller->state();
    const QList<MissingSheet::Place> places = m_controller->places();
    if (places != m_placesShown) {
        for (QCheckBox* box : std::as_const(m_placeBoxes))
            delete box;
        m_placeBoxes.clear();
        QWidget* holder = m_placeRows->parentWidget();
        for (const MissingSheet::Place& place : places) {
            auto* box = new QCheckBox(literalTitle(place.title), holder);
            box->setObjectName(QStringLiteral("place"));
            box->setProperty("path", place.path);
            box->setFont(uiFont(13));
            box->setToolTip(place.path);
            const QString path = place.path;
            // clicked only fires on a user press, so the setChecked calls below never call back
            // into the controller.
            connect(box, &QCheckBox::clicked, this, [this, path](bool on) {
                if (m_controller)
                    m_controller->setChosen(path, on);
            });
            // Inserted before the trailing stretch, which is always the layout's last item.
            m_placeRows->insertWidget(m_placeRows->count() - 1, box);
            m_placeBoxes.append(box);
        }
        m_placesShown = places;
        // Capped at the height the places need, but never below the pane's minimum, so a short
        // list leaves no empty box.
        m_placesPane->setMaximumHeight(
            std::max(points(kPlacesMinimum), points(MissingSheet::placesPaneMaximum(places.size()))));
    }
    m_useCatalog->setChecked(state.useCatalog);
    for (qsizetype i = 0; i < m_placeBoxes.size(); ++i)
        m_placeBoxes.at(i)->setChecked(state.chosen.contains(m_placesShown.at(i).path));
    m_placesBox->setEnabled(!state.searching);
}

// refresh reports whether the rows were replaced; the selection is then rebuilt from the state.
void MissingFilesSheet::syncTable() {
    const MissingSheetState& state = m_controller->state();
    const bool replaced = m_model->refresh(state, MissingSheet::files(state));
    // The rows of the state's selection that are listed: after other rows (a drive chosen, the
    // list read again) those still listed stay selected, and a selection the work emptied (after
    // a repair) empties the table's.
    QSet<QString> listed;
    // Ids in the state's selection that the table no longer lists are dropped here.
    for (const QString& id : state.selection)
        if (m_model->rowOf(id) >= 0)
            listed.insert(id);
    // The table's selection is only rewritten when it differs, or when the rows were replaced,
    // since replacing rows can clear what the view had selected.
    if (replaced || listed != selectedIds()) {
        // While this is set, selectionEdited ignores the change this rewrite causes, so the
        // state's selection is not written back to the controller.
        const QScopedValueRollback updating(m_updating, true);
        QItemSelection selected;
        for (const QString& id : std::as_const(listed)) {
            const int row = m_model->rowOf(id);
            // Each id covers its whole row, from column 0 to the last one.
            selected.select(m_model->index(row, 0), m_model->index(row, MissingSheet::columnCount - 1));
        }
        m_table->selectionModel()->select(selected, QItemSelectionModel::ClearAndSelect);
    }
    // The column widths are measured again from the rows just shown.
    m_fit->setContent(columnWidths());
}

void MissingFilesSheet::syncDetail() {
    const MissingSheetState& state = m_controller->state();
    std::optional<MissingSheet::Detail> shown;
    if (const std::optional<MissingFile> file = MissingSheet::selected(state)) {
        // Judged afresh, so a found file that has gone since the search loses its line, and its
        // row in the table its green.
        const MissingSheet::Row row = MissingSheet::row(state, *file);
        // The selected row is put back in the table as it is judged now, before the detail is made
        // from that same row.
        m_model->replaceRow(row);
        shown = MissingSheet::detail(state, row);
    }
    // With no selected file, shown stays empty and the panel shows the hint.
    m_detail->present(shown, MissingSheet::detailHint(state));
}

// When the step shows, either the count with both buttons or the reason nothing can be repaired is
// visible, never both.
void MissingFilesSheet::syncRepair() {
    const MissingSheetState& state = m_controller->state();
    const bool step = MissingSheet::showsRepairStep(state);
    m_repairStep->setVisible(step);
    if (!step)
        return;
    // Counted on the rows as the table shows them; a repair judges them again when it is asked for.
    const qsizetype count = MissingSheet::repairable(m_model->rows(), state.selection).size();
    m_repairCount->setVisible(count > 0);
    m_repairLinks->setVisible(count > 0);
    m_copyIntoLibrary->setVisible(count > 0);
    m_nothingToRepair->setVisible(count == 0);
    if (count > 0)
        m_repairCount->setText(MissingSheet::repairCount(state, count));
    else
        m_nothingToRepair->setText(MissingSheet::nothingToRepair(state));
    // Whether the buttons can be pressed is a separate question from whether they show, and comes
    // from the state.
    const bool enabled = MissingSheet::canRepair(state);
    m_repairLinks->setEnabled(enabled);
    m_copyIntoLibrary->setEnabled(enabled);
    // After the first search, putting the files back is the step to take.
    m_copyIntoLibrary->setDefault(count > 0 && !state.searching);
}

QHash<QString, double> MissingFilesSheet::columnWidths() const {
    const UiTextMeasurer measurer;
    // The widths depend on whether a search has completed.
    const bool searched = m_controller && m_controller->state().searchedIn.has_value();
    return MissingSheet::columnWidths(m_model->rows(), searched, ColumnWidths(UiFont::scale(), measurer));
}

// Collects the selected rows' ids through the model's id role, so the result does not depend on
// row order.
QSet<QString> MissingFilesSheet::selectedIds() const {
    QSet<QString> ids;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        ids.insert(index.data(MissingTableModel::kIdRole).toString());
    return ids;
}

// Only the user's edits reach the controller; rewrites made by syncTable are skipped through
// m_updating.
void MissingFilesSheet::selectionEdited() {
    if (m_updating || !m_controller)
        return;
    m_controller->setSelection(selectedIds());
}

// m_scale is updated first, so points() gives sizes for the new scale from here on.
void MissingFilesSheet::refont() {
    m_scale = UiFont::scale();
    m_title->setFont(uiFont(15, QFont::Bold));
    m_summary->setFont(uiFont(12));
    m_note->setFont(uiFont(12));
    m_detail->refont();
    m_repairCount->setFont(uiFont(12));
    m_nothingToRepair->setFont(uiFont(12));
    m_progress->setFont(uiFont(10));
    m_hint->setFont(uiFont(10));
    m_useCatalog->setFont(uiFont(13));
    for (QCheckBox* box : std::as_const(m_placeBoxes))
        box->setFont(uiFont(13));
    // The delegate's row height follows the font, so the table's fixed row height is set again.
    m_table->verticalHeader()->setDefaultSectionSize(MissingTableDelegate::rowHeight());
    m_model->refont();
    m_fit->setContent(columnWidths());
}

// ---- What the user does -------------------------------------------------------------------------

std::unique_ptr<QMenu> MissingFilesSheet::rowMenu(const QSet<QString>& ids) {
    // Returns no menu when there is no controller or none of the ids match a file; the caller then
    // shows nothing.
    if (!m_controller)
        return nullptr;
    const std::optional<MissingFile> file = MissingSheet::firstOf(m_controller->files(), ids);
    if (!file)
        return nullptr;
    // The found places are taken from the row as the table shows it; a row with none gets no
    // found-file entries.
    const std::optional<MissingSheet::Row> row = m_model->rowAt(m_model->rowOf(file->id()));
    const QStringList places = row ? row->places : QStringList();
    auto menu = std::make_unique<QMenu>(this);
    // The actions hold a guarded pointer to the controller, so a choice made after it is gone does
    // nothing.
    const QPointer<MissingFilesController> work = m_controller;
    if (!places.isEmpty()) {
        // Only the first found place is offered.
        const QString& place = places.front();
        menu->addAction(QStringLiteral("Quick Look Found File"), this, [work, place] {
            if (work)
                work->quickLook(place);
        });
        menu->addAction(QStringLiteral("Reveal Found File in Finder"), this, [work, place] {
            if (work)
                work->reveal(place);
        });
    }
    const QString name = file->name;
    menu->addAction(QStringLiteral("Copy File Name"), this, [name] {
        // The clipboard is cleared before the name is set, so nothing else stays on it.
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(name);
    });
    const QString library = file->libraryPath;
    menu->addAction(QStringLiteral("Reveal Library in Finder"), this, [work, library] {
        if (work)
            work->reveal(library);
    });
    return menu;
}

// A right-click outside any row opens no menu.
void MissingFilesSheet::menuRequested(const QPoint& at) {
    const QModelIndex index = m_table->indexAt(at);
    if (!index.isValid() || !m_controller)
        return;
    // The menu applies to the selection when the row under the pointer is part of it.
    const QString id = index.data(MissingTableModel::kIdRole).toString();
    QSet<QString> ids = m_controller->state().selection;
    if (!ids.contains(id))
        ids = {id};
    // exec runs the menu modally; the unique pointer deletes it once it closes.
    if (std::unique_ptr<QMenu> menu = rowMenu(ids))
        menu->exec(m_table->viewport()->mapToGlobal(at));
}

// Reveals the first found file of the first matching row that still exists; it does nothing when
// no found file exists.
void MissingFilesSheet::openRows(const QSet<QString>& ids) {
    if (!m_controller)
        return;
    const std::optional<MissingFile> file = MissingSheet::firstOf(m_controller->files(), ids);
    if (!file)
        return;
    if (const std::optional<QString> path =
            MissingSheet::firstExisting(MissingSheet::foundList(m_controller->state(), *file)))
        m_controller->reveal(*path);
}

// The folder prompt returns only once the user has answered, so the sheet and its controller are
// checked again before the answer is used.
void MissingFilesSheet::addFolder() {
    if (!m_controller || !m_prompts)
        return;
    const QPointer<MissingFilesSheet> alive(this);
    const std::optional<QStringList> folders =
        m_prompts().chooseFolders(QDir::homePath(), QStringLiteral("Add"),
                                  QStringLiteral("Choose folders to look in for the missing files."));
    if (!alive || !m_controller || !folders)
        return;
    m_controller->addFolders(*folders);
}

// canSave is checked again here since the button's enabled state may lag the state; the sheet is
// checked again after the prompt.
void MissingFilesSheet::save() {
    if (!m_controller || !m_prompts || !MissingSheet::canSave(m_controller->state()))
        return;
    const QPointer<MissingFilesSheet> alive(this);
    const std::optional<QString> path =
        m_prompts().chooseSaveFile(MissingSheet::suggestedName(m_controller->state()), QDir::homePath(),
                                   QString(), MissingSheet::listNameFilter());
    if (!alive || !m_controller || !path)
        return;
    m_controller->save(*path);
}

// A mode the controller will not ask about returns no question, and nothing is shown.
void MissingFilesSheet::confirmRepair(MissingFiles::RepairMode mode) {
    if (!m_controller || !m_prompts)
        return;
    const std::optional<MissingSheet::RepairQuestion> question = m_controller->askRepair(mode);
    if (!question)
        return;
    const QPointer<MissingFilesController> work = m_controller;
    // The answer equals the question's button title only when that button was chosen; Cancel or
    // dismissing the prompt counts as no.
    const std::optional<QString> answer =
        m_prompts().confirm(question->title, question->message,
                            {{question->button, false, false}, {QStringLiteral("Cancel"), true, false}});
    // However the question went away, nothing waits for it any more.
    if (work)
        work->answerRepair(answer == question->button);
}

// Any way of closing the dialog that goes through reject, Escape included, ends the search the
// same way the Stop button does.
void MissingFilesSheet::reject() {
    // Closing ends the search under way, as Stop does; what it has found goes with the sheet.
    if (m_controller)
        m_controller->stop();
    QDialog::reject();
}

} // namespace pellimor
