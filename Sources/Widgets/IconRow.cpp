/*
 * Builds a row of a tinted icon beside a word-wrapped plain-text label, and finds that label again
 * by its object name so a caller can change the text later.
 */
#include "Widgets/IconRow.h"

#include "Widgets/Icons.h"
#include "Widgets/NamedColor.h"

#include <QHBoxLayout>
#include <QLabel>

namespace pellimor {

namespace {

const QString kTextName = QStringLiteral("iconRowText");

} // namespace

QWidget* iconRow(const QString& symbol, const QColor& color, const QString& text, const QFont& font, int side,
                 QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    // The pixmap is made at the parent's device pixel ratio so it stays sharp on dense screens;
    // `parent` is dereferenced here, so it must not be null.
    icon->setPixmap(Icons::tinted(symbol, QSize(side, side), color, parent->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    // Beside the first line, however many the text takes.
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text, row);
    // This name is how iconRowText() finds the label later.
    label->setObjectName(kTextName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    setTextColor(label, color);
    label->setAccessibleName(text);
    layout->addWidget(label, 1);
    return row;
}

QLabel* iconRowText(QWidget* row) {
    // Only the row's direct children are searched, so a label with the same name further down is
    // never returned; a widget not made by iconRow() gives null.
    return row->findChild<QLabel*>(kTextName, Qt::FindDirectChildrenOnly);
}

} // namespace pellimor
