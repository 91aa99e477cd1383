#pragma once

// Looks at a window the way an editor does and lists what cannot be read: a label, button,
// tab or header whose text is cut off without an ellipsis, a widget that lies outside the
// window (or outside the part of its parent that shows), a table column that is cut while
// another column of the same table has room its content does not need, a figure that is cut
// (a cell of a column whose model says it holds figures, ColumnFit::figuresRole, that paints
// wider than it is, shortened or not, or such a column's title cut), and a window that is
// larger than the screen it stands on.
//
//   const QList<layout::Finding> found = layout::check(window);
//   EXPECT_TRUE(found.isEmpty()) << layout::describe(found);
//
// Texts are measured with each widget's own font and style, at the size it has now: lay the
// window out (show it, resize it, process events) before asking. Labels that shorten their
// own text when they paint it (with an ellipsis) are named in Options::elidingClasses.
//
// A process has one screen; `atScreenSizes` runs one test of the program again in a child
// process per screen size (TOVLIN_TEST_SCREEN=WxH, read by the test main), so a test can see
// how a window meets each screen.
//
// The windows of the program are looked at in every look an editor's desktop gives them (the
// matrix: `matrixScreens` × `platformFonts` × plain and "Larger Text"): `usePlatformFont` stands
// in for the desktop's font, `forEachLook` walks the fonts and text sizes.

#include "App/AppSettings.h"
#include "App/ColumnFit.h"
#include "Tests/Harness/QtPrinters.h"
#include "Tests/Harness/Wait.h"
#include "Widgets/CellLayoutDelegate.h"
#include "Widgets/ColumnAutoFit.h"
#include "Widgets/SortIndicatorHeader.h"
#include "Widgets/UiFont.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QModelIndex>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QRgb>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace pellimor::test::layout {

struct Finding {
    QString where;   // the widget's class and object names, from the window down
    QString text;    // the text that does not show whole
    QString problem; // what is wrong, with the widths or heights measured
};

struct Options {
    // Classes (by their meta-object name) that shorten their own text with an ellipsis when
    // they paint it: their text may be wider than they are.
    QStringList elidingClasses{QStringLiteral("pellimor::MiddleElidedLabel")};
    // Room (pixels) a column may have beyond its content before a cut column beside it
    // counts as badly fitted: rounding and grid lines.
    int columnSlack = 6;
    // Widgets whose object name is listed here, and everything inside them, are not looked at.
    QStringList skipObjectNames;
};

// How wide the cell at `index` must be to show all it paints: the cell painted far wider than
// any text of a cell, the far edge of what it paints from the side it starts at, plus the
// margin it keeps there. What differs from the cell's background counts as painted (the
// background of a line of pixels is what two of its ends and its middle agree on: a short
// painting reaches at most one of them); a button's box counts whole. A painting that fills
// whatever width it is given (a bar) needs none of it: 0.
inline int paintedNeed(const QAbstractItemView& view, const QModelIndex& index) {
    constexpr int wide = 2048;
    const int height = std::max(view.visualRect(index).height(), 1);
    QImage image(wide, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.font = view.font();
    option.rect = QRect(0, 0, wide, height);
    option.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    QAbstractItemDelegate* delegate = view.itemDelegateForIndex(index);
    if (!delegate)
        return 0;
    {
        QPainter painter(&image);
        delegate->paint(&painter, option, index);
    }
    const auto differs = [](QRgb a, QRgb b) {
        return std::abs(qAlpha(a) - qAlpha(b)) > 40 || std::abs(qRed(a) - qRed(b)) > 40 ||
               std::abs(qGreen(a) - qGreen(b)) > 40 || std::abs(qBlue(a) - qBlue(b)) > 40;
    };
    int left = wide;
    int right = -1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const QRgb first = line[0];
        const QRgb middle = line[wide / 2];
        const QRgb last = line[wide - 1];
        const QRgb background = !differs(first, middle) || !differs(first, last) ? first : middle;
        for (int x = 0; x < left; ++x) {
            if (differs(line[x], background)) {
                left = x;
                break;
            }
        }
        for (int x = wide - 1; x > right; --x) {
            if (differs(line[x], background)) {
                right = x;
                break;
            }
        }
    }
    if (const auto* cells = qobject_cast<const CellLayoutDelegate*>(delegate)) {
        for (const CellButton& button : cells->buttons(option, index)) {
            left = std::min(left, int(std::floor(button.rect.left())));
            right = std::max(right, int(std::ceil(button.rect.right())) - 1);
        }
    }
    if (right < 0 || (left < wide / 4 && right >= wide * 3 / 4))
        return 0;
    // Painted from the leading edge, or against the trailing one.
    return left < wide / 2 ? right + 1 + std::min(left, 8) : wide - left + std::min(wide - 1 - right, 8);
}

