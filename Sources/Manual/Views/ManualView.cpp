/*
 * Builds the manual window's content from top to bottom: a bar to choose the document and to ask
 * or find, an answer panel with the answer and matching sections, the page area with a contents
 * list beside a ManualText, and a version line. ManualPanel (m_panel) holds the question and
 * answer state. Each action changes it, then calls refreshPanel(), refreshPage() or refresh() to
 * bring the widgets in line. showDocument() renders the chosen document's Markdown only when the
 * document changes. refreshPage() hands ManualText fresh inputs every time and leaves it to decide
 * what changed. Settings, font-scale and palette changes all feed back through these same refresh
 * paths.
 */
#include "Manual/Views/ManualView.h"

#include "App/AppSettings.h"
#include "Manual/ManualAI.h"
#include "Manual/ProblemReport.h"
#include "Manual/Views/ManualText.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"
#include "Widgets/BusySpinner.h"
#include "Widgets/ClearButton.h"
#include "Widgets/DarkLook.h"
#include "Widgets/FlowLayout.h"
#include "Widgets/Icons.h"
#include "Widgets/NamedColor.h"
#include "Widgets/UiFont.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

namespace pellimor {

namespace {

// Points before the font scale.
constexpr qreal kHeaderPoints = 12;
constexpr qreal kPanelPoints = 12;
constexpr qreal kNotePoints = 10;
constexpr qreal kMissingTitlePoints = 15;

// The contents list's widths and the page's least width.
constexpr int kContentsMinimum = 150;
// Least, starting and greatest widths of the contents list. The splitter starts the page at 860
// beside the starting 220.
constexpr int kContentsIdeal = 220;
constexpr int kContentsMaximum = 250;
constexpr int kPageMinimum = 420;

// The written answer scrolls beyond this height.
constexpr int kAnswerMaximumHeight = 190;

// A plain line one pixel high, used between the answer panel, the page area and the version line.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    return line;
}

// The answer panel's ground: the accent colour, faint.
class TintedPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        // The tint is recomputed at every paint, so it follows a switch between dark and light
        // looks at the next repaint. It covers the whole panel at 8% alpha.
        QColor tint = namedColor(NamedColor::accent, DarkLook::isDark(this));
        tint.setAlphaF(0.08);
        painter.fillRect(rect(), tint);
    }
};

// A small button with its section's title on one line; only a title wider than the whole row
// ends in "…".
class SectionButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize minimumSizeHint() const override {
        QSize least = QPushButton::minimumSizeHint();
        // The least width is the smaller of the style's own and twice the width of "Mm…". This
        // lets a long title's button shrink far enough to fit a row, and shownTitle() then
        // shortens what it draws.
        least.setWidth(
            std::min(least.width(), fontMetrics().horizontalAdvance(QStringLiteral("Mm\u2026")) * 2));
        return least;
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = shownTitle();
        // What it draws, for tests and for what a screen reader is told beside the whole title.
        setProperty("shownTitle", option.text);
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    // The whole title at its natural width or wider; narrower, as much of it as the width it
    // lacks leaves.
    QString shownTitle() const {
        // The title is shortened by exactly the width the button lacks. For example, a hint of 180
        // in a 150-wide button lacks 30, so a 150-wide title is elided at the right to 120. A room
        // below zero is clamped to 0.
        const int lacking = sizeHint().width() - width();
        if (lacking <= 0)
            return text();
        const int room = fontMetrics().horizontalAdvance(text()) - lacking;
        return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room, 0));
    }
};

// The contents list's rows: each title whole, wrapped onto as many lines as the list's width
// needs, so titles that begin alike can be told apart.
class WrappedRows final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem row(option);
        // The hint's width is the viewport's width less the spacing on both sides, so the wrapped
        // height is measured at the width the row really gets. Without a QListView parent, the
        // option's own width stays.
        if (const auto* view = qobject_cast<const QListView*>(parent()))
            row.rect.setWidth(view->viewport()->width() - 2 * view->spacing());
        row.features |= QStyleOptionViewItem::WrapText;
        return QStyledItemDelegate::sizeHint(row, index);
    }

