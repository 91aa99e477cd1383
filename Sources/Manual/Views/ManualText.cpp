/*
 * Shows the manual's HTML page in a read-only text browser and turns the window's plain inputs
 * into actions. update() passes the inputs to ManualPageState, which says whether to reload, jump
 * to a heading or find text, and runs whichever steps it returns in that order. The page document
 * is owned by m_page and installed with setDocument(), and the destructor detaches it before the
 * members go. Jumps and finds both end in flash(), which highlights a span through extra
 * selections until a single-shot timer clears it. Link clicks go through followLink(), using the
 * href captured at the mouse press, and never through the browser's own navigation.
 */
#include "Manual/Views/ManualText.h"

#include "Manual/MarkdownHTML.h"
#include "Manual/Render/MarkdownLayout.h"
#include "Platform/Services.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>

namespace pellimor {

namespace {

// The page's inset inside the scrolling area: it scrolls with the text.
constexpr qreal kSideInset = 26;
constexpr qreal kTopInset = 18;

// How long a flashed title or match stays highlighted.
constexpr int kFlashMilliseconds = 900;

// A function-local static, so setBeep() swaps the sound for every page. An empty function makes a
// failed find silent, because findNext() checks it before calling.
std::function<void()>& beepSound() {
    static std::function<void()> beep = [] { QApplication::beep(); };
    return beep;
}

void setInsets(QTextDocument& page) {
    // The document margin is zeroed and the insets are put on the root frame instead, so they are
    // part of the laid-out page and scroll with it. The text starts 26 in from each side and 18
    // below the top.
    page.setDocumentMargin(0);
    QTextFrame* root = page.rootFrame();
    QTextFrameFormat format = root->frameFormat();
    format.setLeftMargin(kSideInset);
    format.setRightMargin(kSideInset);
    format.setTopMargin(kTopInset);
    format.setBottomMargin(kTopInset);
    root->setFrameFormat(format);
}

} // namespace

ManualText::ManualText(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("manualPage"));
    setAccessibleName(QStringLiteral("Manual page"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Both are off, so QTextBrowser never loads a clicked address itself; anchorClicked is handled
    // below.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // No background of its own: the window's shows through.
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);

    m_flashTimer = new QTimer(this);
    m_flashTimer->setSingleShot(true);
    m_flashTimer->setInterval(kFlashMilliseconds);
    // On timeout both the kept span and the highlight are dropped, so flashed() reports nothing
    // once the highlight is gone.
    connect(m_flashTimer, &QTimer::timeout, this, [this] {
        m_flash.reset();
        setExtraSelections({});
    });

    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& /*asQtReadIt*/) {
        // The link as the page carries it: Qt's address has its scheme lower-cased already.
        QString href = m_pressedAnchor;
        if (href.isEmpty())
            href = textCursor().charFormat().anchorHref(); // chosen from the keyboard
        // Cleared after each use, so a later keyboard activation reads the cursor's link instead
        // of an old mouse press.
        m_pressedAnchor.clear();
        followLink(href);
    });
}

ManualText::~ManualText() {
    // The page goes with this object's members, before the text edit is done with it.
    setDocument(nullptr);
}

std::function<void()> ManualText::setBeep(std::function<void()> beep) {
    // std::exchange installs the new sound and returns the old one, so a test can put it back
    // afterwards.
    return std::exchange(beepSound(), std::move(beep));
}

QString ManualText::notShownText() {
    return QStringLiteral("The manual could not be shown.");
}

void ManualText::update(const Inputs& inputs) {
    const ManualPageState::Steps steps =
        m_state.update({inputs.html, inputs.headings, inputs.jumpTick, inputs.findTick});
    // Reload runs before jump and find, so when one update brings all three, both act on the new
    // page.
    if (steps.reload)
        load(inputs.html, inputs.baseURL);
    if (steps.jump)
        scrollToHeading(inputs.jump);
    if (steps.find)
        findNext(inputs.find);
}

