#pragma once

#include "App/Mode.h"
#include "Catalogue/Records/LibraryInfo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QModelIndex;
class QPoint;
class QTableView;
class QWidget;

namespace pellimor {

class Catalog;
class ColumnAutoFit;
class MainTableDelegate;
class RowTableModel;
class TextMeasurer;
struct WindowState;

// The main window's Libraries, Events, Projects and Media Files tables: the views, made once,
// and their drawing from the window's state. Every column is always shown, in its order, and
// fitted to its content after every drawing. A click on a header sorts by its column (the
// window's sort orders change), a right click opens the row menu of the row's library, a
// double click opens that library in Final Cut Pro.
//
// The pages write only what belongs to the tables of the window's state (their sort orders);
// a selection the user makes is announced (selectionEdited), never one the drawing makes.
//
// Main thread only; the catalogue and the state must outlive it.
class MainTablePages final : public QObject {
    Q_OBJECT
public:
    // The tables are children of `parent`.
    MainTablePages(Catalog& catalog, WindowState& state, QWidget* parent);
    ~MainTablePages() override;

    // The four modes with a table, in tab order.
    static const QList<Mode>& modes();

    QTableView* view(Mode mode) const;     // null for a mode without a table
    RowTableModel* model(Mode mode) const; // likewise
    // The content widths the table of `mode` was last fitted to, by column title.
    const QHash<QString, double>& widths(Mode mode) const;

    // Draws the table of `mode` from the visible libraries and the window's state: its rows,
    // sort indicator, widths and selection.
    void refresh(Mode mode, const QList<LibraryInfo>& visible);

Q_SIGNALS:
    // The user selected a row (its identifier), or cleared the selection.
    void selectionEdited(const std::optional<QString>& id);
    // A header was clicked: the sort order may have changed; the window draws again.
    void sortChanged();
    // The row menu's "Free Up Space…".
    void cleanupRequested(const LibraryInfo& library);

private:
    struct Page {
        QTableView* view = nullptr;
        RowTableModel* model = nullptr;
        MainTableDelegate* delegate = nullptr;
        ColumnAutoFit* fitter = nullptr;
    };

    Page build(Mode mode, QWidget* parent);
    void select(const Page& page);
    void sortBy(Mode mode, int column);
    void menu(Mode mode, const QPoint& at);
    void opened(Mode mode, const QModelIndex& index);

    Catalog& m_catalog;
    WindowState& m_state;
    QWidget* m_parent; // the tables' parent, over which their menus open
    QHash<Mode, Page> m_pages;
    std::unique_ptr<TextMeasurer> m_measurer; // the tables' width estimates
    QHash<Mode, QHash<QString, double>> m_widths;
    bool m_drawing = false; // the pages are writing their own views: their signals are not the user's
};

} // namespace pellimor