protected:
    // Wrapping is on and eliding is off for painting as well, so each row draws its whole title
    // over the height sizeHint() gave it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::WrapText;
        option->textElideMode = Qt::ElideNone;
    }
};

QLabel* label(const QString& name, QWidget* parent) {
    auto* shown = new QLabel(parent);
    shown->setObjectName(name);
    // Plain text, so titles and notes with "<" or "&" show as written.
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

} // namespace

ManualView::ManualView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("manualView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // buildTopBar() adds its bar to the layout made above, so it must run after that layout exists
    // and before anything else is added. The panel and page area are only built here and are added
    // below in order.
    buildTopBar();
    buildAnswerPanel();
    buildPageArea();

    m_version = label(QStringLiteral("version"), this);
    m_version->setContentsMargins(12, 4, 12, 4);
    m_version->setText(ManualWindowText::versionLine(ProblemReport::packagedVersion()));

    layout->addWidget(m_answerPanel);
    layout->addWidget(divider(this));
    layout->addWidget(m_pageArea, 1);
    layout->addWidget(divider(this));
    layout->addWidget(m_version);

    // The document and the page's size follow the stored settings at once, in every window.
    if (const auto settings = platform::services().settings) {
        // Only the document key and the comfortable-text key refresh the view; other keys are
        // ignored.
        connect(settings.get(), &platform::SettingsStore::changed, this, [this](const QString& key) {
            if (key == AppSettings::Key::manualDoc || key == AppSettings::Key::comfortableText)
                refresh();
        });
    }
    UiFont::watchComfortableText(this, [this] { refont(); });
    // Fonts come first, then the first refresh, which renders the stored document and fills the
    // contents list.
    refont();
    refresh();
}