void ManualText::load(const QString& html, const std::optional<QUrl>& baseURL) {
    std::unique_ptr<QTextDocument> page = MarkdownHTML::styled(html, baseURL);
    if (!page) {
        // styled() gives null without a QGuiApplication. A plain-text page with notShownText() is
        // shown instead, so the browser always has a document.
        page = std::make_unique<QTextDocument>();
        page->setPlainText(notShownText());
    }
    setInsets(*page);
    // A flash holds positions in the old page, so it is dropped before the document changes.
    m_flash.reset();
    setExtraSelections({});
    // setDocument() runs before the move into m_page. The old page is destroyed only at the
    // assignment, when the browser no longer points at it.
    setDocument(page.get());
    m_page = std::move(page);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void ManualText::scrollToHeading(const QString& id) {
    // An id that is not in the current page's headings map does nothing. The title found is then
    // located in the plain text by range().
    const auto title = m_state.headings.constFind(id);
    if (title == m_state.headings.constEnd())
        return;
    const std::optional<TextSpan> span = MarkdownHTML::range(*title, document()->toPlainText());
    if (!span)
        return;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    // The whole page laid out, so the scroll range reaches the heading.
    layout->documentSize();
    const QTextBlock block = document()->findBlock(int(span->start));
    // The heading's top is its block's top plus the y of the line holding the title. For example,
    // a block at 300 with the title on a line at y 20 gives 320, which jumpOffset() turns into the
    // scroll value.
    double top = layout->blockBoundingRect(block).top();
    if (const QTextLayout* lines = block.layout()) {
        const QTextLine line = lines->lineForTextPosition(int(span->start - block.position()));
        if (line.isValid())
            top += line.y();
    }
    verticalScrollBar()->setValue(int(ManualPage::jumpOffset(top)));
    horizontalScrollBar()->setValue(0);
    flash(*span);
}

void ManualText::findNext(const QString& text) {
    if (text.isEmpty())
        return;
    // The search starts at the selection's end, so repeated finds step forward from the last
    // match.
    const QTextCursor selection = textCursor();
    const std::optional<TextSpan> found =
        ManualPage::findNext(document()->toPlainText(), text, selection.selectionEnd());
    if (!found) {
        // An empty beep function is skipped, not called.
        if (beepSound())
            beepSound()();
        return;
    }
    QTextCursor match(document());
    match.setPosition(int(found->start));
    match.setPosition(int(found->start + found->length), QTextCursor::KeepAnchor);
    setTextCursor(match);
    ensureCursorVisible();
    flash(*found);
}

void ManualText::followLink(const QString& href) {
    const ManualPage::LinkAction action = ManualPage::linkAction(href);
    // A Jump stays inside the page. An Open goes to the platform shell, when the services provide
    // one. Any other action does nothing.
    if (const auto* jump = std::get_if<ManualPage::Jump>(&action)) {
        scrollToHeading(jump->id);
    } else if (const auto* open = std::get_if<ManualPage::Open>(&action)) {
        if (const auto shell = platform::services().shell)
            shell->openUrl(open->url);
    }
}

void ManualText::mousePressEvent(QMouseEvent* event) {
    // The anchor is read before the base class handles the press, and kept for anchorClicked,
    // which otherwise gets only Qt's parsed address.
    m_pressedAnchor = anchorAt(event->position().toPoint());
    QTextBrowser::mousePressEvent(event);
}

void ManualText::flash(const TextSpan& span) {
    m_flash = span;
    // Restarting the single-shot timer means a second flash within 900 ms replaces the first and
    // gets its own full 900 ms.
    m_flashTimer->start();
    QTextEdit::ExtraSelection highlight;
    highlight.cursor = QTextCursor(document());
    highlight.cursor.setPosition(int(m_flash->start));
    highlight.cursor.setPosition(int(m_flash->start + m_flash->length), QTextCursor::KeepAnchor);
    // Black on yellow in both light and dark looks.
    highlight.format.setBackground(QColor(255, 214, 10));
    highlight.format.setForeground(QColor(Qt::black));
    setExtraSelections({highlight});
}

} // namespace pellimor
