#include "Shell/Views/SettingsWindow.h"

#include "App/AppSettings.h"
#include "App/Appearance.h"
#include "Catalogue/Records/ScanSettings.h"
#include "Platform/CurrentSettings.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"
#include "Shell/SettingsModel.h"
#include "Shell/Views/WindowLook.h"
#include "Widgets/CloseKeys.h"
#include "Widgets/Icons.h"
#include "Widgets/UiFont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLayout>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace pellimor {

namespace {

// One tab's page: it asks for its frame while it is the tab shown and for no room at all
// while it is not, so the tab widget, which sizes itself to the largest page, takes the size
// of the tab shown. The frame is what the page takes at least; a larger font, or a longer
// title than the frame holds, makes it as large as its controls need, so none is cut.
class SettingsPage : public QWidget {
public:
    SettingsPage(QSize frame, const QString& name) : m_frame(frame) { setObjectName(name); }
    void setShown(bool shown) {
        m_shown = shown;
        updateGeometry();
    }
    QSize sizeHint() const override {
        return m_shown ? m_frame.expandedTo(QWidget::sizeHint()) : QSize(0, 0);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QSize m_frame;
    bool m_shown = false;
};

QCheckBox* toggleFor(const SettingsModel::Toggle& toggle, QWidget* parent) {
    auto* box = new QCheckBox(toggle.title, parent);
    box->setObjectName(QString(toggle.key));
    if (!toggle.help.isEmpty())
        box->setToolTip(toggle.help);
    // Only the user's click writes; the refresh from the store sets the box without a click.
    QObject::connect(box, &QCheckBox::clicked, box, [key = toggle.key](bool on) {
        if (const auto store = platform::services().settings)
            store->setFlag(key, on);
    });
    return box;
}

template <typename Choice>
QComboBox* pickerFor(const QList<Choice>& choices, const QString& name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (const Choice& choice : choices)
        combo->addItem(choice.title);
    return combo;
}

// The tabs' titles and symbols, in tab order.
struct TabFace {
    QString title;
    QString symbol;
};
const TabFace kTabs[] = {{QStringLiteral("Appearance"), QStringLiteral("circle.lefthalf.filled")},
                         {QStringLiteral("Scanning"), QStringLiteral("externaldrive.badge.plus")}};

// The size the main window gives its text, so this window reads the same.
constexpr double kFontPoints = 13;

template <typename Choice, typename Value>
void select(QComboBox* combo, const QList<Choice>& choices, const Value& value) {
    const QSignalBlocker quiet(combo);
    const auto index = SettingsModel::indexOf(choices, value);
    combo->setCurrentIndex(index ? static_cast<int>(*index) : -1);
}

} // namespace

SettingsWindow::SettingsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_store(platform::services().settings) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));

    m_tabs = new QTabWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_tabs);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Appearance.
    auto* look = new SettingsPage(QSize(420, 160), QStringLiteral("appearancePage"));
    auto* lookForm = new QFormLayout(look);
    m_appearance = pickerFor(SettingsModel::appearanceChoices(), QString(AppSettings::Key::appearance), look);
    lookForm->addRow(QStringLiteral("Appearance"), m_appearance);
    m_largerText = toggleFor(SettingsModel::largerTextToggle(), look);
    lookForm->addRow(m_largerText);
    m_tabs->addTab(look, kTabs[0].title);

    // Scanning.
    auto* scan = new SettingsPage(QSize(420, 280), QStringLiteral("scanningPage"));
    auto* scanForm = new QFormLayout(scan);
    for (const SettingsModel::Toggle& toggle : SettingsModel::scanningToggles()) {
        QCheckBox* box = toggleFor(toggle, scan);
        m_scanToggles.append(box);
        // Across the whole form: a toggle's title is its label, and the field column alone
        // would cut the longer ones.
        scanForm->addRow(box);
    }
    m_folderDepth =
        pickerFor(SettingsModel::folderDepthChoices(), QString(ScanSettings::Key::folderDepth), scan);
    scanForm->addRow(QStringLiteral("Look this many folder levels deep"), m_folderDepth);
    m_scanThreads =
        pickerFor(SettingsModel::scanThreadsChoices(), QString(ScanSettings::Key::scanThreads), scan);
    scanForm->addRow(QStringLiteral("Parallel libraries"), m_scanThreads);
    m_tabs->addTab(scan, kTabs[1].title);

    // Pickers write only when the user picks (activated), never when a refresh selects.
    connect(m_appearance, &QComboBox::activated, this, [](int index) {
        const auto& choices = SettingsModel::appearanceChoices();
        if (index >= 0 && index < choices.size())
            AppSettings::setAppearance(choices[index].value);
    });
    connect(m_folderDepth, &QComboBox::activated, this, [](int index) {
        const auto& choices = SettingsModel::folderDepthChoices();
        if (index >= 0 && index < choices.size())
            ScanSettings::setFolderDepth(choices[index].value);
    });
    connect(m_scanThreads, &QComboBox::activated, this, [](int index) {
        const auto& choices = SettingsModel::scanThreadsChoices();
        if (index >= 0 && index < choices.size())
            ScanSettings::setScanThreads(choices[index].value);
    });

    if (m_store) {
        connect(m_store.get(), &platform::SettingsStore::changed, this, [this](const QString& key) {
            refresh();
            if (key == AppSettings::Key::appearance || key == AppSettings::Key::comfortableText)
                applyLook();
        });
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { fitToCurrentTab(); });
    // Closed from the keyboard as a settings window is: nothing is lost, every change is stored.
    closesOnKeys(*this);

    refresh();
    applyLook();
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::refresh() {
    select(m_appearance, SettingsModel::appearanceChoices(), AppSettings::appearance());
    {
        const QSignalBlocker quiet(m_largerText);
        m_largerText->setChecked(AppSettings::comfortable());
    }
    const auto& toggles = SettingsModel::scanningToggles();
    const auto store = platform::services().settings;
    for (qsizetype i = 0; i < toggles.size(); ++i) {
        const QSignalBlocker quiet(m_scanToggles[i]);
        m_scanToggles[i]->setChecked(store ? store->flag(toggles[i].key, toggles[i].defaultValue)
                                           : toggles[i].defaultValue);
    }
    // The pickers show what is stored, not what a scan would make of it: a value that is no
    // choice (a hand-edited 0 or 7) selects none, so the user sees it is none of these, until
    // they pick one.
    using namespace ScanSettings;
    select(m_folderDepth, SettingsModel::folderDepthChoices(),
           platform::CurrentSettings::integer(Key::folderDepth).value_or(Default::folderDepth));
    select(m_scanThreads, SettingsModel::scanThreadsChoices(),
           platform::CurrentSettings::integer(Key::scanThreads).value_or(Default::scanThreads));
}

void SettingsWindow::applyLook() {
    WindowLook::applyPalette(this, Appearance::colorScheme(AppSettings::appearance()));
    setFont(uiFont(kFontPoints));
    drawSymbols();
    fitToCurrentTab();
}

void SettingsWindow::drawSymbols() {
    const int side = int(std::lround(UiFont::pixels(16) * UiFont::scale()));
    const QColor ink = palette().color(QPalette::WindowText);
    m_tabs->setIconSize(QSize(side, side));
    for (int i = 0; i < m_tabs->count() && i < int(std::size(kTabs)); ++i)
        m_tabs->setTabIcon(i, Icons::tinted(kTabs[i].symbol, QSize(side, side), ink, devicePixelRatioF()));
}

void SettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbols are drawn in the look's text colour.
    if (event->type() == QEvent::PaletteChange && m_tabs)
        drawSymbols();
}

void SettingsWindow::fitToCurrentTab() {
    for (int i = 0; i < m_tabs->count(); ++i)
        static_cast<SettingsPage*>(m_tabs->widget(i))->setShown(i == m_tabs->currentIndex());
    m_tabs->updateGeometry();
    layout()->activate();
}

} // namespace pellimor
