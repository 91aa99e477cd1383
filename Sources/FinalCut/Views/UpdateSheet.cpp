/*
 * Runs the update sheet: the constructor builds every widget once, then wires the updater's and
 * the catalogue's change signals to sync(). sync() refills m_state through readWorld() and copies
 * each text, visibility and enabled state that UpdateSheetState works out onto the widgets, so
 * every drawing comes from fresh values. Library rows are rebuilt only when their ids or the begun
 * flag change; otherwise the existing row widgets are updated in place. A one-second clock loop
 * asks for the Accessibility trust again and redraws. start() rereads the world before it hands
 * the ticked libraries to the updater, and reject() turns closing into a stop request while a run
 * goes on.
 */
#include "FinalCut/Views/UpdateSheet.h"

#include "Catalogue/Store/Catalog.h"
#include "FinalCut/LibraryUpdater.h"
#include "FinalCut/SafetyCopy.h"
#include "Platform/Accessibility.h"
#include "Platform/Clock.h"
#include "Platform/CurrentSettings.h"
#include "Platform/Services.h"
#include "Widgets/BusySpinner.h"
#include "Widgets/DarkLook.h"
#include "Widgets/DialogPrompts.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/GrowToFit.h"
#include "Widgets/IconRow.h"
#include "Widgets/Icons.h"
#include "Widgets/MessageBlock.h"
#include "Widgets/MiddleElidedLabel.h"
#include "Widgets/NamedColor.h"
#include "Widgets/PlainLabel.h"
#include "Widgets/UiFont.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace pellimor {

namespace {

using Mark = UpdateSheetState::Mark;

// Period of the trust poll: tick() schedules itself again after each check, so only one callback
// is pending at a time.
constexpr std::chrono::seconds kTrustEvery{1};

// The symbol, its colour and what a screen reader says for a row's status.
struct MarkLook {
    QString symbol;
    NamedColor color;
    QString spoken;
};

// Maps a row's mark to its look; checkbox and waiting share the grey circle, and busy has no
// symbol because a spinner stands in its place.
MarkLook markLook(Mark mark) {
    switch (mark) {
    case Mark::checkbox:
    case Mark::waiting:
        return {QStringLiteral("circle"), NamedColor::secondary, QStringLiteral("Waiting")};
    case Mark::busy:
        return {QString(), NamedColor::secondary, QStringLiteral("Working")};
    case Mark::good:
        return {QStringLiteral("checkmark.circle.fill"), NamedColor::green, QStringLiteral("Done")};
    case Mark::skipped:
        return {QStringLiteral("minus.circle"), NamedColor::secondary, QStringLiteral("Skipped")};
    case Mark::failed:
        return {QStringLiteral("xmark.octagon.fill"), NamedColor::red, QStringLiteral("Failed")};
    }
    // Reached only for a value outside the enum; the empty symbol makes syncRows() draw no pixmap.
    return {};
}

// Auto-default is off so that focusing a small button never takes Return away from Start, the
// sheet's default button.
QPushButton* smallButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(uiFont(11));
    button->setAutoDefault(false);
    return button;
}

// Wraps so that long fixed texts add height to the sheet instead of width.
QLabel* secondaryText(const QString& text, const char* name, QWidget* parent) {
    QLabel* label = plainLabel(text, 10, std::nullopt,
                               namedColor(NamedColor::secondary, DarkLook::isDark(parent)), parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

// A checkbox whose long label wraps instead of widening the sheet; a click on the label ticks
// the box, as on the box's own label. The box carries the label as its accessible name.
class LabelClicks final : public QObject {
public:
    // Parented to the label, so the filter is deleted together with the label's row.
    LabelClicks(QCheckBox* box, QLabel* label) : QObject(label), m_box(box) {
        label->installEventFilter(this);
    }

protected:
    // Only the release acts, so a press and release make a single click. When the box is disabled
    // the event passes through untouched. click() toggles the box and emits toggled, so the
    // sheet's handlers run just as for a click on the box.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease || !m_box->isEnabled())
            return false;
        // Returning true consumes the release, so the label itself never receives it.
        m_box->click();
        return true;
    }

private:
    QCheckBox* m_box;
};

// Returns only the box; the row holding the box and the label is added to `into`, and the label's
// stretch lets it take the free width.
QCheckBox* wrappingCheckBox(const QString& text, const char* name, QWidget* parent, QLayout* into) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox(row);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(text);
    auto* label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(uiFont(13));
    // The box beside the label's first line, centred on it.
    auto* boxColumn = new QVBoxLayout;
    // Centres the box on the first text line. Example: with a 17 px line and a 14 px box the top
    // margin is (17−14)/2 = 1 px; a box taller than the line gets 0.
    boxColumn->setContentsMargins(
        0, std::max(0, (label->fontMetrics().height() - box->sizeHint().height()) / 2), 0, 0);
    boxColumn->addWidget(box);
    // The stretch keeps the box at the top while the label wraps onto more lines.
    boxColumn->addStretch(1);
    layout->addLayout(boxColumn);
    new LabelClicks(box, label);
    layout->addWidget(label, 1);
    into->addWidget(row);
    return box;
}

