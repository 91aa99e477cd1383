/*
 * Reads and writes a table's column customisation JSON. identifier and element convert between the
 * nested base/explicit/_0 form and a plain id. order and hidden read the stored order and the
 * visibility pairs, and lastVisible combines the two. arranged writes a new order and visibility
 * into a copy of the previous object. It compares against hidden() of that previous object, so it
 * adds state pairs only for columns whose visibility actually changes.
 */
#include "App/ColumnLayout.h"

#include <QJsonArray>

namespace pellimor::ColumnLayout {

namespace {

const QString kColumnOrder = QStringLiteral("columnOrder");
const QString kPerColumnState = QStringLiteral("perColumnState");
const QString kVisibility = QStringLiteral("visibility");
const QString kHidden = QStringLiteral("hidden");
const QString kVisible = QStringLiteral("visible");

// What a state object says of its column's visibility: hidden, visible, or nothing (the
// table's default, or no visibility at all).
std::optional<bool> statedHidden(const QJsonValue& state) {
    // A state that is not an object states nothing, and neither does a state without a visibility
    // object.
    if (!state.isObject())
        return std::nullopt;
    const QJsonValue visibility = state.toObject().value(kVisibility);
    if (!visibility.isObject())
        return std::nullopt;
    const QJsonObject keys = visibility.toObject();
    // "hidden" is checked first, so a visibility holding both keys reads as hidden.
    if (keys.contains(kHidden))
        return true;
    if (keys.contains(kVisible))
        return false;
    // A nullopt makes hidden() keep whatever earlier pairs decided for the column.
    return std::nullopt;
}

// The chosen key holds an empty object, matching the stored form shown in the header.
QJsonObject visibility(bool hide) {
    return QJsonObject{{hide ? kHidden : kVisible, QJsonObject()}};
}

} // namespace

std::optional<QString> identifier(const QJsonValue& element) {
    // toObject on a non-object gives an empty object, and a missing key gives an undefined value,
    // so a break at any level ends in a value that fails isString.
    const QJsonValue name = element.toObject()
                                .value(QStringLiteral("base"))
                                .toObject()
                                .value(QStringLiteral("explicit"))
                                .toObject()
                                .value(QStringLiteral("_0"));
    if (!name.isString())
        return std::nullopt;
    return name.toString();
}

QJsonObject element(const QString& identifier) {
    return QJsonObject{
        {QStringLiteral("base"),
         QJsonObject{{QStringLiteral("explicit"), QJsonObject{{QStringLiteral("_0"), identifier}}}}}};
}

QStringList order(const QJsonObject& customization, const QStringList& declared) {
    QStringList stored;
    const QJsonValue columns = customization.value(kColumnOrder);
    if (columns.isArray()) {
        const QJsonArray array = columns.toArray();
        for (const QJsonValue& column : array) {
            if (const std::optional<QString> id = identifier(column))
                stored.append(*id);
        }
    }
    // Returns declared when columnOrder is missing, is not an array, or has no readable element.
    if (stored.isEmpty())
        return declared;
    // Example: stored b, a with declared a, b, c gives b, a, c.
    for (const QString& id : declared) {
        if (!stored.contains(id))
            stored.append(id);
    }
    return stored;
}

QSet<QString> hidden(const QJsonObject& customization, const QSet<QString>& hiddenByDefault) {
    QSet<QString> result = hiddenByDefault;
    const QJsonValue states = customization.value(kPerColumnState);
    if (!states.isArray())
        return result;
    const QJsonArray pairs = states.toArray();
    // An unpaired last element names a column without a state: nothing to apply.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        // An unreadable column element skips only its own pair; the index still steps by two, so
        // later pairs stay aligned.
        const std::optional<QString> id = identifier(pairs.at(i));
        if (!id)
            continue;
        if (const std::optional<bool> hide = statedHidden(pairs.at(i + 1))) {
            if (*hide)
                result.insert(*id);
            else
                result.remove(*id);
        }
    }
    return result;
}

QString lastVisible(const QJsonObject& customization, const QStringList& declared,
                    const QSet<QString>& hiddenByDefault) {
    const QStringList columns = order(customization, declared);
    const QSet<QString> hiddenColumns = hidden(customization, hiddenByDefault);
    for (auto it = columns.crbegin(); it != columns.crend(); ++it) {
        if (!hiddenColumns.contains(*it))
            return *it;
    }
    // When every column is hidden, the last declared id is returned, even if the stored order puts
    // another column last.
    return declared.isEmpty() ? QString() : declared.last();
}

QJsonObject arranged(const QJsonObject& previous, const QStringList& order, const QSet<QString>& hiddenNow,
                     const QSet<QString>& hiddenByDefault) {
    // The result starts as a copy, so members this code does not write survive.
    QJsonObject result = previous;

    QJsonArray columns;
    // columnOrder is replaced wholesale by `order`; ids the previous order held but `order` lacks
    // no longer appear in it.
    for (const QString& id : order)
        columns.append(element(id));
    result.insert(kColumnOrder, columns);

    // hiddenBefore is computed from the untouched previous object, so edits made to pairs in this
    // loop do not affect which columns count as changed.
    const QSet<QString> hiddenBefore = hidden(previous, hiddenByDefault);
    const QJsonValue states = previous.value(kPerColumnState);
    QJsonArray pairs = states.isArray() ? states.toArray() : QJsonArray();
    for (const QString& id : order) {
        const bool hide = hiddenNow.contains(id);
        // A column whose visibility is unchanged gets no new pair. Example: a column hidden by
        // default that is still hidden adds nothing.
        if (hide == hiddenBefore.contains(id))
            continue;
        // The last pair of a column decides, so that is the one to change; its other state
        // members stay.
        qsizetype last = -1;
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            // An unreadable element yields nullopt, which never equals an id.
            if (identifier(pairs.at(i)) == id)
                last = i + 1;
        }
        if (last >= 0) {
            QJsonObject state = pairs.at(last).toObject();
            state.insert(kVisibility, visibility(hide));
            // Only the visibility member is replaced; the state's other members stay.
            pairs.replace(last, state);
        } else {
            // A pair appended after an unpaired last element would be read out of step.
            if (pairs.size() % 2 != 0)
                pairs.removeLast();
            // The new pair goes at the end, so as the last pair of its column it decides that
            // column's visibility.
            pairs.append(element(id));
            pairs.append(QJsonObject{{kVisibility, visibility(hide)}});
        }
    }
    // The pairs are written back even when no column changed.
    result.insert(kPerColumnState, pairs);
    return result;
}

} // namespace pellimor::ColumnLayout
