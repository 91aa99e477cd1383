/*
 * Shows one catalogue library in a scroll area: a header with name, star, poster, drive and
 * connection state, the action row in a titled and an icon-only form, cleanup and missing-files
 * buttons, a facts grid, a space breakdown, an optional section from the window, then one
 * EventBlock per event. present gathers everything shown into a Shown value and rebuilds the whole
 * content only when that value changes. rebuildLater queues one deferred rebuild when the look,
 * the font scale or the section maker changes. Each action looks the library up again in the
 * catalogue by path before acting, because the shown copy may be out of date. shownText gives the
 * same content as lines of text.
 */
#include "Browser/Views/LibraryDetail.h"

#include "Browser/DetailActions.h"
#include "Browser/EventBlockText.h"
#include "Browser/SpaceBreakdown.h"
#include "Browser/Views/CapsuleBadge.h"
#include "Browser/Views/ColorDot.h"
#include "Browser/Views/EventBlock.h"
#include "Browser/Views/FirstThatFits.h"
#include "Browser/Views/FolderLink.h"
#include "Browser/Views/PosterImage.h"
#include "Browser/Views/PosterView.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Services.h"
#include "Support/PathText.h"
#include "Widgets/CellPainter.h"
#include "Widgets/DarkLook.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/FavoriteStar.h"
#include "Widgets/Icons.h"
#include "Widgets/NamedColor.h"
#include "Widgets/Prompts.h"
#include "Widgets/SizeBarView.h"
#include "Widgets/UiFont.h"

#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellimor {

namespace {

// The poster frame's logical size. buildHeader loads the picture at this size times the device
// pixel ratio.
const QSize kPoster(128, 72);
constexpr qreal kPosterRadius = 6;
constexpr int kPadding = 16;
constexpr int kSectionSpacing = 14;
constexpr int kOnlineDot = 8;
constexpr int kLegendDot = 7;
constexpr int kActionIcon = 14;
constexpr int kFactLines = 8; // a fact's value wraps to at most this many lines

QColor secondaryColor(bool dark) {
    return namedColor(NamedColor::secondary, dark);
}

// Plain text, so a name holding markup characters is shown as it is written.
QLabel* label(const QString& text, qreal points, std::optional<QFont::Weight> weight, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(uiFont(points, weight));
    return shown;
}

// A label that wraps to at most maxLines lines and elides the rest in the given mode.
ElidedLabel* lines(const QString& text, int maxLines, Qt::TextElideMode mode, qreal points,
                   std::optional<QFont::Weight> weight, QWidget* parent) {
    auto* shown = new ElidedLabel(text, maxLines, mode, parent);
    shown->setFont(uiFont(points, weight));
    return shown;
}

// The legend dot colour of each kind of space. The "other" kind leaves the switch and falls to
// grey.
NamedColor colorOf(SpaceBreakdown::Kind kind) {
    switch (kind) {
    case SpaceBreakdown::Kind::original:
        return NamedColor::blue;
    case SpaceBreakdown::Kind::optimized:
        return NamedColor::teal;
    case SpaceBreakdown::Kind::proxy:
        return NamedColor::purple;
    case SpaceBreakdown::Kind::render:
        return NamedColor::orange;
    case SpaceBreakdown::Kind::analysis:
        return NamedColor::pink;
    case SpaceBreakdown::Kind::other:
        break;
    }
    return NamedColor::grey;
}

// A control of the panel: a small button with its icon, titled or not, its tip and state.
QToolButton* button(const DetailActions::Control& control, bool titled, const QString& name,
                    const QColor& iconColor, QWidget* parent) {
    // The object name lets actionRow and others find the control by findChild.
    auto* shown = new QToolButton(parent);
    shown->setObjectName(name);
    shown->setFont(uiFont(11));
    shown->setText(control.title);
    shown->setAccessibleName(control.title);
    shown->setToolTip(control.tip);
    shown->setEnabled(control.enabled);
    shown->setIconSize(QSize(kActionIcon, kActionIcon));
    // The icon is tinted at the parent's device pixel ratio, or at 1.0 when there is no parent.
    shown->setIcon(QIcon(Icons::tinted(control.symbol, QSize(kActionIcon, kActionIcon), iconColor,
                                       parent ? parent->devicePixelRatioF() : 1.0)));
    // Titled controls show their text beside the icon; untitled ones show only the icon, with the
    // title kept as their accessible name.
    shown->setToolButtonStyle(titled ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    shown->setAutoRaise(false);
    return shown;
}

} // namespace

// widgetResizable makes the content follow the viewport's size. The horizontal bar is off because
// build gives the content an Ignored width policy and fits it to the column. A change to the
// comfortable-text setting queues a rebuild.
LibraryDetail::LibraryDetail(Catalog& catalog, QWidget* parent) : QScrollArea(parent), m_catalog(catalog) {
    setObjectName(QStringLiteral("libraryDetail"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    UiFont::watchComfortableText(this, [this] { rebuildLater(); });
}

void LibraryDetail::setHooks(Hooks hooks) {
    // Hooks are read only when a control is pressed, so storing them needs no rebuild.
    m_hooks = std::move(hooks);
}

void LibraryDetail::setSectionMaker(SectionMaker maker) {
    // The maker runs during build. rebuildLater does nothing until some library has been shown.
    m_sectionMaker = std::move(maker);
    rebuildLater();
}

// Builds a Shown value from the library and the catalogue's current state, then rebuilds only when
// it differs from what is shown. The widget() check also forces the first build when no content
// exists yet.
void LibraryDetail::present(const LibraryInfo& library, const std::optional<ProjectFocus>& focus) {
    Shown next;
    next.library = library;
    next.focus = focus;
    next.online = m_catalog.isOnline(library);
    next.backupDrive = m_catalog.isBackupDrive(library);
    // Facts are worked out once here, with the catalogue as context. buildFacts and shownText then
    // read them from m_shown.
    next.facts = DetailFacts::facts(library, DetailFacts::Context::of(m_catalog, library));
    next.posterDir = m_catalog.posterDir();
    next.scale = UiFont::scale();
    next.dark = DarkLook::isDark(this);
    // Shown's equality covers the look (dark) and the font scale, so a change of either alone also
    // leads to a rebuild.
    if (next == m_shown && widget())
        return;
    // Another redraw of the same library keeps the place the user scrolled to.
    const bool sameLibrary = m_shown.library && m_shown.library->path == library.path;
    // A different library starts at the top.
    const int scrolled = sameLibrary ? verticalScrollBar()->value() : 0;
    m_shown = std::move(next);
    build();
    // Set after build. The scroll bar keeps the value within the new content's range.
    verticalScrollBar()->setValue(scrolled);
}

void LibraryDetail::rebuildLater() {
    // The pending flag coalesces many triggers into one queued rebuild. Nothing is queued while no
    // library is shown.
    if (m_rebuildPending || !m_shown.library)
        return;
    m_rebuildPending = true;
    // A zero-delay single shot with this as context: it runs on a later turn of the event loop,
    // and it is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        if (!m_shown.library)
            return;
        // A copy. Passing references into m_shown itself would alias the value that present
        // replaces.
        const Shown old = m_shown;
        // Whatever changed (the look, the font scale, the section maker), build again.
        m_shown.scale = -1;
        present(*old.library, old.focus);
    });
}

void LibraryDetail::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // Colours are fixed into the widgets when they are built, so a palette or style change (dark
    // to light) needs a new build.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        rebuildLater();
}