void ManualView::buildTopBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);

    // Two joined segments, one per document; a stored value of neither selects none.
    auto* segments = new QWidget(bar);
    segments->setObjectName(QStringLiteral("documentSwitch"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_segments = new QButtonGroup(this);
    // Not exclusive, so showDocument() can leave every segment unchecked; an exclusive group keeps
    // its checked button checked.
    m_segments->setExclusive(false);
    for (const ManualDoc& doc : ManualDoc::all()) {
        auto* segment = new QPushButton(doc.rawValue(), segments);
        segment->setObjectName(QStringLiteral("segment ") + doc.rawValue());
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        // Each button's id is its document's index in ManualDoc::all(), the number that
        // showDocument() compares with ManualShown::segment.
        m_segments->addButton(segment, int(ManualDoc::all().indexOf(doc)));
        segmentRow->addWidget(segment);
        connect(segment, &QPushButton::clicked, this, [this, doc] {
            AppSettings::setManualDoc(doc.rawValue());
            // Chosen again, the store stays as it was: draw its check marks anew.
            refresh();
        });
    }
    row->addWidget(segments);

    m_question = new QLineEdit(bar);
    m_question->setObjectName(QStringLiteral("question"));
    m_question->setAccessibleName(QStringLiteral("Question"));
    m_question->setPlaceholderText(ManualWindowText::placeholder());
    showClearButton(*m_question, QStringLiteral("Clear Question"));
    row->addWidget(m_question, 1);

    m_ask = new QPushButton(QStringLiteral("Ask"), bar);
    m_ask->setObjectName(QStringLiteral("ask"));
    m_ask->setDefault(true);
    m_ask->setToolTip(ManualWindowText::askTip());
    row->addWidget(m_ask);

    m_find = new QPushButton(QStringLiteral("Find"), bar);
    m_find->setObjectName(QStringLiteral("find"));
    m_find->setAutoDefault(false);
    m_find->setToolTip(ManualWindowText::findTip());
    row->addWidget(m_find);

    // Ctrl+G (Command+G on macOS) works anywhere in the window, but only while Find is enabled, so
    // the shortcut never finds when the button can't.
    auto* findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    findKey->setContext(Qt::WindowShortcut);
    connect(findKey, &QShortcut::activated, m_find, [this] {
        if (m_find->isEnabled())
            m_find->click();
    });

    connect(m_question, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Each keystroke updates the panel's question, which decides whether Ask and Find are
        // enabled.
        m_panel.question = text;
        refreshPanel();
    });
    // Return in the field and the Ask button both go through ask(), which checks canAsk() first.
    connect(m_question, &QLineEdit::returnPressed, this, [this] { ask(); });
    connect(m_ask, &QPushButton::clicked, this, [this] { ask(); });
    connect(m_find, &QPushButton::clicked, this, [this] {
        // refreshPage() then passes the panel's find counter on, and ManualText searches only when
        // that counter has moved.
        m_panel.find();
        refreshPage();
    });

    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

void ManualView::buildAnswerPanel() {
    m_answerPanel = new TintedPanel(this);
    m_answerPanel->setObjectName(QStringLiteral("answerPanel"));
    auto* column = new QVBoxLayout(m_answerPanel);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    m_header = label(QStringLiteral("asked"), m_answerPanel);
    // A long question wraps rather than losing its end.
    m_header->setWordWrap(true);
    m_close = new QPushButton(QStringLiteral("Close"), m_answerPanel);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setAutoDefault(false);
    // Header and Close share a baseline, so Close lines up with the question's first line even
    // when the question wraps.
    header->addWidget(m_header, 1, Qt::AlignBaseline);
    header->addWidget(m_close, 0, Qt::AlignBaseline);
    column->addLayout(header);
    connect(m_close, &QPushButton::clicked, this, [this] {
        m_panel.close();
        refreshPanel();
    });

    m_progressRow = new QWidget(m_answerPanel);
    auto* progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(6);
    m_spinner = new BusySpinner(m_progressRow);
    m_writing = label(QStringLiteral("writing"), m_progressRow);
    m_writing->setText(ManualWindowText::writing());
    progress->addWidget(m_spinner);
    progress->addWidget(m_writing, 1);
    column->addWidget(m_progressRow);

    // A second browser for the answer. It opens no links and has a clear background, so the
    // panel's tint shows through. Its scroll bar is always on, so the width the text wraps to is
    // the same whether or not the answer scrolls.
    m_answer = new QTextBrowser(m_answerPanel);
    m_answer->setObjectName(QStringLiteral("answer"));
    m_answer->setAccessibleName(QStringLiteral("Written answer"));
    m_answer->setOpenLinks(false);
    m_answer->setFrameShape(QFrame::NoFrame);
    m_answer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_answer->viewport()->setAutoFillBackground(false);
    QPalette clear = m_answer->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_answer->setPalette(clear);
    // No document margin, so the answer's text starts where the panel's labels do.
    m_answer->document()->setDocumentMargin(0);
    column->addWidget(m_answer);

    m_answerNote = label(QStringLiteral("answerNote"), m_answerPanel);
    m_answerNote->setText(ManualWindowText::answerNote());
    m_answerNote->setWordWrap(true);
    column->addWidget(m_answerNote);

    m_sourcesRow = new QWidget(m_answerPanel);
    auto* sources = new QHBoxLayout(m_sourcesRow);
    sources->setContentsMargins(0, 0, 0, 0);
    sources->setSpacing(6);
    m_sourcesLabel = label(QStringLiteral("sourcesLabel"), m_sourcesRow);
    m_sourceButtons = new QWidget(m_sourcesRow);
    m_sourceButtons->setObjectName(QStringLiteral("sectionButtons"));
    // As many rows as the buttons need: each shows its section's whole title.
    new FlowLayout(m_sourceButtons, 6);
    sources->addWidget(m_sourcesLabel, 0, Qt::AlignTop);
    sources->addWidget(m_sourceButtons, 1);
    column->addWidget(m_sourcesRow);

    m_noMatch = label(QStringLiteral("noMatch"), m_answerPanel);
    m_noMatch->setText(ManualWindowText::noMatch());
    m_noMatch->setWordWrap(true);
    column->addWidget(m_noMatch);

    m_aiNote = label(QStringLiteral("aiNote"), m_answerPanel);
    m_aiNote->setWordWrap(true);
    // Its text and visibility are set at each refreshPanel() from the panel's aiNote.
    column->addWidget(m_aiNote);
}

void ManualView::buildPageArea() {
    // Index 0 holds the contents list and page side by side, and index 1 the missing-document
    // notice; showDocument() picks between them.
    m_pageArea = new QStackedWidget(this);

    m_splitter = new QSplitter(Qt::Horizontal, m_pageArea);
    // Neither side can be dragged down to nothing; the minimum widths hold instead.
    m_splitter->setChildrenCollapsible(false);
    m_contents = new QListWidget(m_splitter);
    m_contents->setObjectName(QStringLiteral("contents"));
    m_contents->setAccessibleName(QStringLiteral("Contents"));
    m_contents->setFrameShape(QFrame::NoFrame);
    m_contents->setItemDelegate(new WrappedRows(m_contents));
    m_contents->setWordWrap(true);
    m_contents->setTextElideMode(Qt::ElideNone);
    m_contents->setUniformItemSizes(false);
    // The rows are laid out again at each new width, so they wrap to it.
    m_contents->setResizeMode(QListView::Adjust);
    m_contents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contents->setSpacing(2);
    m_contents->setContentsMargins(6, 6, 0, 6);
    m_contents->setMinimumWidth(kContentsMinimum);
    m_contents->setMaximumWidth(kContentsMaximum);
    m_page = new ManualText(m_splitter);
    m_page->setMinimumWidth(kPageMinimum);
    m_splitter->addWidget(m_contents);
    m_splitter->addWidget(m_page);
    // As the window grows, only the page takes the extra width, and the contents list keeps its
    // own.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kContentsIdeal, 860});
    // A row chosen again scrolls again: every click is a jump.
    connect(m_contents, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { jumpTo(item->data(Qt::UserRole).toString()); });
    // itemActivated lets the keyboard's Return jump too.
    connect(m_contents, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { jumpTo(item->data(Qt::UserRole).toString()); });
    m_pageArea->addWidget(m_splitter);

    auto* missing = new QWidget(m_pageArea);
    missing->setObjectName(QStringLiteral("missing"));
    auto* column = new QVBoxLayout(missing);
    column->addStretch(1);
    auto* icon = new QLabel(missing);
    icon->setPixmap(Icons::icon(QStringLiteral("book.closed")).pixmap(QSize(40, 40)));
    icon->setAlignment(Qt::AlignCenter);
    m_missingTitle = label(QStringLiteral("missingTitle"), missing);
    m_missingTitle->setText(ManualWindowText::missingTitle());
    m_missingTitle->setAlignment(Qt::AlignCenter);
    m_missingText = label(QStringLiteral("missingText"), missing);
    m_missingText->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(m_missingTitle);
    column->addWidget(m_missingText);
    column->addStretch(1);
    m_pageArea->addWidget(missing);
}

// Sets every text's font through uiFont, which applies the current font scale to the point sizes
// above. It runs at start, when comfortable text changes and when the palette changes. It also
// recolours the quiet texts in the secondary colour of the current look.
void ManualView::refont() {
    m_header->setFont(uiFont(kHeaderPoints, QFont::DemiBold));
    for (QLabel* panelText : {m_writing, m_sourcesLabel, m_noMatch})
        panelText->setFont(uiFont(kPanelPoints));
    for (QLabel* note : {m_answerNote, m_aiNote, m_version})
        note->setFont(uiFont(kNotePoints));
    m_missingTitle->setFont(uiFont(kMissingTitlePoints, QFont::DemiBold));
    m_answer->setFont(uiFont(kPanelPoints));
    // Buttons already made are included here, and new ones get the same font as refreshPanel()
    // makes them.
    for (QPushButton* small : m_sourceButtons->findChildren<QPushButton*>())
        small->setFont(uiFont(kPanelPoints));
    m_close->setFont(uiFont(kPanelPoints));
    const QColor secondary = namedColor(NamedColor::secondary, DarkLook::isDark(this));
    for (QLabel* quiet : {m_writing, m_sourcesLabel, m_noMatch, m_answerNote, m_aiNote, m_version})
        setTextColor(quiet, secondary);
}

void ManualView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The page's colours are part of its HTML: a new look is a new page.
    if (event->type() == QEvent::PaletteChange) {
        // refont() comes first, so the quiet texts take the new secondary colour. refreshPage()
        // then builds the HTML with the current DarkLook::isDark(), and ManualText reloads because
        // that HTML differs.
        refont();
        refreshPage();
    }
}

