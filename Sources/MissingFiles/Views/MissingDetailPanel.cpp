/*
 * Shows one of two pages in a stack: a centred hint while no row is given, or the details of one
 * row inside a scroll area, both on rounded fills. present() stores the detail, picks the page and
 * rebuilds the lines only when the detail differs from the one already shown. build() makes a
 * whole new content widget (heading, the "was at" line, an optional match line, one path line per
 * found file, leads and a not-found note) and swaps it in for the old one. Every button calls one
 * of the Actions callbacks and does nothing when that callback is empty. A font change or a
 * palette or style change rebuilds the lines, the last two once the event loop turns.
 */
#include "MissingFiles/Views/MissingDetailPanel.h"

#include "MissingFiles/Views/RoundedFill.h"
#include "Widgets/DarkLook.h"
#include "Widgets/Icons.h"
#include "Widgets/NamedColor.h"
#include "Widgets/PlainLabel.h"
#include "Widgets/ToneColor.h"
#include "Widgets/UiFont.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace pellimor {

namespace {

using MissingSheet::PathLine;

constexpr int kPadding = 8;   // inside the fill
constexpr int kLineGap = 5;   // between the lines
constexpr int kRowGap = 6;    // between the parts of a path line
// Stays in points here; build() scales it by UiFont::scale() and converts it to pixels each time,
// so "Larger Text" widens the label column on the next build.
constexpr double kLabel = 44; // the path line's label column, in points before the font scale
constexpr qreal kText = 10;   // the panel's text

const QString kQuickLookTip =
    QStringLiteral("Open the found file to see or play it, so you can tell it is the right one.");

// toneColor takes a style option, so one is made only to carry this widget's palette, together
// with whether the widget is drawn dark.
QColor colorOf(Tone tone, const QWidget* widget) {
    QStyleOptionViewItem option;
    option.palette = widget->palette();
    return toneColor(tone, DarkLook::isDark(widget), option);
}

// A path, selectable, that wraps anywhere: paths have few blanks to break at, and a label only
// breaks at words.
class WrappedPath final : public QTextEdit {
public:
    // The widget has no frame and no scroll bars, so it must be given the full height of its
    // wrapped text; the height-for-width policy below lets the layout ask for that height at each
    // width.
    WrappedPath(const QString& path, QWidget* parent) : QTextEdit(parent) {
        setObjectName(QStringLiteral("path"));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setFocusPolicy(Qt::ClickFocus);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // Without a document margin, the height worked out in heightForWidth is exactly the height
        // of the laid-out text.
        document()->setDocumentMargin(0);
        setFont(uiFont(kText));
        setPlainText(path);
        setAccessibleName(path);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Lays out a clone of the document, so the shown document's text width is left alone. The
    // width is held to at least 1, and the height is rounded up, so a text 41.2 high asks for 42
    // and its last line is not clipped.
    int heightForWidth(int width) const override {
        const std::unique_ptr<QTextDocument> laid(document()->clone());
        laid->setDefaultFont(font());
        laid->setTextWidth(std::max(1, width));
        return int(std::ceil(laid->size().height()));
    }
    // Prefers the current width, but never less than 20 average characters, with the height that
    // width needs.
    QSize sizeHint() const override {
        const int width = std::max(this->width(), fontMetrics().averageCharWidth() * 20);
        return {width, heightForWidth(width)};
    }
    // Can shrink to 8 average characters; the least height is the one needed at the current width.
    QSize minimumSizeHint() const override {
        return {fontMetrics().averageCharWidth() * 8, heightForWidth(std::max(1, width()))};
    }

protected:
    // Asks the layout for a new geometry only while the height is wrong for the width, so a resize
    // that settles on the right height ends the cycle.
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        // Another width may take another number of lines.
        if (heightForWidth(width()) != height())
            updateGeometry();
    }
};

// The panel's controls, in the size of the sheet's other buttons, only as wide as their titles.
QPushButton* smallButton(const QString& title, const QString& name, QWidget* parent) {
    // With autoDefault off, Return never presses these buttons; the buttons stay at their hinted
    // size however wide the row is.
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QLabel* symbol(const QString& name, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The side is the panel's text size in pixels, enlarged by 1.15 and rounded: 13 pixels of text
    // gives 14.95, so a 15-pixel square.
    const int side = int(std::round(UiFont::pixels(kText * UiFont::scale()) * 1.15));
    // The icon is tinted and drawn at the parent's device pixel ratio so it stays sharp on dense
    // screens.
    label->setPixmap(Icons::tinted(name, QSize(side, side), color, parent->devicePixelRatioF()));
    label->setFixedSize(side, side);
    label->setObjectName(name);
    return label;
}

} // namespace

MissingDetailPanel::MissingDetailPanel(Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("detailPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    // Page 0, the hint, shown while there is no detail.
    auto* hintFill = new RoundedFill(0.25, m_stack);
    auto* inside = new QVBoxLayout(hintFill);
    m_hint = plainLabel(QString(), 12, std::nullopt,
                        namedColor(NamedColor::secondary, DarkLook::isDark(this)), hintFill);
    m_hint->setObjectName(QStringLiteral("detailHint"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    inside->addWidget(m_hint);
    m_stack->addWidget(hintFill);

    // Page 1, the details; build() replaces what its scroll area holds.
    auto* fill = new RoundedFill(0.40, m_stack);
    fill->setObjectName(QStringLiteral("detailFill"));
    auto* around = new QVBoxLayout(fill);
    around->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(fill);
    m_scroll->setObjectName(QStringLiteral("detailScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always shown, the width left for the lines is the same whether or not they
    // overflow, so wrapping does not change when the list grows.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The fill shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    around->addWidget(m_scroll);
    m_stack->addWidget(fill);
    // Starts on the hint until present() is given a detail.
    m_stack->setCurrentIndex(0);
}

// The hint text is set every time, even while the details page hides it, so it is ready when the
// detail goes.
void MissingDetailPanel::present(const std::optional<MissingSheet::Detail>& detail, const QString& hint) {
    m_hint->setText(hint);
    // Compares the whole detail, so a changed pick or mark on the same row counts as a change;
    // sameRow only compares the ids.
    const bool other = detail != m_detail;
    const bool sameRow = detail && m_detail && detail->id == m_detail->id;
    m_detail = detail;
    m_stack->setCurrentIndex(detail ? 1 : 0);
    // With no detail, or the one already shown, only the page switch above happens; the lines and
    // their scroll position stay as they are.
    if (!detail || !other)
        return;
    // The same row with a pick changed keeps its place in a long list of found files.
    const int scrolled = sameRow ? m_scroll->verticalScrollBar()->value() : 0;
    build();
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// The hint is refonted in place; the detail lines are made again because build() sets their fonts
// and sizes only when it creates them.
void MissingDetailPanel::refont() {
    m_hint->setFont(uiFont(12));
    if (m_detail)
        build();
}

// build() reads its colours once, so a new palette or style needs the lines made again.
void MissingDetailPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_detail)
        QTimer::singleShot(0, this, [this] {
            if (m_detail)
                build();
        });
}

// Must only run while m_detail holds a value, as every caller checks.
void MissingDetailPanel::build() {
    const MissingSheet::Detail& detail = *m_detail;
    const QColor secondary = namedColor(NamedColor::secondary, DarkLook::isDark(this));
    const QColor text = palette().color(QPalette::WindowText);
    const QColor green = colorOf(Tone::green, this);

    // Made inside the viewport, so its parts see the window's look as they are made.
    auto* content = new QWidget(m_scroll->viewport());
    content->setObjectName(QStringLiteral("detailContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kLineGap);

    QLabel* heading = plainLabel(detail.heading, 12, QFont::DemiBold, text, content);
    heading->setObjectName(QStringLiteral("detailHeading"));
    heading->setWordWrap(true);
    heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(heading);

    // Copied, because the buttons' lambdas may outlive the detail that m_detail holds when they
    // are made.
    const QString id = detail.id;
    const int labelWidth = int(std::lround(UiFont::pixels(kLabel * UiFont::scale())));
    // Builds one row: a right-aligned label, then the path with its facts under it. Only lines
    // with actions go on to get a mark, Undo, Use This One, Quick Look and reveal.
    const auto pathLine = [&](const PathLine& line) {
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("pathLine"));
        row->setProperty("path", line.path);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kRowGap);
        QLabel* label = plainLabel(line.label, kText, std::nullopt, secondary, row);
        // A fixed label width lines up the paths of every row in one column.
        label->setFixedWidth(labelWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        layout->addWidget(label, 0, Qt::AlignTop);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new WrappedPath(line.path, row));
        if (line.facts) {
            QLabel* facts = plainLabel(*line.facts, kText, std::nullopt, secondary, row);
            facts->setObjectName(QStringLiteral("facts"));
            texts->addWidget(facts);
        }
        // The path column takes the row's spare width, so the buttons keep their own sizes.
        layout->addLayout(texts, 1);
        if (!line.actions)
            return row;

        layout->addSpacing(4);
        const QString path = line.path;
        // The mark's wording depends on whether the user chose this file or it is the one a repair
        // will use.
        if (line.mark != PathLine::Mark::none) {
            const QString said = line.mark == PathLine::Mark::chosenByYou ? QStringLiteral("Chosen by you")
                                                                          : QStringLiteral("Will be used");
            layout->addWidget(symbol(QStringLiteral("checkmark.circle.fill"), green, row), 0, Qt::AlignTop);
            QLabel* mark = plainLabel(said, kText, std::nullopt, green, row);
            mark->setObjectName(QStringLiteral("mark"));
            layout->addWidget(mark, 0, Qt::AlignTop);
        }
        if (line.undo) {
            QPushButton* undo = smallButton(QStringLiteral("Undo"), QStringLiteral("undo"), row);
            // Undo sends no path, which withdraws the pick for this row.
            connect(undo, &QPushButton::clicked, this, [this, id] {
                if (m_actions.pick)
                    m_actions.pick(id, std::nullopt);
            });
            layout->addWidget(undo, 0, Qt::AlignTop);
        }
        if (line.useThisOne) {
            QPushButton* use = smallButton(QStringLiteral("Use This One"), QStringLiteral("useThisOne"), row);
            use->setToolTip(line.useTip);
            // The path is captured by value, as the line it came from goes with this build.
            connect(use, &QPushButton::clicked, this, [this, id, path] {
                if (m_actions.pick)
                    m_actions.pick(id, path);
            });
            layout->addWidget(use, 0, Qt::AlignTop);
        }
        QPushButton* look = smallButton(QStringLiteral("Quick Look"), QStringLiteral("quickLook"), row);
        look->setToolTip(kQuickLookTip);
        connect(look, &QPushButton::clicked, this, [this, path] {
            if (m_actions.quickLook)
                m_actions.quickLook(path);
        });
        layout->addWidget(look, 0, Qt::AlignTop);
        QPushButton* reveal =
            smallButton(QStringLiteral("Show in Finder"), QStringLiteral("showInFinder"), row);
        connect(reveal, &QPushButton::clicked, this, [this, path] {
            if (m_actions.reveal)
                m_actions.reveal(path);
        });
        layout->addWidget(reveal, 0, Qt::AlignTop);
        return row;
    };

    // The old location comes first, and it never has actions.
    column->addWidget(pathLine(detail.wasAt));
    if (detail.match) {
        auto* row = new QHBoxLayout;
        row->setSpacing(kRowGap);
        const QColor color = colorOf(detail.match->tone, this);
        row->addWidget(symbol(detail.match->symbol, color, content), 0, Qt::AlignTop);
        QLabel* said = plainLabel(detail.match->text, kText, std::nullopt, color, content);
        said->setObjectName(QStringLiteral("matchLine"));
        said->setWordWrap(true);
        row->addWidget(said, 1);
        column->addLayout(row);
    }
    // One line per found file, in the order the detail lists them.
    for (const PathLine& line : detail.found)
        column->addWidget(pathLine(line));
    for (const QString& lead : detail.leads) {
        QLabel* said = plainLabel(lead, kText, std::nullopt, secondary, content);
        said->setObjectName(QStringLiteral("lead"));
        said->setWordWrap(true);
        column->addWidget(said);
    }
    if (detail.notFound) {
        QLabel* said = plainLabel(QString::fromUtf8(MissingSheet::kNotFoundInPlaces), kText, std::nullopt,
                                  colorOf(Tone::orange, this), content);
        said->setObjectName(QStringLiteral("notFound"));
        column->addWidget(said);
    }
    // Keeps the lines at the top when they are shorter than the scroll area.
    column->addStretch(1);
    // What was shown goes once the event loop is back: a press on one of its buttons may be what
    // asked for the new lines.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    // Since widgetResizable is on, the content follows the viewport's width and the path widgets
    // rewrap to it.
    m_scroll->setWidget(content);
    // A scroll area fills what it holds; the panel's own fill shows through instead.
    content->setAutoFillBackground(false);
}

} // namespace pellimor