// The pixmap is drawn at the label's device pixel ratio, and the symbol's name is stored as a
// property because the pixmap alone does not record it.
void showIcon(QLabel* label, const QString& symbol, const QColor& color, int side) {
    label->setPixmap(Icons::tinted(symbol, QSize(side, side), color, label->devicePixelRatioF()));
    label->setProperty("symbol", symbol);
}

} // namespace

// m_state starts from the request with every library ticked. The signals are connected only after
// build(), because sync() writes to the widgets that build() creates.
UpdateSheet::UpdateSheet(Catalog& catalog, const UpdateRequest& request, std::function<Prompts&()> prompts,
                         QWidget* parent)
    : QDialog(parent), m_catalog(catalog), m_request(request), m_prompts(std::move(prompts)),
      m_updater(new LibraryUpdater(this)), m_state(UpdateSheetState::forRequest(request.libraries)),
      m_scale(UiFont::scale()) {
    setObjectName(QStringLiteral("updateSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Update Libraries"));
    build();
    // All three updater signals lead to the same full redraw, so it makes no difference which one
    // fired.
    for (const auto signal :
         {&LibraryUpdater::itemsChanged, &LibraryUpdater::runningChanged, &LibraryUpdater::messageChanged})
        connect(m_updater, signal, this, &UpdateSheet::sync);
    connect(&catalog, &Catalog::installedFCPChanged, this, &UpdateSheet::sync);
    connect(&catalog, &Catalog::driveRolesChanged, this, &UpdateSheet::sync);
    // Asked without the prompt: the system's request comes only from "Grant Access…".
    m_state.trusted = platform::services().accessibility->isProcessTrusted(false);
    sync();
    // Starts the once-a-second trust loop; from then on each tick() schedules the next one.
    platform::services().clock->after(kTrustEvery, this, [this] { tick(); });
}

UpdateSheet::~UpdateSheet() = default;

// Example: with m_scale 1.25, points(620) passes 775 to UiFont::pixels. The scale is read once, in
// the constructor.
int UpdateSheet::points(double length) const {
    // Laid out beside text, so converted as the fonts' point sizes are.
    return int(UiFont::pixels(length * m_scale));
}