void LibraryDetail::build() {
    // m_builds counts whole rebuilds.
    ++m_builds;
    // Made inside the viewport, so its parts see the window's look (its palette) as they are made.
    auto* content = new QWidget(viewport());
    content->setObjectName(QStringLiteral("libraryDetailContent"));
    // As wide as the column, whatever its parts would like: a text that cannot break (a bare
    // identifier) must not push the star, the controls and the facts out of reach, with no
    // way to scroll to them. Each part wraps or shortens its own texts within this width.
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSectionSpacing);
    const LibraryInfo& library = *m_shown.library;
    const DetailActions actions = DetailActions::of(library, m_shown.online);
    // Read from the content's palette, which it takes from the viewport, so it follows the
    // window's current look.
    const QColor text = content->palette().color(QPalette::WindowText);

    layout->addWidget(buildHeader(content));
    layout->addWidget(buildActions(content));
    // The cleanup control is always titled and sits alone on its own row, left-aligned.
    QToolButton* cleanupButton =
        button(actions.cleanup, true, QStringLiteral("cleanupButton"), text, content);
    connect(cleanupButton, &QToolButton::clicked, this, &LibraryDetail::cleanup);
    layout->addWidget(cleanupButton, 0, Qt::AlignLeft);
    // The missing-files control appears only when DetailActions offers one for this library.
    if (actions.missing) {
        const QColor orange = namedColor(NamedColor::orange, m_shown.dark);
        QToolButton* missing =
            button(*actions.missing, true, QStringLiteral("missingFilesButton"), orange, content);
        // Orange only while it can be pressed: disabled, it greys like every other control.
        QPalette palette = missing->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::ButtonText, orange);
        missing->setPalette(palette);
        connect(missing, &QToolButton::clicked, this, &LibraryDetail::findMissing);
        layout->addWidget(missing, 0, Qt::AlignLeft);
    }
    layout->addWidget(buildFacts(content));
    layout->addWidget(buildBreakdown(content));

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    setTextColor(divider, secondaryColor(m_shown.dark));
    layout->addWidget(divider);
    // The window's section (the library's plug-ins) takes no space when there is none.
    if (m_sectionMaker) {
        // The maker may return null, and then nothing is added.
        if (QWidget* section = m_sectionMaker(library, content))
            layout->addWidget(section);
    }

    QLabel* heading = label(QStringLiteral("Events & projects"), 13, QFont::DemiBold, content);
    heading->setObjectName(QStringLiteral("eventsHeading"));
    layout->addWidget(heading);
    // One block per event, in the library's order, each told which project is focused.
    for (const EventInfo& event : library.events)
        layout->addWidget(new EventBlock(event, m_shown.posterDir, m_shown.focus, content));
    // The stretch keeps the sections at the top when the content is shorter than the viewport.
    layout->addStretch(1);

    // The old content may be on the call stack (a press that led here): it goes on a later turn.
    if (QWidget* old = takeWidget()) {
        // Hidden at once, so it neither paints nor takes input before it is deleted.
        old->hide();
        old->deleteLater();
    }
    setWidget(content);
    // Activated now, so the content has its size before present restores the scroll position.
    layout->activate();
}