void ManualView::ask() {
    // Nothing is asked unless the panel allows it and the manual's text can be read. Asking
    // switches the stored document to the manual.
    if (!m_panel.canAsk())
        return;
    const std::optional<QString> manual = ManualDoc::manual.text();
    if (!manual)
        return;
    AppSettings::setManualDoc(ManualDoc::manual.rawValue());
    // begin() returns whether to go on to the model. refresh() shows the panel and its matches at
    // once, before any answer arrives.
    const bool askModel = m_panel.begin(*manual);
    refresh();
    if (!askModel)
        return;
    // The answer is written for this question and these sections, even if the panel is closed
    // meanwhile.
    ManualAI::unavailableReasonLater(this, [this, question = m_panel.asked,
                                            matches = m_panel.matches](const std::optional<QString>& reason) {
        // The answer is written only when reasonKnown() accepts the availability result. The panel
        // is refreshed either way.
        if (m_panel.reasonKnown(reason))
            writeAnswer(question, matches, false);
        refreshPanel();
    });
}

void ManualView::writeAnswer(const QString& question, const QList<ManualSection>& matches,
                             bool secondAttempt) {
    // answered() decides from the reply and secondAttempt whether to send the same question and
    // sections again. The repeat carries secondAttempt as true.
    ManualAI::answerLater(question, matches, this,
                          [this, question, matches, secondAttempt](const ManualAI::Answer& reply) {
                              if (m_panel.answered(reply, secondAttempt))
                                  writeAnswer(question, matches, true);
                              refreshPanel();
                          });
}