// The rows a view lists from its top, children of open rows included, at most `most`.
inline QList<QModelIndex> listedRows(const QAbstractItemView& view, int most = 100) {
    QList<QModelIndex> rows;
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    QModelIndex index = view.model() ? view.model()->index(0, 0) : QModelIndex();
    while (index.isValid() && rows.size() < most) {
        rows.append(index);
        index = tree ? tree->indexBelow(index) : index.sibling(index.row() + 1, 0);
    }
    return rows;
}

namespace detail {

inline QString nameOf(const QWidget* widget) {
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += u'#' + widget->objectName();
    return name;
}

// The window and the last three widgets down to this one: enough to find it, short enough to read.
inline QString pathOf(const QWidget* widget, const QWidget* top) {
    QStringList names;
    for (const QWidget* at = widget; at && at != top; at = at->parentWidget())
        names.prepend(nameOf(at));
    if (names.size() > 3)
        names = QStringList{QStringLiteral("…")} + names.mid(names.size() - 3);
    return (QStringList{nameOf(top)} + names).join(QStringLiteral(" > "));
}

// Whether the widget is content that scrolls: its own edges may lie beyond what shows.
inline bool insideScrolledContent(const QWidget* widget, const QWidget* top) {
    for (const QWidget* at = widget->parentWidget(); at && at != top; at = at->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(at->parentWidget()))
            if (area->viewport() == at)
                return true;
    }
    return false;
}

inline bool skipped(const QWidget* widget, const QWidget* top, const Options& options) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (!at->objectName().isEmpty() && options.skipObjectNames.contains(at->objectName()))
            return true;
        if (at == top)
            break;
    }
    return false;
}

inline bool elidesItself(const QWidget* widget, const Options& options) {
    for (const QMetaObject* meta = widget->metaObject(); meta; meta = meta->superClass())
        if (options.elidingClasses.contains(QString::fromLatin1(meta->className())))
            return true;
    return false;
}

inline void add(QList<Finding>& found, const QWidget* widget, const QWidget* top, const QString& text,
                const QString& problem) {
    found.append({pathOf(widget, top), text, problem});
}

inline void checkLabel(const QLabel* label, const QWidget* top, const Options& options,
                       QList<Finding>& found) {
    const QString text = label->text();
    if (text.isEmpty() || elidesItself(label, options))
        return;
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const int indent = label->indent() > 0 ? label->indent() : 0;
    const int width = room.width() - indent;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label->wordWrap()) {
            document.setTextWidth(width);
            const int need = qCeil(document.size().height());
            if (need > room.height() + 1)
                add(found, label, top, document.toPlainText(),
                    QStringLiteral("wrapped text needs %1 px of height, has %2")
                        .arg(need)
                        .arg(room.height()));
        } else {
            const int need = qCeil(document.idealWidth());
            if (need > width + 1)
                add(found, label, top, document.toPlainText(),
                    QStringLiteral("needs %1 px, has %2").arg(need).arg(width));
        }
        return;
    }
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
        const QRect need = metrics.boundingRect(QRect(0, 0, width, 100000),
                                                int(label->alignment()) | Qt::TextWordWrap, text);
        if (need.height() > room.height() + 1)
            add(found, label, top, text,
                QStringLiteral("wrapped text needs %1 px of height, has %2")
                    .arg(need.height())
                    .arg(room.height()));
        // A word longer than the width cannot wrap and is cut at the edge.
        if (need.width() > width + 1)
            add(found, label, top, text,
                QStringLiteral("a word needs %1 px, has %2").arg(need.width()).arg(width));
        return;
    }
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) {
        const int need = metrics.horizontalAdvance(line);
        if (need > width + 1) {
            add(found, label, top, line, QStringLiteral("needs %1 px, has %2").arg(need).arg(width));
            return;
        }
    }
    const int height = metrics.height() * int(lines.size()) - metrics.leading();
    if (height > room.height() + 1)
        add(found, label, top, text,
            QStringLiteral("%1 lines need %2 px of height, has %3")
                .arg(lines.size())
                .arg(height)
                .arg(room.height()));
}

