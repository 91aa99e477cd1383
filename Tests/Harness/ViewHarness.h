#pragma once

// A tool's view or sheet tested against its own library, without the main window: a catalogue
// of its own (CatalogTestEnv) over drives under a volumes root of its own, and a window the
// view sits in or the sheet opens over. The test feeds the view what the main window would (a
// catalogue's libraries, a search, a request) and redraws it where the window would.
//
//   test::ViewHarness window(QStringLiteral("compare"));
//   window.create();
//   window.plugDrive(QStringLiteral("Studio"));
//   auto* view = new CompareView(window.catalog(), &window.main);

#include "Catalogue/Store/Catalog.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>

namespace pellimor::test {

// The visible children of `parent` of one type: the sheets open over a window.
template <typename T> QList<T*> visibleChildren(const QObject& parent) {
    QList<T*> shown;
    for (T* child : parent.findChildren<T*>())
        if (child->isVisible())
            shown.append(child);
    return shown;
}
// The one visible child of that type; none when there is none or more than one.
template <typename T> T* theOneVisible(const QObject& parent) {
    const QList<T*> shown = visibleChildren<T>(parent);
    return shown.size() == 1 ? shown.first() : nullptr;
}

// Opens a tool's sheet as the main window does: window-modal, deleted when closed, and its
// work (owned by the application) told when the sheet has closed; then the work starts.
template <typename Work> void openSheet(QDialog* sheet, Work* work) {
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<Work> held(work);
    QObject::connect(sheet, &QDialog::finished, sheet, [held] {
        if (held)
            held->close();
    });
    sheet->open();
    work->start();
}

class ViewHarness {
public:
    explicit ViewHarness(const QString& hint)
        : env(hint), volumes(TestEnv::freshDir(hint + QStringLiteral("-volumes"))),
          volumesRoot("TOVLIN_VOLUMES_ROOT", volumes) {}

    // The catalogue, made once the test's own stand-ins (installed after this object) are in
    // place, as the application makes it after its services.
    void create() { m_catalog = env.makeCatalog(); }
    // The window shown, at the size of a main window's content.
    void show() {
        main.resize(1000, 800);
        main.show();
        drain();
    }
    void start() {
        create();
        show();
    }
    Catalog& catalog() const { return *m_catalog; }

    // A drive folder under this test's volumes root, plugged in.
    QString plugDrive(const QString& name) const {
        const QString path = QDir(volumes).filePath(name);
        QDir().mkpath(path);
        m_catalog->recordMounted();
        return path;
    }
    // Runs what the last change set off (test::drain).
    static void drain() { test::drain(); }
    // Whether `object`, let go with deleteLater() (a sheet's work once it closes), goes: its
    // deferred delete runs once the call that let it go has returned to an event loop, which a
    // test's own waits never are.
    template <typename T> static bool goesLater(const QPointer<T>& object) {
        return test::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return object.isNull();
        });
    }

    CatalogTestEnv env;
    const QString volumes;
    ScopedEnvironment volumesRoot;

private:
    std::unique_ptr<Catalog> m_catalog;

public:
    // Goes before the catalogue, with the views and sheets in it.
    QWidget main;
};

// The ids of a table's shown columns (`declared` in logical order), in the order they stand.
inline QStringList shownColumns(const QHeaderView& header, const QStringList& declared) {
    QStringList ids;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (!header.isSectionHidden(logical))
            ids.append(declared.at(logical));
    }
    return ids;
}

// Whether a text-alignment role's value is to the trailing edge.
inline bool trailing(const QVariant& alignment) {
    return Qt::Alignment(alignment.toInt()) & Qt::AlignTrailing;
}

} // namespace pellimor::test
