/*
 * The delegate adjusts each cell's style before Qt draws it. It sets the elide mode from the
 * column and recolours the text by the tone the model returns under kToneRole. rowHeight is one
 * line of the 13-point UI font plus 6 pixels, raised to the appearance's minimum list row height
 * for the density AppSettings reports.
 */
#include "MissingFiles/Views/MissingTableDelegate.h"

#include "App/AppSettings.h"
#include "App/Appearance.h"
#include "MissingFiles/MissingSheet.h"
#include "MissingFiles/Views/MissingTableModel.h"
#include "Widgets/DarkLook.h"
#include "Widgets/ToneColor.h"
#include "Widgets/UiFont.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace pellimor {

namespace {

using MissingSheet::Column;

} // namespace

int MissingTableDelegate::rowHeight() {
    // Example: a font line height of 15.2 rounds up to 16, giving 22 unless the minimum row height
    // is larger.
    const int text = int(std::ceil(QFontMetricsF(UiFont::font(13)).height()));
    return std::max(Appearance::listRowMinimumHeight(AppSettings::comfortable()), text + 6);
}

Qt::TextElideMode MissingTableDelegate::elideMode(int column) {
    // Both ends of a name or a path say something: the start where it is, the end what it is.
    const auto shown = Column(column);
    return shown == Column::file || shown == Column::wasAt || shown == Column::found ? Qt::ElideMiddle
                                                                                     : Qt::ElideRight;
}

void MissingTableDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Replaces whatever elide mode the view set with the per-column choice.
    option->textElideMode = elideMode(index.column());
    const auto tone = Tone(index.data(MissingTableModel::kToneRole).toInt());
    // toneColor receives the whole option and whether the palette is dark, so the colour can
    // depend on both.
    option->palette.setColor(QPalette::Text, toneColor(tone, DarkLook::isDark(option->palette), *option));
}

} // namespace pellimor
