#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace pellimor {

// What every cell or header of a view that answers for its own items shares to assistive
// technology: it belongs to the view's window, has the view as its parent and no children,
// and its texts cannot be changed from outside. `View` is the view's own class, which the
// interfaces made on it reach through `m_view`.
template <typename View> class AccessibleLeaf : public QAccessibleInterface {
public:
    explicit AccessibleLeaf(View* view) : m_view(view) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface* child(int index) const override {
        Q_UNUSED(index);
        return nullptr;
    }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        Q_UNUSED(child);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        Q_UNUSED(x);
        Q_UNUSED(y);
        return nullptr;
    }
    void setText(QAccessible::Text t, const QString& text) override {
        Q_UNUSED(t);
        Q_UNUSED(text);
    }

protected:
    QPointer<View> m_view;
};

namespace AccessibleItems {

// The window-wide rectangle of a rectangle of `widget`.
inline QRect global(const QWidget& widget, const QRect& rect) {
    return rect.isEmpty() ? QRect() : QRect(widget.mapToGlobal(rect.topLeft()), rect.size());
}

// An item's name (its accessible text, else what it shows) or description, as its model gives
// them; nothing else.
inline QString text(const QModelIndex& index, QAccessible::Text t) {
    if (t == QAccessible::Name) {
        const QString text = index.data(Qt::AccessibleTextRole).toString();
        return text.isEmpty() ? index.data(Qt::DisplayRole).toString() : text;
    }
    if (t == QAccessible::Description)
        return index.data(Qt::AccessibleDescriptionRole).toString();
    return {};
}

// The actions that open and close a row that discloses others (a tree's row, a section's
// header): "Expand" and "Collapse", which are also the names a screen reader says.
inline const QString& expandAction() {
    static const QString name = QStringLiteral("Expand");
    return name;
}
inline const QString& collapseAction() {
    static const QString name = QStringLiteral("Collapse");
    return name;
}

} // namespace AccessibleItems

} // namespace pellimor