inline void checkButton(const QAbstractButton* button, const QWidget* top, QList<Finding>& found) {
    if (button->text().isEmpty())
        return;
    // A button of our own paints its text itself (a link shortened at its start, say): its size
    // hint is what it would like, not what its text needs.
    if (QByteArray(button->metaObject()->className()).contains("::"))
        return;
    // A button's size hint is its text and icon in its style's frame; a tool button that
    // shows only its icon has no text to cut.
    if (const auto* tool = qobject_cast<const QToolButton*>(button))
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
    const QSize need = button->sizeHint();
    if (need.width() > button->width() + 1)
        add(found, button, top, button->text(),
            QStringLiteral("needs %1 px, has %2").arg(need.width()).arg(button->width()));
    else if (need.height() > button->height() + 2 && !qobject_cast<const QToolButton*>(button))
        add(found, button, top, button->text(),
            QStringLiteral("needs %1 px of height, has %2").arg(need.height()).arg(button->height()));
}

inline void checkCombo(const QComboBox* combo, const QWidget* top, QList<Finding>& found) {
    const QString text = combo->currentText();
    if (text.isEmpty() || combo->isEditable())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.currentText = text;
    const QFontMetrics metrics(combo->font());
    const QSize contents(metrics.horizontalAdvance(text), metrics.height());
    const QSize need = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo);
    if (need.width() > combo->width() + 1)
        add(found, combo, top, text,
            QStringLiteral("needs %1 px, has %2").arg(need.width()).arg(combo->width()));
}

inline void checkTabs(const QTabBar* tabs, const QWidget* top, QList<Finding>& found) {
    const QFontMetrics metrics(tabs->font());
    const int padding = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i) || tabs->tabText(i).isEmpty())
            continue;
        // The text, its icon and the style's padding, as the tab bar itself adds them up.
        int need = metrics.horizontalAdvance(tabs->tabText(i)) + padding;
        if (!tabs->tabIcon(i).isNull())
            need += tabs->iconSize().width() + 4;
        const QRect rect = tabs->tabRect(i);
        if (need > rect.width() + 1)
            add(found, tabs, top, tabs->tabText(i),
                QStringLiteral("tab needs %1 px, has %2").arg(need).arg(rect.width()));
    }
}

inline void checkGroupBox(const QGroupBox* box, const QWidget* top, QList<Finding>& found) {
    if (box->title().isEmpty())
        return;
    const int need = QFontMetrics(box->font()).horizontalAdvance(box->title());
    if (need > box->width())
        add(found, box, top, box->title(),
            QStringLiteral("title needs %1 px, has %2").arg(need).arg(box->width()));
}

// QHeaderView's size of a section from its contents is protected; a member pointer named
// through a subclass reaches it on any header, with its own overrides.
struct HeaderContents : QHeaderView {
    using QHeaderView::sectionSizeFromContents;
};

// The width a header section's title needs: its text, the style's margins, and the sort
// arrow where the header shows one on that section. A header of ours that shortens its titles
// says itself what a title needs before it is shortened.
inline int headerNeed(const QHeaderView* header, int logical) {
    if (qobject_cast<const SortIndicatorHeader*>(header)) {
        const QString title =
            header->model()->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
        return title.isEmpty() ? 0 : (header->*&HeaderContents::sectionSizeFromContents)(logical).width();
    }
    const QAbstractItemModel* model = header->model();
    const QString title = model->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
    if (title.isEmpty())
        return 0;
    QFont font = header->font();
    const QVariant roleFont = model->headerData(logical, header->orientation(), Qt::FontRole);
    if (roleFont.canConvert<QFont>())
        font = roleFont.value<QFont>().resolve(font);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int need = QFontMetrics(font).horizontalAdvance(title) + 2 * margin;
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
        need += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
    return need;
}

