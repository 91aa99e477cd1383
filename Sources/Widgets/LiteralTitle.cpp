/*
 * Escapes ampersands in titles and inserts one mnemonic mark before a chosen letter.
 */
#include "Widgets/LiteralTitle.h"

namespace pellimor {

QString literalTitle(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return doubled;
}

QString mnemonicTitle(const QString& text, QChar letter) {
    // For "Open & Save" and 's', the case-sensitive search finds nothing, the other finds "S" at
    // 7, and the result is "Open && " + "&" + "Save".
    qsizetype at = letter.isNull() ? -1 : text.indexOf(letter, 0, Qt::CaseSensitive);
    if (at < 0 && !letter.isNull())
        at = text.indexOf(letter, 0, Qt::CaseInsensitive);
    // An '&' letter gets no mark, since "&&" would only show an ampersand.
    if (at < 0 || letter == QLatin1Char('&'))
        return literalTitle(text);
    return literalTitle(text.left(at)) + QLatin1Char('&') + literalTitle(text.mid(at));
}

} // namespace pellimor
