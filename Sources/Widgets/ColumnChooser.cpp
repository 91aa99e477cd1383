/*
 * Lets the user show, hide and reorder a table header's columns and keeps that arrangement through
 * ColumnPrefs. The constructor loads the stored customisation into m_saved and applies it to the
 * header. It then installs a context menu that fillMenu rebuilds on each request. Menu actions go
 * through toggle, and both toggles and user moves end in save. save captures the header from
 * m_saved, stores the result and emits arrangementChanged.
 */
#include "Widgets/ColumnChooser.h"

#include "Widgets/ColumnPrefs.h"
#include "Widgets/LiteralTitle.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>

namespace pellimor {

ColumnChooser::ColumnChooser(QHeaderView* header, QString tableName, QStringList declared,
                             QSet<QString> hiddenByDefault)
    : QObject(header), m_header(header), m_tableName(std::move(tableName)), m_declared(std::move(declared)),
      m_hiddenByDefault(std::move(hiddenByDefault)) {
    setObjectName(QStringLiteral("columnChooser"));
    if (!m_header)
        return;
    m_saved = ColumnPrefs::load(m_tableName);
    // Set during apply so the sectionMoved signals raised by its moveSection calls are not saved
    // back as if the user had moved a column.
    m_applying = true;
    ColumnPrefs::apply(*m_header, m_saved, m_declared, m_hiddenByDefault);
    m_applying = false;
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(m_header);
        fillMenu(&menu);
        menu.exec(m_header->mapToGlobal(at));
    });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        if (!m_applying)
            save();
    });
}

void ColumnChooser::fillMenu(QMenu* menu) {
    if (!m_header || !menu)
        return;
    // Only sections that have a declared identifier are listed; header sections past the declared
    // list, or identifiers past the header's count, are left out.
    const int columns = std::min<int>(m_header->count(), int(m_declared.size()));
    const bool lastShown = shownCount() <= 1;
    for (int logical = 0; logical < columns; ++logical) {
        const QString title =
            m_header->model() ? m_header->model()->headerData(logical, Qt::Horizontal).toString() : QString();
        // Uses the model's title when there is one, else the declared identifier: an empty title
        // for logical 2 shows declared[2].
        QAction* action = menu->addAction(literalTitle(title.isEmpty() ? m_declared.at(logical) : title));
        action->setObjectName(m_declared.at(logical));
        action->setCheckable(true);
        const bool shown = !m_header->isSectionHidden(logical);
        action->setChecked(shown);
        // The last shown column stays: a table without columns could not bring them back.
        action->setEnabled(!(shown && lastShown));
        // Captures the logical index, so the action toggles the same section wherever the user has
        // dragged it.
        connect(action, &QAction::triggered, this, [this, logical] { toggle(logical); });
    }
}

void ColumnChooser::toggle(int logical) {
    if (!m_header || logical < 0 || logical >= m_header->count())
        return;
    const bool hide = !m_header->isSectionHidden(logical);
    // Refuses to hide the last shown column, matching the disabled menu item.
    if (hide && shownCount() <= 1)
        return;
    m_header->setSectionHidden(logical, hide);
    save();
}

void ColumnChooser::save() {
    if (!m_header)
        return;
    // Builds on m_saved, so whatever capture keeps from the previous customisation survives each
    // save.
    m_saved = ColumnPrefs::capture(*m_header, m_declared, m_hiddenByDefault, m_saved);
    ColumnPrefs::save(m_saved, m_tableName);
    Q_EMIT arrangementChanged();
}

int ColumnChooser::shownCount() const {
    // Counts only sections with a declared identifier, the same range the menu lists.
    const int columns = std::min<int>(m_header->count(), int(m_declared.size()));
    int shown = 0;
    for (int logical = 0; logical < columns; ++logical) {
        if (!m_header->isSectionHidden(logical))
            ++shown;
    }
    return shown;
}

} // namespace pellimor