void UpdateSheet::build() {
    const bool dark = DarkLook::isDark(this);
    const QColor orange = namedColor(NamedColor::orange, dark);
    const QColor secondary = namedColor(NamedColor::secondary, dark);
    // The width may range from 620 to 1000 points; the sheet opens at the minimum width and keeps
    // its current height.
    setMinimumWidth(points(620));
    setMaximumWidth(points(1000));
    resize(points(620), height());

    // Everything above the buttons scrolls when the screen holds the sheet lower than it.
    const SheetColumns columns = sheetColumns(this, 12, 20);
    QVBoxLayout* sheet = columns.sheet;
    QVBoxLayout* layout = columns.body;

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(uiFont(15, QFont::Bold));
    layout->addWidget(m_title);

    QWidget* warning = iconRow(QStringLiteral("exclamationmark.triangle"), orange,
                               UpdateSheetState::warningText(), uiFont(12), points(12), this);
    warning->setObjectName(QStringLiteral("warning"));
    layout->addWidget(warning);

    // Built with no text; sync() fills it in and hides it whenever the line is empty.
    m_backupLine =
        iconRow(QStringLiteral("externaldrive"), secondary, QString(), uiFont(12), points(12), this);
    m_backupLine->setObjectName(QStringLiteral("backupLine"));
    layout->addWidget(m_backupLine);

    // The libraries.
    auto* libraries = new QGroupBox(QStringLiteral("Libraries"), this);
    libraries->setObjectName(QStringLiteral("libraries"));
    auto* librariesLayout = new QVBoxLayout(libraries);
    librariesLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(libraries);
    scroll->setObjectName(QStringLiteral("libraryList"));
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(points(210));
    // With the bar always shown, the rows keep the same width when the list grows past the
    // viewport.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowHolder = new QWidget(scroll);
    m_rowLayout = new QVBoxLayout(m_rowHolder);
    m_rowLayout->setSpacing(4);
    m_rowLayout->setContentsMargins(6, 6, 6, 6);
    // rebuildRows() inserts rows before this trailing stretch, which keeps them packed at the top
    // of the list.
    m_rowLayout->addStretch(1);
    scroll->setWidget(m_rowHolder);
    librariesLayout->addWidget(scroll);
    // A stretch of 1 gives the library group all the spare height.
    layout->addWidget(libraries, 1);

    // The options, while choosing.
    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("options"));
    auto* optionsLayout = new QVBoxLayout(m_options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(12);
    // buildSafety() and buildPermission() parent their parts to m_options, so m_options must
    // already exist at this point.
    optionsLayout->addWidget(buildSafety());
    optionsLayout->addWidget(buildPermission());
    m_staleNote = secondaryText(UpdateSheetState::staleNoteText(), "staleNote", m_options);
    optionsLayout->addWidget(m_staleNote);
    m_finalCutOpen = iconRow(QStringLiteral("exclamationmark.circle"), orange,
                             UpdateSheetState::finalCutOpenText(), uiFont(12), points(12), m_options);
    m_finalCutOpen->setObjectName(QStringLiteral("finalCutOpen"));
    optionsLayout->addWidget(m_finalCutOpen);
    layout->addWidget(m_options);

    m_message = new MessageBlock(this);
    m_message->setObjectName(QStringLiteral("message"));
    layout->addWidget(m_message);

    // The buttons.
    auto* buttons = new QHBoxLayout;
    m_first = new QPushButton(this);
    m_first->setObjectName(QStringLiteral("firstButton"));
    m_first->setAutoDefault(false);
    // Routed through reject(), which either asks for a stop or closes the sheet, so the first
    // button, Escape and the window's close button behave alike.
    connect(m_first, &QPushButton::clicked, this, &UpdateSheet::reject);
    buttons->addWidget(m_first);
    buttons->addStretch(1);
    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("start"));
    // As the default button, Start answers Return.
    m_start->setDefault(true);
    connect(m_start, &QPushButton::clicked, this, &UpdateSheet::start);
    buttons->addWidget(m_start);
    sheet->addLayout(buttons);
}

QWidget* UpdateSheet::buildSafety() {
    auto* safety = new QGroupBox(QStringLiteral("Safety"), m_options);
    safety->setObjectName(QStringLiteral("safety"));
    auto* layout = new QVBoxLayout(safety);
    layout->setSpacing(6);
    layout->setContentsMargins(6, 6, 6, 6);

    m_safetyCopy = wrappingCheckBox(UpdateSheetState::safetyCopyText(), "safetyCopy", safety, layout);
    // Records the choice and redraws. The setChecked() in sync() emits toggled only when the value
    // changes, and here it already matches, so no loop arises.
    connect(m_safetyCopy, &QCheckBox::toggled, this, [this](bool on) {
        m_state.safetyCopy = on;
        sync();
    });

    m_savedToRow = new QWidget(safety);
    auto* savedToLayout = new QHBoxLayout(m_savedToRow);
    savedToLayout->setContentsMargins(0, 0, 0, 0);
    // Elided in the middle, so both the start and the end of a long folder path remain visible.
    m_savedTo = new MiddleElidedLabel(m_savedToRow);
    m_savedTo->setObjectName(QStringLiteral("savedTo"));
    m_savedTo->setTextFormat(Qt::PlainText);
    m_savedTo->setFont(uiFont(10));
    setTextColor(m_savedTo, namedColor(NamedColor::secondary, DarkLook::isDark(this)));
    savedToLayout->addWidget(m_savedTo, 1);
    QPushButton* choose = smallButton(QStringLiteral("Choose…"), "choose", m_savedToRow);
    connect(choose, &QPushButton::clicked, this, &UpdateSheet::chooseFolder);
    savedToLayout->addWidget(choose);
    layout->addWidget(m_savedToRow);

    m_explanation = secondaryText(UpdateSheetState::explanationText(), "explanation", safety);
    layout->addWidget(m_explanation);

    m_practice = wrappingCheckBox(UpdateSheetState::practiceText(), "practice", safety, layout);
    connect(m_practice, &QCheckBox::toggled, this, [this](bool on) {
        m_state.practice = on;
        sync();
    });
    return safety;
}