void ManualView::jumpTo(const QString& id) {
    // The panel records the id. refreshPage() passes its jump counter to ManualText, which scrolls
    // only when that counter has moved.
    m_panel.jumpTo(id);
    refreshPage();
}

void ManualView::refresh() {
    // showDocument() replaces m_document first, so refreshPage() builds the page from the document
    // now chosen.
    showDocument();
    refreshPanel();
    refreshPage();
}

void ManualView::showDocument() {
    const ManualShown shown = ManualShown::of(AppSettings::manualDoc());
    for (QAbstractButton* segment : m_segments->buttons()) {
        const bool chosen = m_segments->id(segment) == shown.segment;
        segment->setChecked(chosen);
        // The chosen segment in the accent colour, as a switch shows its choice.
        QPalette palette;
        if (chosen) {
            palette = segment->palette();
            palette.setColor(QPalette::Button, namedColor(NamedColor::accent, DarkLook::isDark(this)));
            palette.setColor(QPalette::ButtonText, Qt::white);
        }
        segment->setPalette(palette);
    }
    // Markdown is rendered only when the chosen document changes. A text that can't be read leaves
    // rendered empty, which empties the contents list below.
    if (!m_document || !(m_document->doc == shown.doc)) {
        Document document{shown.doc, shown.doc.text(), {}};
        if (document.text)
            document.rendered = MarkdownHTML::render(*document.text);
        m_document = std::move(document);
    }
    // Compared with the entries last listed, so a refresh that leaves the contents alone keeps the
    // list and its selection.
    if (m_listed != m_document->rendered.contents) {
        m_listed = m_document->rendered.contents;
        m_contents->clear();
        for (const MarkdownHTML::ContentsEntry& entry : m_listed) {
            auto* item = new QListWidgetItem(entry.title, m_contents);
            item->setData(Qt::UserRole, entry.id);
            item->setToolTip(entry.title);
        }
    }
    m_missingText->setText(ManualWindowText::missingText(shown.doc));
    // Index 0 when the text could be read, else the missing notice.
    m_pageArea->setCurrentIndex(m_document->text ? 0 : 1);
}