QWidget* LibraryDetail::buildHeader(QWidget* parent) {
    const LibraryInfo& library = *m_shown.library;
    const bool dark = m_shown.dark;
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("libraryHeader"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    // The name wraps to at most three lines and can be selected with the mouse.
    ElidedLabel* name = lines(library.name, 3, Qt::ElideRight, 15, QFont::Bold, header);
    name->setObjectName(QStringLiteral("libraryName"));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    nameRow->addWidget(name, 1);
    auto* star = new FavoriteStar(m_catalog, library.path, header);
    // Level with the middle of the name's first line.
    auto* starBox = new QVBoxLayout;
    // The star's top margin is half the gap between the name's line height and the star's height.
    // With a line of 20 and a star of 14 the margin is 3; a taller star gets 0.
    starBox->setContentsMargins(
        0, std::max(0, (QFontMetrics(name->font()).height() - star->sizeHint().height()) / 2), 0, 0);
    starBox->addWidget(star);
    starBox->addStretch(1);
    nameRow->addLayout(starBox);
    column->addLayout(nameRow);

    auto* posterRow = new QHBoxLayout;
    posterRow->setSpacing(12);
    auto* poster = new PosterView(kPoster, kPosterRadius, header);
    poster->setObjectName(QStringLiteral("libraryPoster"));
    // A picture is set only when the library has a poster frame and PosterImage finds its file in
    // the poster folder. Otherwise the PosterView is left without a picture.
    if (const std::optional<LibraryInfo::Poster> frame = library.poster()) {
        if (const std::optional<QString> file = PosterImage::path(m_shown.posterDir, frame->file))
            poster->setPicture(PosterImage::load(*file, kPoster * devicePixelRatioF()));
    }
    posterRow->addWidget(poster, 0, Qt::AlignVCenter);

    auto* info = new QVBoxLayout;
    info->setSpacing(5);
    // Centred by stretches rather than by the row's alignment: an aligned column is given only
    // its size hint's height, which holds one line of the drive's name where two are needed.
    info->addStretch(1);
    ElidedLabel* volume = lines(library.volumeName, 2, Qt::ElideRight, 12, QFont::DemiBold, header);
    volume->setObjectName(QStringLiteral("libraryVolume"));
    info->addWidget(volume);
    auto* onlineRow = new QHBoxLayout;
    onlineRow->setSpacing(5);
    QColor dotColor = namedColor(m_shown.online ? NamedColor::green : NamedColor::grey, dark);
    // Offline, the grey dot is drawn at half its opacity.
    if (!m_shown.online)
        dotColor.setAlphaF(dotColor.alphaF() * 0.5f);
    auto* dot = new ColorDot(dotColor, kOnlineDot, header);
    dot->setToolTip(CellPainter::onlineTip(m_shown.online));
    onlineRow->addWidget(dot, 0, Qt::AlignVCenter);
    QLabel* online = label(m_shown.online ? QStringLiteral("Connected") : QStringLiteral("Not connected"), 12,
                           std::nullopt, header);
    online->setObjectName(QStringLiteral("libraryOnline"));
    setTextColor(online, secondaryColor(dark));
    onlineRow->addWidget(online);
    onlineRow->addStretch(1);
    info->addLayout(onlineRow);
    if (m_shown.backupDrive) {
        auto* badge =
            new CapsuleBadge(QStringLiteral("BACKUP DRIVE"), namedColor(NamedColor::orange, dark), header);
        badge->setObjectName(QStringLiteral("backupDriveBadge"));
        badge->setFont(uiFont(10, QFont::Bold));
        info->addWidget(badge, 0, Qt::AlignLeft);
    }
    info->addStretch(1);
    posterRow->addLayout(info, 1);
    column->addLayout(posterRow);

    // The path is elided in the middle so its start and end both stay visible.
    ElidedLabel* path = lines(library.path, 2, Qt::ElideMiddle, 10, std::nullopt, header);
    path->setObjectName(QStringLiteral("libraryPath"));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(path, secondaryColor(dark));
    column->addWidget(path);
    return header;
}

QWidget* LibraryDetail::buildActions(QWidget* parent) {
    // Both forms are built. FirstThatFits takes them as children and shows the one that fits;
    // m_actions is kept for showsTitledActions.
    m_actions = new FirstThatFits(buildActionRow(true, parent), buildActionRow(false, parent), parent);
    m_actions->setObjectName(QStringLiteral("libraryActions"));
    return m_actions;
}

QWidget* LibraryDetail::buildActionRow(bool words, QWidget* parent) {
    // `words` chooses titles for reveal, open folder and open in Final Cut. Copy path and forget
    // are always icon-only.
    const DetailActions actions = DetailActions::of(*m_shown.library, m_shown.online);
    auto* row = new QWidget(parent);
    row->setObjectName(words ? QStringLiteral("actionsTitled") : QStringLiteral("actionsIcons"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QColor text = row->palette().color(QPalette::ButtonText);

    QToolButton* reveal = button(actions.reveal, words, QStringLiteral("revealButton"), text, row);
    connect(reveal, &QToolButton::clicked, this, &LibraryDetail::reveal);
    QToolButton* open = button(actions.openFolder, words, QStringLiteral("openFolderButton"), text, row);
    connect(open, &QToolButton::clicked, this, &LibraryDetail::openFolder);
    // The one prominent control: filled with the accent colour.
    QToolButton* finalCut =
        button(actions.openInFinalCut, words, QStringLiteral("openInFinalCutButton"), Qt::white, row);
    QPalette prominent = finalCut->palette();
    // The Disabled group is left alone, so a disabled control greys like the rest.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, namedColor(NamedColor::accent, m_shown.dark));
        prominent.setColor(group, QPalette::ButtonText, Qt::white);
    }
    finalCut->setPalette(prominent);
    connect(finalCut, &QToolButton::clicked, this, &LibraryDetail::openInFinalCut);
    QToolButton* copy = button(actions.copyPath, false, QStringLiteral("copyPathButton"), text, row);
    connect(copy, &QToolButton::clicked, this, &LibraryDetail::copyPath);
    QToolButton* forget = button(actions.forget, false, QStringLiteral("forgetButton"), text, row);
    connect(forget, &QToolButton::clicked, this, &LibraryDetail::forget);

    for (QToolButton* control : {reveal, open, finalCut, copy})
        layout->addWidget(control);
    // The stretch pushes forget to the trailing end of the row.
    layout->addStretch(1);
    layout->addWidget(forget);
    return row;
}

QWidget* LibraryDetail::buildFacts(QWidget* parent) {
    const bool dark = m_shown.dark;
    const DetailActions actions = DetailActions::of(*m_shown.library, m_shown.online);
    auto* facts = new QWidget(parent);
    facts->setObjectName(QStringLiteral("libraryFacts"));
    auto* grid = new QGridLayout(facts);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    // Names sit right-aligned in column 0; column 1 takes all the extra width for the values.
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const DetailFacts::Fact& fact : m_shown.facts) {
        QLabel* name = label(fact.label, 12, std::nullopt, facts);
        name->setAlignment(Qt::AlignRight | Qt::AlignTop);
        setTextColor(name, secondaryColor(dark));
        grid->addWidget(name, row, 0, Qt::AlignRight | Qt::AlignTop);
        QWidget* value = nullptr;
        // Only a first fact labelled "Folder" becomes a link. Its text, tip and enabled state come
        // from DetailActions, not from the fact's value.
        if (row == 0 && fact.label == QStringLiteral("Folder")) {
            auto* link = new FolderLink(actions.folderLink.title, facts);
            link->setObjectName(QStringLiteral("folderLink"));
            link->setFont(uiFont(12));
            link->setToolTip(actions.folderLink.tip);
            link->setEnabled(actions.folderLink.enabled);
            connect(link, &FolderLink::clicked, this, &LibraryDetail::openFolder);
            value = link;
        } else {
            ElidedLabel* text = lines(fact.value, kFactLines, Qt::ElideRight, 12, std::nullopt, facts);
            text->setObjectName(QStringLiteral("factValue"));
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setAccessibleDescription(fact.label);
            value = text;
        }
        // The buddy ties each name label to its value.
        name->setBuddy(value);
        grid->addWidget(value, row, 1);
        ++row;
    }
    return facts;
}

QWidget* LibraryDetail::buildBreakdown(QWidget* parent) {
    const bool dark = m_shown.dark;
    const SpaceBreakdown breakdown = SpaceBreakdown::of(*m_shown.library);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("spaceBreakdown"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(label(QStringLiteral("Where the space goes"), 13, QFont::DemiBold, box));
    auto* bar = new SizeBarView(box);
    bar->setObjectName(QStringLiteral("spaceBar"));
    bar->setBar(breakdown.bar());
    column->addWidget(bar);

    auto* legend = new QGridLayout;
    legend->setHorizontalSpacing(10);
    legend->setVerticalSpacing(2);
    // Two equal legend columns whose minimum is kept small, so they can narrow with the panel.
    legend->setColumnStretch(0, 1);
    legend->setColumnStretch(1, 1);
    legend->setColumnMinimumWidth(0, 10);
    legend->setColumnMinimumWidth(1, 10);
    const QList<SpaceBreakdown::Row> rows = breakdown.rows();
    // Rows fill the two columns line by line: rows 0 and 1 share the first line, and rows 2 and 3
    // the second.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* entry = new QWidget(box);
        entry->setObjectName(QStringLiteral("spaceRow"));
        auto* line = new QHBoxLayout(entry);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(5);
        ElidedLabel* text = lines(rows[i].text(), 2, Qt::ElideRight, 10, std::nullopt, entry);
        // The dot stays level with the first line when the text takes two.
        auto* dotBox = new QVBoxLayout;
        // The margin is half the gap between the text's line height and the dot. A line of 13 and
        // a dot of 7 give 3.
        dotBox->setContentsMargins(0, std::max(0, (QFontMetrics(text->font()).height() - kLegendDot) / 2), 0,
                                   0);
        dotBox->addWidget(new ColorDot(namedColor(colorOf(rows[i].kind), dark), kLegendDot, entry));
        dotBox->addStretch(1);
        line->addLayout(dotBox);
        line->addWidget(text, 1);
        entry->setAccessibleName(rows[i].text());
        // The whole entry is named by its text, so the dot and the text read as one item.
        legend->addWidget(entry, int(i / 2), int(i % 2));
    }
    column->addLayout(legend);

    auto* caption = label(breakdown.caption(), 10, std::nullopt, box);
    caption->setObjectName(QStringLiteral("spaceCaption"));
    // The caption wraps freely, with no limit on its lines.
    caption->setWordWrap(true);
    setTextColor(caption, secondaryColor(dark));
    column->addWidget(caption);
    return box;
}

// ---- What it shows, as text -----------------------------------------------------------------

QWidget* LibraryDetail::actionRow(bool words) const {
    // Looks the row up by object name in the current content, whether it is the form shown or the
    // hidden one. It is null before the first build.
    return widget() ? widget()->findChild<QWidget*>(words ? QStringLiteral("actionsTitled")
                                                          : QStringLiteral("actionsIcons"))
                    : nullptr;
}

bool LibraryDetail::showsTitledActions() const {
    // False before the first build and whenever the icon-only form is shown.
    return m_actions && m_actions->showsWide();
}

QString LibraryDetail::shownText() const {
    // Lists the shown texts in build order, one per line. It is empty before any library is
    // presented.
    if (!m_shown.library)
        return {};
    const LibraryInfo& library = *m_shown.library;
    QStringList shown{library.name, library.volumeName,
                      m_shown.online ? QStringLiteral("Connected") : QStringLiteral("Not connected")};
    if (m_shown.backupDrive)
        shown.append(QStringLiteral("BACKUP DRIVE"));
    shown.append(library.path);
    // Of the controls, only the cleanup and missing-files titles are listed; the action row is
    // not.
    const DetailActions actions = DetailActions::of(library, m_shown.online);
    shown.append(actions.cleanup.title);
    if (actions.missing)
        shown.append(actions.missing->title);
    for (const DetailFacts::Fact& fact : m_shown.facts)
        shown.append(fact.label + QStringLiteral(": ") + fact.value);
    const SpaceBreakdown breakdown = SpaceBreakdown::of(library);
    shown.append(QStringLiteral("Where the space goes"));
    for (const SpaceBreakdown::Row& row : breakdown.rows())
        shown.append(row.text());
    shown.append(breakdown.caption());
    shown.append(QStringLiteral("Events & projects"));
    for (const EventInfo& event : library.events) {
        shown.append(event.name);
        shown.append(EventBlockText::summary(event));
        if (const std::optional<QString> missing = EventBlockText::missingLine(event))
            shown.append(*missing);
        if (const std::optional<QString> keywords = EventBlockText::keywordsLine(event))
            shown.append(*keywords);
        for (const ProjectInfo& project : event.projects) {
            // A focused project is marked with " (focused)" after its name.
            shown.append(project.name + (EventBlockText::isFocused(m_shown.focus, event.name, project)
                                             ? QStringLiteral(" (focused)")
                                             : QString()));
            const QString details = EventBlockText::details(project);
            if (!details.isEmpty())
                shown.append(details);
        }
        if (event.projects.isEmpty())
            shown.append(QStringLiteral("No projects in this event"));
    }
    return shown.join(u'\n');
}

// ---- Actions --------------------------------------------------------------------------------

std::optional<LibraryInfo> LibraryDetail::current() const {
    if (!m_shown.library)
        return std::nullopt;
    // The library is matched by path in the catalogue's current list. If it has left the
    // catalogue, there is nothing to act on.
    for (const LibraryInfo& library : m_catalog.libraries()) {
        if (library.path == m_shown.library->path)
            return library;
    }
    return std::nullopt;
}

void LibraryDetail::reveal() {
    const std::optional<LibraryInfo> library = current();
    const std::shared_ptr<platform::FileManagerShell> shell = platform::services().shell;
    // Nothing happens without a shell service or while the library's drive is offline.
    if (library && shell && m_catalog.isOnline(*library))
        shell->reveal(library->path);
}

void LibraryDetail::openFolder() {
    const std::optional<LibraryInfo> library = current();
    const std::shared_ptr<platform::FileManagerShell> shell = platform::services().shell;
    if (library && shell && m_catalog.isOnline(*library))
        shell->open(PathText::enclosingFolder(library->path));
}

void LibraryDetail::openInFinalCut() {
    const std::optional<LibraryInfo> library = current();
    if (library && m_catalog.isOnline(*library))
        m_catalog.openInFCP(*library);
}

void LibraryDetail::copyPath() {
    const std::optional<LibraryInfo> library = current();
    if (!library)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is cleared before the path is set.
    clipboard->clear();
    clipboard->setText(library->path);
}

void LibraryDetail::forget() {
    const std::optional<LibraryInfo> library = current();
    if (!library || !m_hooks.prompts)
        return;
    // The confirmation may wait on the user while events keep running, and this widget can be
    // destroyed meanwhile. The guard turns null if that happens.
    const QPointer<LibraryDetail> alive(this);
    const QString path = library->path;
    const std::optional<QString> answer = m_hooks.prompts().confirm(
        DetailActions::forgetQuestion(library->name), DetailActions::forgetMessage(),
        {{DetailActions::forgetAnswer(), false, true}, {QStringLiteral("Cancel"), true}});
    // Only the forget answer goes on. Cancel, or no answer at all, returns.
    if (!alive || answer != DetailActions::forgetAnswer())
        return;
    // The question waited for the user: take the library as the catalogue holds it now, if
    // it still does.
    for (const LibraryInfo& now : m_catalog.libraries()) {
        if (now.path == path) {
            m_catalog.forget(now);
            return;
        }
    }
}

void LibraryDetail::cleanup() {
    const std::optional<LibraryInfo> library = current();
    // Cleanup runs only with a hook set, the drive online and something to clear.
    if (library && m_hooks.cleanup && m_catalog.isOnline(*library) && library->clearableSize() != 0)
        m_hooks.cleanup(*library);
}

void LibraryDetail::findMissing() {
    const std::optional<LibraryInfo> library = current();
    // The hook takes a list, here holding just this library.
    if (library && m_hooks.missing && m_catalog.isOnline(*library))
        m_hooks.missing({*library});
}

} // namespace pellimor