QWidget* UpdateSheet::buildPermission() {
    auto* row = new QWidget(m_options);
    row->setObjectName(QStringLiteral("permission"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_permissionIcon = new QLabel(row);
    m_permissionIcon->setObjectName(QStringLiteral("permissionIcon"));
    layout->addWidget(m_permissionIcon);
    m_permissionText = new QLabel(row);
    m_permissionText->setObjectName(QStringLiteral("permissionText"));
    m_permissionText->setTextFormat(Qt::PlainText);
    m_permissionText->setFont(uiFont(12));
    // Wrapping beside the buttons rather than pushing them out of the sheet.
    m_permissionText->setWordWrap(true);
    layout->addWidget(m_permissionText, 1);

    QPushButton* grant = smallButton(QStringLiteral("Grant Access…"), "grantAccess", row);
    connect(grant, &QPushButton::clicked, this, &UpdateSheet::grantAccess);
    QPushButton* reveal = smallButton(QStringLiteral("Show App in Finder"), "showApp", row);
    reveal->setToolTip(UpdateSheetState::revealTip());
    connect(reveal, &QPushButton::clicked, this, &UpdateSheet::revealApp);
    QPushButton* again = smallButton(QStringLiteral("Check again"), "checkAgain", row);
    connect(again, &QPushButton::clicked, this, &UpdateSheet::checkTrust);
    // Kept together so that sync() can show or hide all three buttons in one place.
    m_permissionButtons = {grant, reveal, again};
    for (QPushButton* button : std::as_const(m_permissionButtons))
        layout->addWidget(button);
    return row;
}

// Overwrites everything in m_state except the sheet's own choices and trust, which only the
// constructor and checkTrust() set. When no folder is stored the setting reads as empty, and
// safetyRoot() then uses the default folder.
void UpdateSheet::readWorld() {
    m_state.installed = m_catalog.installedFCP();
    m_state.finalCutRunning = LibraryUpdater::fcpProcess().has_value();
    m_state.backupCount = UpdateSheetState::countOnBackupDrives(m_state.libraries, m_catalog);
    m_state.safetyFolder = platform::CurrentSettings::text(SafetyCopy::folderKey, QLatin1StringView());
    m_state.items = m_updater->items();
    m_state.running = m_updater->running();
    m_state.message = m_updater->message();
}

void UpdateSheet::sync() {
    // The world is read first, so every value drawn below comes from the same fresh reading.
    readWorld();
    const bool dark = DarkLook::isDark(this);
    m_title->setText(m_state.title());

    const QString backup = m_state.backupLine();
    m_backupLine->setVisible(!backup.isEmpty());
    iconRowText(m_backupLine)->setText(backup);
    iconRowText(m_backupLine)->setAccessibleName(backup);

    syncRows();

    m_options->setVisible(m_state.showsOptions());
    m_safetyCopy->setChecked(m_state.safetyCopy);
    m_savedToRow->setVisible(m_state.showsSavedTo());
    m_explanation->setVisible(m_state.showsSavedTo());
    m_savedTo->setText(m_state.savedToText());
    m_savedTo->update();
    m_practice->setChecked(m_state.practice);
    // The permission icon and text are refreshed on every redraw, even while the options are
    // hidden.
    showIcon(m_permissionIcon,
             m_state.trusted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.octagon.fill"),
             namedColor(m_state.trusted ? NamedColor::green : NamedColor::red, dark), points(13));
    m_permissionIcon->setAccessibleName(m_state.trusted ? QStringLiteral("Granted")
                                                        : QStringLiteral("Needed"));
    m_permissionText->setText(m_state.permissionText());
    for (QPushButton* button : std::as_const(m_permissionButtons))
        button->setVisible(m_state.showsPermissionButtons());
    m_staleNote->setVisible(m_state.showsStaleNote());
    m_finalCutOpen->setVisible(m_state.showsFinalCutWarning());

    m_message->setVisible(!m_state.message.isEmpty());
    m_message->setText(m_state.message);

    m_first->setText(m_state.firstButton());
    m_start->setVisible(m_state.showsStart());
    m_start->setText(m_state.startLabel());
    m_start->setEnabled(m_state.startEnabled());
}

// The row widgets are reused unless the row ids differ from the ones built or the run has begun
// since the last build; crossing into a run forces a rebuild even when the ids match.
void UpdateSheet::syncRows() {
    const QList<UpdateSheetState::Row> rows = m_state.rows();
    QStringList ids;
    for (const UpdateSheetState::Row& row : rows)
        ids.append(row.id);
    if (ids != m_rowIds || m_state.begun() != m_rowsBegun)
        rebuildRows(rows);

    const bool dark = DarkLook::isDark(this);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const UpdateSheetState::Row& row = rows.at(i);
        // The index matches: after the check above, m_rows holds one RowParts per row, in the same
        // order as m_rowIds.
        const RowParts& parts = m_rows.at(i);
        parts.tick->setVisible(row.mark == Mark::checkbox);
        parts.tick->setChecked(row.ticked);
        parts.spinner->setVisible(row.mark == Mark::busy);
        const MarkLook look = markLook(row.mark);
        parts.icon->setVisible(row.mark != Mark::checkbox && row.mark != Mark::busy);
        // A busy row has no symbol, and its icon is hidden in that case anyway.
        if (!look.symbol.isEmpty())
            showIcon(parts.icon, look.symbol, namedColor(look.color, dark), points(13));
        parts.icon->setAccessibleName(look.spoken);
        parts.spinner->setAccessibleName(look.spoken);
        parts.name->setText(row.name);
        // rebuildRows() always creates the detail as an ElidedLabel, so the cast matches;
        // setFullText keeps the whole text, which is elided to two lines.
        static_cast<ElidedLabel*>(parts.detail)->setFullText(row.detail);
        setTextColor(parts.detail, namedColor(row.detailRed ? NamedColor::red : NamedColor::secondary, dark));
    }
}

// Deleting a row widget deletes its children and removes it from m_rowLayout, which leaves only
// the trailing stretch before the new rows go in.
void UpdateSheet::rebuildRows(const QList<UpdateSheetState::Row>& rows) {
    for (const RowParts& parts : std::as_const(m_rows))
        delete parts.row;
    m_rows.clear();
    m_rowIds.clear();
    m_rowsBegun = m_state.begun();
    const bool dark = DarkLook::isDark(this);
    for (const UpdateSheetState::Row& row : rows) {
        RowParts parts;
        parts.row = new QWidget(m_rowHolder);
        parts.row->setObjectName(QStringLiteral("libraryRow"));
        auto* layout = new QHBoxLayout(parts.row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // The checkbox, the icons and the spinner share one column, so the names line up
        // whatever a row shows.
        auto* markColumn = new QWidget(parts.row);
        auto* mark = new QHBoxLayout(markColumn);
        mark->setContentsMargins(0, 0, 0, 0);
        parts.tick = new QCheckBox(markColumn);
        parts.tick->setObjectName(QStringLiteral("tick"));
        parts.tick->setAccessibleName(row.name);
        // Reacts to clicked and not toggled, so only a user's click changes the chosen set; the
        // setChecked() calls in syncRows() do not feed back. The id is captured by value.
        connect(parts.tick, &QCheckBox::clicked, this, [this, id = row.id](bool on) {
            if (on)
                m_state.chosen.insert(id);
            else
                m_state.chosen.remove(id);
            sync();
        });
        mark->addWidget(parts.tick, 0, Qt::AlignCenter);
        parts.icon = new QLabel(markColumn);
        parts.icon->setObjectName(QStringLiteral("statusIcon"));
        mark->addWidget(parts.icon, 0, Qt::AlignCenter);
        parts.spinner = new BusySpinner(markColumn);
        mark->addWidget(parts.spinner, 0, Qt::AlignCenter);
        // The column is as wide as the checkbox or a 13-point icon, whichever is wider, so every
        // name starts at the same x.
        markColumn->setFixedWidth(std::max(parts.tick->sizeHint().width(), points(13)));
        layout->addWidget(markColumn);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        parts.name = plainLabel(row.name, 13, std::nullopt, palette().color(QPalette::WindowText), parts.row);
        parts.name->setObjectName(QStringLiteral("libraryName"));
        texts->addWidget(parts.name);
        auto* detail = new ElidedLabel(row.detail, 2, Qt::ElideRight, parts.row);
        detail->setObjectName(QStringLiteral("libraryDetail"));
        detail->setFont(uiFont(10));
        setTextColor(detail, namedColor(NamedColor::secondary, dark));
        parts.detail = detail;
        texts->addWidget(detail);
        layout->addLayout(texts, 1);

        // count() − 1 places the row just before the trailing stretch.
        m_rowLayout->insertWidget(m_rowLayout->count() - 1, parts.row);
        m_rows.append(parts);
        m_rowIds.append(row.id);
    }
}

void UpdateSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs after the base show, once the sheet has its first size.
    fitToScreen(this);
}

// After the base class has handled a layout request, the sheet grows to fit contents that have
// just been shown or enlarged.
bool UpdateSheet::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        growToFit(this);
    return handled;
}

