#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pellimor::test {

// One text field of each of `items`, in their order: what a test compares a list by.
//
//   EXPECT_EQ(textsOf(catalog.libraries(), &LibraryInfo::name), (QStringList{...}));
template <typename T> QStringList textsOf(const QList<T>& items, QString T::*field) {
    QStringList texts;
    texts.reserve(items.size());
    for (const T& item : items)
        texts.append(item.*field);
    return texts;
}

} // namespace pellimor::test