// A column of figures: its title whole, and no cell painting wider than the cell is (with an
// ellipsis or without). The first cut cell of the column is named.
inline void checkFigures(const QHeaderView* header, int logical, const QWidget* top, QList<Finding>& found) {
    const QAbstractItemModel* model = header->model();
    const QString title = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    const int size = header->sectionSize(logical);
    const int titleNeed = headerNeed(header, logical);
    if (titleNeed > size + 1)
        add(found, header, top, title,
            QStringLiteral("the title of a column of figures needs %1 px, has %2").arg(titleNeed).arg(size));
    const auto* view = qobject_cast<const QAbstractItemView*>(header->parentWidget());
    if (!view)
        return;
    for (const QModelIndex& row : listedRows(*view)) {
        const QModelIndex cell = row.siblingAtColumn(logical);
        const int room = view->visualRect(cell).width();
        if (room <= 0)
            continue;
        const int need = paintedNeed(*view, cell);
        if (need > room + 1) {
            add(found, header, top, cell.data(Qt::DisplayRole).toString(),
                QStringLiteral("a figure of \"%1\" needs %2 px, has %3").arg(title).arg(need).arg(room));
            return;
        }
    }
}

inline void checkTable(const QHeaderView* header, const QWidget* top, const Options& options,
                       QList<Finding>& found) {
    if (header->orientation() != Qt::Horizontal || !header->model())
        return;
    auto* view = qobject_cast<QAbstractItemView*>(header->parentWidget());
    struct Column {
        int logical;
        QString title;
        int size;
        int need;
        bool cutTitle;
    };
    QList<Column> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
            continue;
        const int titleNeed = headerNeed(header, logical);
        // The widest cell the view's delegate asks room for, among the rows it has laid out.
        int cellNeed = 0;
        if (view)
            cellNeed = view->sizeHintForColumn(logical);
        const QString title =
            header->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        columns.append({logical, title, header->sectionSize(logical), qMax(titleNeed, cellNeed),
                        titleNeed > header->sectionSize(logical)});
        if (header->model()->headerData(logical, Qt::Horizontal, ColumnFit::figuresRole).toBool())
            checkFigures(header, logical, top, found);
    }
    const Column* roomy = nullptr;
    for (const Column& column : columns)
        if (column.size - column.need > options.columnSlack &&
            (!roomy || column.size - column.need > roomy->size - roomy->need))
            roomy = &column;
    for (const Column& column : columns) {
        if (column.need <= column.size)
            continue;
        // A title cut because the table cannot hold every column is the user's choice of
        // columns; one cut while another column has room to spare is a bad fit.
        if (roomy)
            add(found, header, top, column.title,
                QStringLiteral(
                    "column needs %1 px (title or cells), has %2, while \"%3\" has %4 px it does not need")
                    .arg(column.need)
                    .arg(column.size)
                    .arg(roomy->title)
                    .arg(roomy->size - roomy->need));
        else if (column.cutTitle && header->textElideMode() == Qt::ElideNone)
            add(found, header, top, column.title,
                QStringLiteral("title needs %1 px, has %2, without an ellipsis")
                    .arg(column.need)
                    .arg(column.size));
    }
}

// Whether the widget's rectangle lies inside its parent's and its window's (content that
// scrolls may lie beyond them).
inline void checkPlacement(const QWidget* widget, const QWidget* top, QList<Finding>& found) {
    if (widget == top || widget->isWindow() || insideScrolledContent(widget, top))
        return;
    const QWidget* parent = widget->parentWidget();
    if (!parent)
        return;
    const QRect inParent = widget->geometry();
    if (!parent->rect().contains(inParent) && !parent->rect().intersected(inParent).isEmpty()) {
        const QRect inTop(widget->mapTo(top, QPoint(0, 0)), widget->size());
        if (!top->rect().contains(inTop))
            add(found, widget, top, QString(),
                QStringLiteral("lies outside its window: %1,%2 %3x%4 in a %5x%6 window")
                    .arg(inTop.x())
                    .arg(inTop.y())
                    .arg(inTop.width())
                    .arg(inTop.height())
                    .arg(top->width())
                    .arg(top->height()));
    }
}

} // namespace detail