void UpdateSheet::tick() {
    checkTrust();
    // Scheduled only after the check, so the checks never overlap.
    platform::services().clock->after(kTrustEvery, this, [this] { tick(); });
}

void UpdateSheet::checkTrust() {
    m_state.trusted = platform::services().accessibility->isProcessTrusted(false);
    // A redraw in any case: whether Final Cut Pro runs is read again with it.
    sync();
}

void UpdateSheet::reject() {
    // Stopping is requested only while the updater is running; before a run and after it ends, the
    // sheet closes as a plain dialog.
    if (m_updater->running()) {
        // The library in hand always runs to its end; the sheet stays until the run is over.
        m_updater->setStopRequested(true);
        m_updater->setMessage(UpdateSheetState::stoppingText());
        return;
    }
    QDialog::reject();
}

void UpdateSheet::start() {
    // Refreshes the state without redrawing; sync() runs below on both paths.
    readWorld();
    // What was drawn may be a second old: Final Cut Pro may have started meanwhile.
    if (!m_state.startEnabled()) {
        // The redraw shows why Start refused, for example the Final Cut Pro warning, and disables
        // the button.
        sync();
        return;
    }
    // Worked out once: the run keeps the folder it started with, whatever is chosen later.
    const QString safetyRoot = m_state.safetyRoot();
    // toStart() gives the ticked libraries in the request's order. The redraw that follows shows
    // the run's rows.
    m_updater->run(m_state.toStart(), m_catalog, m_state.safetyCopy, safetyRoot, m_state.practice);
    sync();
}

