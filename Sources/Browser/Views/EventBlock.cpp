/*
 * Builds one event's card from a vertical column. The column holds a header with an optional
 * poster beside the event's name, summary and missing-files line, then an optional keywords row
 * with a tag icon, then one ProjectLine per project or a note when there are none. The text
 * colours are chosen once, at construction, from the dark or light look. paintEvent reads the look
 * again on every paint to fill the rounded background.
 */
#include "Browser/Views/EventBlock.h"

#include "Browser/EventBlockText.h"
#include "Browser/Views/PosterImage.h"
#include "Browser/Views/PosterView.h"
#include "Browser/Views/ProjectLine.h"
#include "Widgets/DarkLook.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/Icons.h"
#include "Widgets/NamedColor.h"
#include "Widgets/UiFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pellimor {

namespace {

// Logical size. The picture is loaded at this size times the device pixel ratio, so at a ratio of
// 2 it is 128 by 72 pixels.
const QSize kPoster(64, 36);
constexpr qreal kPosterRadius = 4;
constexpr qreal kBlockRadius = 8;
constexpr qreal kBlockOpacity = 0.4;
constexpr int kNoProjectsIndent = 8;

// `lines` caps the label's lines before it elides at the right. An invalid `color`, such as a
// default QColor, keeps the label's own text colour, as the event name does.
ElidedLabel* text(const QString& words, qreal points, std::optional<QFont::Weight> weight, int lines,
                  const QColor& color, QWidget* parent) {
    auto* label = new ElidedLabel(words, lines, Qt::ElideRight, parent);
    label->setFont(uiFont(points, weight));
    if (color.isValid())
        setTextColor(label, color);
    return label;
}

} // namespace

EventBlock::EventBlock(const EventInfo& event, const QString& posterDir,
                       const std::optional<ProjectFocus>& focus, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("eventBlock"));
    setAccessibleName(event.name);
    const bool dark = DarkLook::isDark(parent ? parent : this);
    const QColor secondary = namedColor(NamedColor::secondary, dark);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    // The poster is shown only when the event names one, its file is found, and the image loads.
    // Any failure leaves the header without a poster and m_showsPoster false.
    if (event.poster) {
        if (const std::optional<QString> file = PosterImage::path(posterDir, *event.poster)) {
            // The ratio is taken from the parent when there is one.
            const qreal ratio = parent ? parent->devicePixelRatioF() : devicePixelRatioF();
            QImage picture = PosterImage::load(*file, kPoster * ratio);
            if (!picture.isNull()) {
                auto* poster = new PosterView(kPoster, kPosterRadius, this);
                poster->setPicture(picture);
                header->addWidget(poster, 0, Qt::AlignTop);
                m_showsPoster = true;
            }
        }
    }
    auto* facts = new QVBoxLayout;
    facts->setSpacing(1);
    ElidedLabel* name = text(event.name, 11, QFont::Bold, 3, QColor(), this);
    name->setObjectName(QStringLiteral("eventName"));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts->addWidget(name);
    ElidedLabel* summary = text(EventBlockText::summary(event), 10, std::nullopt, 3, secondary, this);
    summary->setObjectName(QStringLiteral("eventSummary"));
    facts->addWidget(summary);
    if (const std::optional<QString> missing = EventBlockText::missingLine(event)) {
        ElidedLabel* line = text(*missing, 10, std::nullopt, 2, namedColor(NamedColor::red, dark), this);
        line->setObjectName(QStringLiteral("eventMissing"));
        facts->addWidget(line);
    }
    header->addLayout(facts, 1);
    column->addLayout(header);

    if (const std::optional<QString> keywords = EventBlockText::keywordsLine(event)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        const QFont font = uiFont(10);
        // The icon's side equals the line height of the 10-point keywords font, so the tag matches
        // the first text line it is top-aligned with.
        const int side = QFontMetrics(font).height();
        auto* tag = new QLabel(this);
        tag->setPixmap(
            Icons::tinted(QStringLiteral("tag"), QSize(side, side), secondary, devicePixelRatioF()));
        tag->setFixedSize(side, side);
        row->addWidget(tag, 0, Qt::AlignTop);
        ElidedLabel* line = text(*keywords, 10, std::nullopt, 3, secondary, this);
        line->setObjectName(QStringLiteral("eventKeywords"));
        row->addWidget(line, 1);
        column->addLayout(row);
    }

    // Each project line is marked focused, or not, by EventBlockText::isFocused from the focus,
    // the event's name and the project.
    for (const ProjectInfo& project : event.projects)
        column->addWidget(
            new ProjectLine(project, EventBlockText::isFocused(focus, event.name, project), this));
    if (event.projects.isEmpty()) {
        ElidedLabel* none =
            text(QStringLiteral("No projects in this event"), 10, std::nullopt, 1, secondary, this);
        none->setObjectName(QStringLiteral("eventNoProjects"));
        // The note is indented 8 pixels from the column's left margin.
        none->setContentsMargins(kNoProjectsIndent, 0, 0, 0);
        column->addWidget(none);
    }
}

void EventBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = namedColor(NamedColor::quaternary, DarkLook::isDark(this));
    // With kBlockOpacity at 0.4, a named colour of alpha 0.5 fills at 0.2.
    fill.setAlphaF(float(fill.alphaF() * kBlockOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), kBlockRadius, kBlockRadius);
}

} // namespace pellimor
