/*
 * Shows one CompareDetail in a scroll area by building a fresh content widget every time. The
 * content is a header with the symbol and name, the verdict, an optional media block, then either
 * the differing projects or a note. setDetail builds at once unless the same detail is already
 * built. Look changes (palette, style, "Larger Text") go through rebuildLater, which merges them
 * into one build on the next event-loop turn. build swaps the content in with setWidget and keeps
 * the vertical scroll position. shownTexts reads the built labels back.
 */
#include "Compare/Views/CompareDetailPanel.h"

#include "Widgets/DarkLook.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/Icons.h"
#include "Widgets/NamedColor.h"
#include "Widgets/PlainLabel.h"
#include "Widgets/ToneColor.h"
#include "Widgets/UiFont.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace pellimor {

namespace {

constexpr int kPadding = 12;
constexpr int kSpacing = 8;
constexpr int kHeaderGap = 6;
constexpr int kMediaIndent = 18;
// The height sizeHint offers, whatever the content's own wish.
constexpr int kIdealHeight = 260;
// The most lines the group's name, and a project's differing parts, take before they are shortened
// at the end.
constexpr int kNameLines = 3;
constexpr int kPartsLines = 4;

// A symbol as tall as text of `points`.
QLabel* symbol(const QString& name, qreal points, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The side is the text's pixel height at the current scale, plus a fifth. For example, a size
    // worth 16 pixels at scale 1 gives round(19.2) = 19.
    const int side = int(std::round(UiFont::pixels(points) * UiFont::scale() * 1.2));
    label->setPixmap(
        Icons::tinted(name, QSize(side, side), color, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(side, side);
    // The symbol's name doubles as the object name, so findChild can reach the label by it.
    label->setObjectName(name);
    return label;
}

} // namespace

CompareDetailPanel::CompareDetailPanel(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("compareDetail"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the vertical bar always present, the content's width does not jump when a rebuild makes
    // it overflow or fit.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setBackgroundRole(QPalette::Window);
    viewport()->setBackgroundRole(QPalette::Window);
    setMinimumHeight(140);
    // A change of text size rebuilds, because the fonts and symbol pixmaps are fixed at build
    // time.
    UiFont::watchComfortableText(this, [this] { rebuildLater(); });
}

QSize CompareDetailPanel::sizeHint() const {
    return {QScrollArea::sizeHint().width(), kIdealHeight};
}

void CompareDetailPanel::setDetail(const CompareDetail& detail) {
    // Before the first build, even a detail equal to the default one is built, since m_built is
    // still false.
    if (m_built && detail == m_detail)
        return;
    m_detail = detail;
    build();
}

void CompareDetailPanel::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // Colours are baked into pixmaps and label colours when built, so a new look needs a rebuild.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        rebuildLater();
}

void CompareDetailPanel::rebuildLater() {
    // A queued rebuild absorbs further requests, so a burst of change events costs one build.
    // Before the first build there is nothing to redo, because setDetail will build then.
    if (m_rebuildPending || !m_built)
        return;
    m_rebuildPending = true;
    // The timer's context is the panel, so the rebuild is dropped if the panel is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        build();
    });
}