void ManualView::refreshPanel() {
    const ManualPanel& panel = m_panel;
    m_ask->setEnabled(panel.canAsk());
    m_find->setEnabled(panel.canFind());

    const ManualPanel::State state = panel.state();
    // A hidden panel stops here, and its widgets keep their last contents until it shows again.
    m_answerPanel->setVisible(state != ManualPanel::State::hidden);
    if (state == ManualPanel::State::hidden)
        return;
    m_header->setText(ManualWindowText::quoted(panel.asked));
    m_progressRow->setVisible(state == ManualPanel::State::thinking);

    const bool answered = state == ManualPanel::State::answer;
    // Only an answer different from the one shown is rendered and measured again. Repeated
    // refreshes with the same answer leave the browser as it is.
    if (answered && m_answerShown != panel.answer) {
        m_answerShown = panel.answer;
        m_answer->document()->setMarkdown(
            ManualWindowText::inlineMarkdown(panel.answer),
            QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectCommonMark |
                                            QTextDocument::MarkdownNoHTML));
        // When the Markdown yields no visible text, the answer is set as plain text, so a reply
        // that renders empty still shows.
        if (m_answer->toPlainText().trimmed().isEmpty())
            m_answer->setPlainText(panel.answer);
        // The height is the document's height plus 4, capped at 190. An answer 120 high gets 124;
        // one 400 high gets 190 and scrolls.
        const int height = int(m_answer->document()->size().height()) + 4;
        m_answer->setFixedHeight(std::min(height, kAnswerMaximumHeight));
    }
    m_answer->setVisible(answered);
    m_answerNote->setVisible(answered);

    // The sources row and the no-match note are never visible together.
    const bool hasMatches = !panel.matches.isEmpty();
    m_sourcesRow->setVisible(hasMatches);
    m_noMatch->setVisible(!hasMatches);
    m_sourcesLabel->setText(panel.sourcesLabel());
    // Buttons are rebuilt only when the matches change. Old ones are hidden at once and deleted by
    // the event loop.
    if (m_buttonsFor != panel.matches) {
        m_buttonsFor = panel.matches;
        for (QPushButton* old : m_sourceButtons->findChildren<QPushButton*>()) {
            old->hide();
            old->deleteLater();
        }
        for (const ManualSection& section : panel.matches) {
            auto* button = new SectionButton(section.title, m_sourceButtons);
            button->setObjectName(QStringLiteral("section ") + section.id);
            button->setToolTip(ManualWindowText::sectionTip());
            button->setAutoDefault(false);
            button->setFont(uiFont(kPanelPoints));
            m_sourceButtons->layout()->addWidget(button);
            connect(button, &QPushButton::clicked, this, [this, id = section.id] { jumpTo(id); });
            // "From:" stands level with the first row of buttons.
            m_sourcesLabel->setMinimumHeight(button->sizeHint().height());
        }
    }
    m_aiNote->setVisible(panel.showsNote());
    m_aiNote->setText(panel.aiNote.value_or(QString()));
}

void ManualView::refreshPage() {
    // Nothing is handed to the page while the document's text is missing; the missing notice shows
    // instead.
    if (!m_document || !m_document->text)
        return;
    ManualText::Inputs inputs;
    // The page's sizes are the design's; its body text stands as large as the window's.
    inputs.html = MarkdownHTML::page(m_document->rendered.body, UiFont::sizeRatio(), DarkLook::isDark(this));
    // All inputs are built afresh at each call. ManualText compares them with the last ones, so a
    // frequent call reloads only when the HTML changed.
    inputs.baseURL = m_document->doc.baseURL();
    inputs.headings = m_document->rendered.headings;
    inputs.jump = m_panel.jump;
    inputs.jumpTick = m_panel.jumpTick;
    inputs.find = m_panel.question;
    inputs.findTick = m_panel.findTick;
    m_page->update(inputs);
}

} // namespace pellimor
