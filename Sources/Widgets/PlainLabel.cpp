/*
 * Creates a label whose text is never read as rich text, in the program's UI font at the given
 * size and weight and in a fixed text colour.
 */
#include "Widgets/PlainLabel.h"

#include "Widgets/NamedColor.h"
#include "Widgets/UiFont.h"

#include <QLabel>

namespace pellimor {

QLabel* plainLabel(const QString& text, qreal points, std::optional<QFont::Weight> weight,
                   const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text, so a name such as "<b>Cut</b>" shows its angle brackets as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(uiFont(points, weight));
    setTextColor(label, color);
    return label;
}

} // namespace pellimor
