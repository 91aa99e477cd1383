/*
 * Shows a library row's full path on a small card. The view reports the row under the pointer
 * through pointerAt, and the card's own enter and leave events report the pointer on the card;
 * each goes to the timing. The timing calls back into follow, which either hides the card or shows
 * it. When the card is first shown, fill lays it out for the current target. m_target holds the
 * last row reported until forget, so both buttons act on that path; forget clears the target and
 * the timing together.
 */
#include "Browser/Views/PathHoverCard.h"

#include "Platform/Services.h"
#include "Widgets/UiFont.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace pellimor {

PathHoverCard::PathHoverCard(QWidget* view)
    : QFrame(view, Qt::ToolTip | Qt::FramelessWindowHint), m_timing(this, [this] { follow(); }) {
    setObjectName(QStringLiteral("pathHoverCard"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // A tooltip window takes the tooltip palette; the card is a small panel of the window.
    setPalette(view ? view->palette() : palette());
    setBackgroundRole(QPalette::Window);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    // A fixed-size constraint makes the card take its layout's size hint, so adjustSize in fill
    // shrinks or grows it to the path and buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A path has few blanks to break at, so it wraps anywhere; a label would only break at words.
    m_path = new QTextEdit(this);
    m_path->setObjectName(QStringLiteral("fullPath"));
    m_path->setReadOnly(true);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setFrameShape(QFrame::NoFrame);
    m_path->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_path->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_path->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_path->setFocusPolicy(Qt::NoFocus);
    // With a transparent viewport and no document margin, the text sits flush on the card's
    // background and the document height is the text's own height.
    m_path->viewport()->setAutoFillBackground(false);
    m_path->document()->setDocumentMargin(0);
    layout->addWidget(m_path);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kSpacing);
    m_open = new QPushButton(QStringLiteral("Open in Finder"), this);
    m_open->setObjectName(QStringLiteral("openInFinder"));
    m_open->setFocusPolicy(Qt::NoFocus);
    m_copy = new QPushButton(QStringLiteral("Copy Path"), this);
    m_copy->setObjectName(QStringLiteral("copyPath"));
    m_copy->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(m_open);
    buttons->addWidget(m_copy);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(m_open, &QPushButton::clicked, this, [this] {
        // After forget there is no target, so a late click does nothing.
        if (!m_target)
            return;
        if (const auto shell = platform::services().shell)
            shell->reveal(m_target->fullPath);
    });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (!m_target)
            return;
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(m_target->fullPath);
        }
        // The timing remembers the copy; follow reads isCopied to relabel the button until the
        // card closes.
        m_timing.copied();
    });
    hide();
}

void PathHoverCard::pointerAt(const std::optional<Target>& target) {
    if (target) {
        // Another row's text: forget hides the card and clears m_overText, so the new row counts
        // as entering and its wait starts from the beginning.
        if (m_target && m_target->rowId != target->rowId)
            forget();
        // Only the first report over text starts the timing; later reports for the same row just
        // refresh the target, such as its anchor.
        const bool entering = !m_overText;
        m_target = target;
        m_overText = true;
        if (entering)
            m_timing.enterText();
    } else if (m_overText) {
        m_overText = false;
        m_timing.leaveText();
    }
}

void PathHoverCard::forget() {
    m_overText = false;
    m_target.reset();
    m_timing.reset();
    hide();
}

void PathHoverCard::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    // A hidden card cannot hold itself open, so only a visible one reports the pointer.
    if (isVisible())
        m_timing.enterCard();
}

void PathHoverCard::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    if (isVisible())
        m_timing.leaveCard();
}

void PathHoverCard::follow() {
    if (!m_timing.isShown() || !m_target) {
        hide();
        m_copy->setText(QStringLiteral("Copy Path"));
        return;
    }
    m_copy->setText(m_timing.isCopied() ? QStringLiteral("Copied") : QStringLiteral("Copy Path"));
    // Filled only on the way to visible, so relabelling the button while shown does not move or
    // re-lay the card.
    if (!isVisible()) {
        fill();
        show();
    }
}

void PathHoverCard::fill() {
    const QFont font = uiFont(12);
    m_path->setFont(font);
    m_path->document()->setDefaultFont(font);
    m_path->setPlainText(m_target->fullPath);
    m_open->setVisible(m_target->online);
    // The path wraps within the card's width; a short one keeps the card small.
    const int widest = kMaxWidth - 2 * kPadding - 2 * frameWidth();
    // Example: with a one-pixel frame, widest is 480 − 24 − 2 = 454. A path 300 pixels wide gives
    // natural 302 and keeps the card narrow; a 900-pixel path wraps at 454.
    const int natural = int(std::ceil(QFontMetricsF(font).horizontalAdvance(m_target->fullPath))) + 2;
    const int textWidth = std::min(widest, natural);
    // The edit would wrap at its own width, which it has only once laid out: wrap at ours.
    m_path->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_path->setLineWrapColumnOrWidth(textWidth);
    // The height is read after the wrap width is set, so it covers every wrapped line.
    m_path->setFixedSize(textWidth, int(std::ceil(m_path->document()->size().height())));
    adjustSize();
    // Just below the text (QRect::bottom() is its last row of pixels, one above its edge).
    QPoint at(m_target->anchor.left(), m_target->anchor.top() + m_target->anchor.height() + kGap);
    if (const QScreen* screen = QGuiApplication::screenAt(m_target->anchor.center())) {
        const QRect room = screen->availableGeometry();
        // The max keeps the bounds ordered when the card is wider than the screen; it then sits at
        // the screen's left edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        if (at.y() + height() > room.bottom())
            at.setY(m_target->anchor.top() - height() - kGap); // no room below: above the text
    }
    move(at);
}

} // namespace pellimor