// Everything in `window` (and in `window` itself) that shows cut or out of place.
inline QList<Finding> check(QWidget* window, const Options& options = {}) {
    QList<Finding> found;
    if (!window || !window->isVisible())
        return found;
    if (window->isWindow()) {
        if (const QScreen* screen = window->screen()) {
            const QRect room = screen->availableGeometry();
            const QRect frame = window->frameGeometry();
            if (!room.contains(frame))
                found.append({detail::nameOf(window), window->windowTitle(),
                              QStringLiteral("window %1,%2 %3x%4 does not fit its screen %5x%6")
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height())
                                  .arg(room.width())
                                  .arg(room.height())});
        }
    }
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || widget->window() != window->window() || widget->width() <= 0 ||
            widget->height() <= 0 || detail::skipped(widget, window, options))
            continue;
        detail::checkPlacement(widget, window, found);
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            detail::checkLabel(label, window, options, found);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            detail::checkButton(button, window, found);
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            detail::checkCombo(combo, window, found);
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
            detail::checkTabs(tabs, window, found);
        else if (const auto* header = qobject_cast<const QHeaderView*>(widget))
            detail::checkTable(header, window, options, found);
        if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            detail::checkGroupBox(box, window, found);
    }
    return found;
}

inline QString describe(const QList<Finding>& found) {
    QString text;
    for (const Finding& finding : found)
        text += QStringLiteral("\n  %1: \"%2\": %3").arg(finding.where, finding.text, finding.problem);
    return text;
}

// The sizes an editor's screen has, from a laptop to a desktop display.
inline const QList<QSize>& screenSizes() {
    static const QList<QSize> sizes{{1280, 800}, {1440, 900}, {1600, 1000}, {1920, 1080}};
    return sizes;
}

// The size of the screen this process was started on.
inline QSize screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

// For looking at: with TOVLIN_FIT_SHOTS naming a folder, a picture of `widget` goes there,
// named after what it shows and the screen's size.
inline void keepPicture(QWidget* widget, const QString& what) {
    const QString folder = qEnvironmentVariable("TOVLIN_FIT_SHOTS");
    if (folder.isEmpty())
        return;
    const QSize screen = screenSize();
    QString name = what;
    name.replace(u' ', u'-');
    widget->grab().save(QDir(folder).filePath(
        QStringLiteral("%1-%2x%3.png").arg(name).arg(screen.width()).arg(screen.height())));
}

// Lets `window` take in a change: what it set off (test::drain), and the column fits that
// starts, until no table in it waits for one.
inline void drain(QWidget* window) {
    const auto fitted = [window] {
        const QList<ColumnAutoFit*> fitters = window->findChildren<ColumnAutoFit*>();
        return std::none_of(fitters.cbegin(), fitters.cend(),
                            [](const ColumnAutoFit* fitter) { return fitter->pending(); });
    };
    // A fit resizes columns, which can queue another look at the window.
    for (int round = 0; round < 2; ++round) {
        test::drain("the window's work");
        waitUntil(fitted, "the columns' fits");
    }
}

// Whether this process is a child that `atScreenSizes` started.
inline bool inScreenChild() {
    return qEnvironmentVariableIsSet("TOVLIN_TEST_SCREEN");
}

// Runs the test `suite.name` (of this program) once per size in `sizes`, each in a child
// process whose only screen has that size, all at once, and fails for each child that fails,
// with its output. The test itself asks `inScreenChild()` to tell the driving run from a child's.
inline void atScreenSizes(const QString& test, const QList<QSize>& sizes = screenSizes()) {
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QSize& size : sizes) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TOVLIN_TEST_SCREEN"),
                           QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        child->setProcessEnvironment(environment);
        child->setProcessChannelMode(QProcess::MergedChannels);
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=") + test, QStringLiteral("--gtest_brief=1")});
        children.push_back(std::move(child));
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        QProcess& child = *children[i];
        const QSize size = sizes.at(qsizetype(i));
        const bool ended = child.waitForFinished(240000);
        const QString output = QString::fromLocal8Bit(child.readAll());
        // A filter that matches no test passes with nothing run.
        const bool ran = output.contains(QStringLiteral("[  PASSED  ] 1 test"));
        EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && ran)
            << "on a " << size.width() << "x" << size.height() << " screen:\n"
            << output.toStdString();
    }
}

