#include "Shell/Views/ToolPages.h"

#include "Compare/Views/CompareView.h"
#include "Plugins/Views/LibraryPlugins.h"
#include "Plugins/Views/PluginsView.h"

#include <QHideEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace pellimor::ToolPages {

namespace {

// A tab's page holding a view made afresh each time the tab is shown again, so its check boxes,
// selection and sort start anew, as they do for a screen that is opened.
template <typename View> class FreshPage final : public QWidget {
public:
    FreshPage(Catalog& catalog, const QString& name, QWidget* parent) : QWidget(parent), m_catalog(catalog) {
        setObjectName(name);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    template <typename... Inputs> void present(const Inputs&... inputs) {
        if (m_view && m_hidden) {
            delete m_view;
            m_view = nullptr;
        }
        m_hidden = false;
        if (!m_view) {
            m_view = new View(m_catalog, this);
            layout()->addWidget(m_view);
        }
        m_view->present(inputs...);
    }

protected:
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // Another tab took its place (a minimised window hides its pages too, by the system).
        if (!event->spontaneous())
            m_hidden = true;
    }

private:
    Catalog& m_catalog;
    QPointer<View> m_view;
    bool m_hidden = false;
};

} // namespace

ComparePage comparePage(Catalog& catalog, QWidget* parent) {
    auto* page = new FreshPage<CompareView>(catalog, QStringLiteral("comparePage"), parent);
    const QPointer<FreshPage<CompareView>> shown(page);
    return {page, [shown](const QList<LibraryInfo>& comparable, const QString& search) {
                if (shown)
                    shown->present(comparable, search);
            }};
}

PluginsPage pluginsPage(Catalog& catalog, QWidget* parent) {
    auto* page = new FreshPage<PluginsView>(catalog, QStringLiteral("pluginsPage"), parent);
    const QPointer<FreshPage<PluginsView>> shown(page);
    return {page, [shown](const QList<LibraryInfo>& visible, const SearchQuery& query) {
                if (shown)
                    shown->present(visible, query);
            }};
}

QWidget* libraryPlugins(Catalog& catalog, const LibraryInfo& library, QWidget* parent) {
    return new LibraryPlugins(catalog, library, parent);
}

} // namespace pellimor::ToolPages
