/*
 * Installs, once per process, an accessibility factory that gives widgets carrying a role property
 * a page-tab-list or page-tab interface. announceAsPageTabs() sets that property and discards any
 * interface Qt already made with another role, so the next query for the widget goes through the
 * factory. The page-tab interface reports a checked button as selected rather than checked, names
 * it by its text without the mnemonic mark, and offers a press action that clicks the button while
 * it is enabled.
 */
#include "Widgets/PageTabs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace pellimor {

namespace {

// The widgets' property that holds the role they are to take: what the factory recognises
// them by.
constexpr const char* kRoleProperty = "pellimorPageTabRole";

class PageTab final : public QAccessibleWidget {
public:
    explicit PageTab(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::PageTab) {}

    QString text(QAccessible::Text t) const override {
        // An accessible name set on the button wins; only without one is the name taken from the
        // text.
        if (t == QAccessible::Name && button()->accessibleName().isEmpty()) {
            QString name = button()->text();
            // The text's mnemonic mark is no part of the name.
            name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            name.remove(QLatin1Char('&'));
            name.replace(QLatin1Char('\x01'), QLatin1Char('&'));
            return name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Checkable and checked are cleared so the tab is not announced as a toggle; selection
        // carries which page is shown.
        state.checkable = false;
        state.checked = false;
        state.selectable = true;
        state.selected = button()->isChecked();
        state.disabled = !button()->isEnabled();
        return state;
    }

    QStringList actionNames() const override {
        // Press is listed first, and only while the button is enabled.
        return button()->isEnabled() ? QStringList{pressAction()} + QAccessibleWidget::actionNames()
                                     : QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        // Press on a disabled button is consumed here and does nothing, rather than going to the
        // base class.
        if (name == pressAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* pageTabFactory(const QString& key, QObject* object) {
    // The decision rests only on the property, never on the class name Qt passes as the key.
    Q_UNUSED(key);
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    // Unmarked widgets get null, leaving them to Qt's other factories and built-in interfaces.
    if (!role.isValid())
        return nullptr;
    if (role.toInt() == QAccessible::PageTabList)
        return new QAccessibleWidget(widget, QAccessible::PageTabList);
    // A widget marked as a tab that is not a button gets null.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return new PageTab(button);
    return nullptr;
}

// Marks `widget` for the factory. An interface made for it before (Qt's own) gives way, so
// the next question is answered by the factory's.
void mark(QWidget& widget, QAccessible::Role role) {
    // The role is stored as an int, which the factory reads back with toInt().
    widget.setProperty(kRoleProperty, int(role));
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget);
    // Only an interface with a different role is discarded, so marking a widget twice keeps the
    // factory's interface.
    if (made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void announceAsPageTabs(QWidget& list, const QList<QAbstractButton*>& tabs) {
    // A function-local static runs the installation only on the first call; later tab lists skip
    // it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&pageTabFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    mark(list, QAccessible::PageTabList);
    for (QAbstractButton* tab : tabs)
        mark(*tab, QAccessible::PageTab);
}

} // namespace pellimor