// ---- The matrix of looks -----------------------------------------------------------------------

// The screens every window is looked at on: a laptop's, a desktop's, a large desktop's.
inline const QList<QSize>& matrixScreens() {
    static const QList<QSize> sizes{{1280, 800}, {1600, 1000}, {1920, 1080}};
    return sizes;
}

// A desktop's font, as its platform theme hands it to the program: Plasma's is 10 points,
// GNOME's 11.
struct PlatformFont {
    QString family;
    int points = 10;
};

// The families of the matrix: Debian's default sans font, and the one of fonts-noto-core.
inline const QStringList& platformFamilies() {
    static const QStringList families{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")};
    return families;
}

inline const QList<int>& platformPoints() {
    static const QList<int> points{10, 11};
    return points;
}

// Why the windows cannot be looked at in `family` here (it is not installed: Qt would put
// another font in its place), or nothing.
inline QString missingFamily(const QString& family) {
    if (QFontDatabase::families().contains(family))
        return {};
    return QStringLiteral("%1 is not installed (Debian's %2): its looks are not checked")
        .arg(family, family.startsWith(QLatin1StringView("Noto")) ? QStringLiteral("fonts-noto-core")
                                                                  : QStringLiteral("fonts-dejavu-core"));
}

// The one place that stands in for the desktop's font: the application's font, as the platform
// theme sets it before the program makes its windows. Make the windows after it.
inline void usePlatformFont(const PlatformFont& font) {
    UiFont::setDesktopFont(QFont(font.family, font.points));
    UiFont::applyApplicationFont();
}

// What a look is called in a failure: "DejaVu Sans 10 pt, Larger Text".
inline std::string lookName(const PlatformFont& font, bool larger) {
    return QStringLiteral("%1 %2 pt%3")
        .arg(font.family)
        .arg(font.points)
        .arg(larger ? QStringLiteral(", Larger Text") : QString())
        .toStdString();
}

// Runs `inFont` once per size of the platform font in `family`, that font in use meanwhile (the
// font before is set back); `inFont` makes its windows then, and looks at them at each text
// size with forEachTextSize.
inline void forEachPlatformFont(const QString& family,
                                const std::function<void(const PlatformFont&)>& inFont) {
    for (const int points : platformPoints()) {
        const PlatformFont font{family, points};
        SCOPED_TRACE(font.family.toStdString() + " " + std::to_string(points) + " pt");
        usePlatformFont(font);
        inFont(font);
    }
    UiFont::setDesktopFont(std::nullopt);
    UiFont::applyApplicationFont();
}

// Runs `atSize` with "Larger Text" off, then on (switched through its setting, as the user does
// in Settings); off again afterwards.
inline void forEachTextSize(const std::function<void(bool larger)>& atSize) {
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "Larger Text" : "plain text");
        AppSettings::setComfortable(larger);
        // As the program does when the setting changes: every window follows.
        UiFont::applyApplicationFont();
        atSize(larger);
    }
    AppSettings::setComfortable(false);
    UiFont::applyApplicationFont();
}

// The name of the test that runs now, as a filter picks it ("Suite.name/param").
inline QString currentTest() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name())
                : QString();
}

// Where a test of every look (parametrised by a font family, named with familyName) starts:
// true in a child process of one screen, which makes the windows and looks at them in each
// platform font of the family at each text size. The run ctest starts runs a child per screen
// and answers false; a family this machine does not have is skipped there, by name.
inline bool lookHere(const QString& family) {
    if (const QString why = missingFamily(family); !why.isEmpty()) {
        [&why] { GTEST_SKIP() << why.toStdString(); }();
        return false;
    }
    if (inScreenChild())
        return true;
    atScreenSizes(currentTest(), matrixScreens());
    return false;
}

// A parametrised test's name for a font family: its letters and digits.
inline std::string familyName(const ::testing::TestParamInfo<QString>& info) {
    std::string name;
    for (const QChar c : info.param)
        if (c.isLetterOrNumber())
            name += char(c.toLatin1());
    return name;
}

} // namespace pellimor::test::layout