void CompareDetailPanel::build() {
    m_built = true;
    const bool dark = DarkLook::isDark(this);
    const QColor secondary = namedColor(NamedColor::secondary, dark);
    // Made inside the viewport, so its parts see the window's look as they are made.
    auto* content = new QWidget(viewport());
    content->setObjectName(QStringLiteral("compareDetailContent"));
    // As wide as the panel, whatever its texts would like: each wraps or shortens within it.
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(kHeaderGap);
    header->addWidget(symbol(m_detail.symbol, 13, toneColor(m_detail.symbolTone, dark), content));
    // A long name wraps, anywhere if it must, rather than running past the panel.
    auto* name = new ElidedLabel(m_detail.name, kNameLines, Qt::ElideRight, content);
    name->setObjectName(QStringLiteral("compareDetailName"));
    name->setFont(uiFont(13, QFont::DemiBold));
    header->addWidget(name, 1);
    column->addLayout(header);

    // The verdict can be selected with the mouse, so its text can be copied.
    QLabel* verdict = plainLabel(m_detail.verdict, 12, std::nullopt, secondary, content);
    verdict->setObjectName(QStringLiteral("compareVerdict"));
    verdict->setWordWrap(true);
    verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(verdict);

    if (m_detail.media.shown) {
        const CompareDetail::Media& media = m_detail.media;
        auto* block = new QVBoxLayout;
        block->setSpacing(2);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(4);
        const QColor color = toneColor(media.tone, dark);
        heading->addWidget(symbol(media.symbol, 10, color, content));
        // The heading and its symbol share the media tone; bold only when the detail asks for it.
        QLabel* line = plainLabel(media.heading, 10, media.bold ? std::optional(QFont::Bold) : std::nullopt,
                                  color, content);
        line->setObjectName(QStringLiteral("compareMedia"));
        line->setWordWrap(true);
        heading->addWidget(line, 1);
        block->addLayout(heading);
        for (const QString& copy : media.lines) {
            QLabel* shown = plainLabel(copy, 10, std::nullopt, secondary, content);
            shown->setWordWrap(true);
            // Each copy's line is indented to sit under the heading text rather than under its
            // symbol.
            shown->setContentsMargins(kMediaIndent, 0, 0, 0);
            block->addWidget(shown);
        }
        column->addLayout(block);
    }

    // A note shows only when no project list does, and only when it has text.
    if (m_detail.listsProjects) {
        auto* divider = new QFrame(content);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        setTextColor(divider, namedColor(NamedColor::quaternary, dark));
        column->addWidget(divider);
        column->addWidget(plainLabel(QStringLiteral("Projects that differ"), 11, QFont::Bold,
                                     palette().color(QPalette::WindowText), content));
        for (const CompareDetail::DiffRow& diff : m_detail.rows) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(symbol(QStringLiteral("film"), 10, secondary, content), 0, Qt::AlignVCenter);
            // A project key keeps to one line and gives up its end first.
            auto* key = new ElidedLabel(diff.key, 1, Qt::ElideRight, content);
            key->setFont(uiFont(12));
            row->addWidget(key, 1, Qt::AlignVCenter);
            // What differs stays whole: on lines of its own beside the key when the panel is
            // narrow for it.
            auto* parts = new ElidedLabel(diff.parts, kPartsLines, Qt::ElideRight, content);
            parts->setObjectName(QStringLiteral("compareDiffParts"));
            parts->setFont(uiFont(10));
            setTextColor(parts, toneColor(diff.tone, dark));
            parts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // With stretch 0 the parts keep their width, and the key takes what is left of the
            // row.
            row->addWidget(parts, 0, Qt::AlignVCenter);
            column->addLayout(row);
        }
    } else if (!m_detail.note.isEmpty()) {
        QLabel* note = plainLabel(m_detail.note, 10, std::nullopt, secondary, content);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    // The stretch keeps short content at the top of the panel.
    column->addStretch(1);

    const int scrolled = verticalScrollBar()->value();
    // The scroll position is read before this and restored after it. The new range clamps the
    // value, so a shorter content scrolls to its end.
    setWidget(content); // deletes the content shown before
    verticalScrollBar()->setValue(scrolled);
}

QStringList CompareDetailPanel::shownTexts() const {
    QStringList texts;
    if (!widget())
        return texts;
    for (const QLabel* label : widget()->findChildren<QLabel*>()) {
        // An ElidedLabel gives its full text even when shortened. Other labels count only with
        // text, which skips the symbols that hold just a pixmap.
        if (const auto* elided = qobject_cast<const ElidedLabel*>(label))
            texts.append(elided->fullText());
        else if (!label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

} // namespace pellimor