void UpdateSheet::chooseFolder() {
    // The chooser opens at the folder currently in effect; an empty optional means the user
    // cancelled, and nothing is stored.
    const std::optional<QString> folder = prompts().chooseFolder(
        m_state.safetyRoot(), UpdateSheetState::chooserButton(), UpdateSheetState::chooserMessage());
    if (!folder)
        return;
    // As it is: a folder that cannot be written shows as the run's failure, not here.
    platform::CurrentSettings::setText(SafetyCopy::folderKey, *folder);
    // The redraw reads the setting back, so "Saved to:" shows the new folder.
    sync();
}

void UpdateSheet::grantAccess() {
    const platform::Services services = platform::services();
    // The answer is the state before the user acted; the every-second check sees the change.
    (void)services.accessibility->isProcessTrusted(true);
    (void)services.accessibility->openSettings();
}

void UpdateSheet::revealApp() {
    const platform::Services services = platform::services();
    // Prefers the bundle's executable path and falls back to the running program's file when there
    // is no bundle or its path is empty.
    QString program = services.bundle ? services.bundle->executablePath() : QString();
    if (program.isEmpty())
        program = QCoreApplication::applicationFilePath();
    services.shell->reveal(program);
}

// Uses the caller's supplier when one was given; otherwise it creates a DialogPrompts parented to
// this sheet on first use and reuses it after that.
Prompts& UpdateSheet::prompts() {
    if (m_prompts)
        return m_prompts();
    if (!m_ownPrompts)
        m_ownPrompts = std::make_shared<DialogPrompts>(this);
    return *m_ownPrompts;
}

} // namespace pellimor
