#include "Browser/Views/BrowserModel.h"

#include "App/ColumnFit.h"
#include "Browser/BrowserCells.h"
#include "Browser/BrowserColumns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QScopedValueRollback>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

namespace pellimor {

BrowserModel::BrowserModel(QObject* parent) : QAbstractItemModel(parent) {
    m_columns = BrowserColumn::all(QString());
    setCustomization({});
}

void BrowserModel::setColumns(const QList<BrowserColumn>& columns) {
    if (columns == m_columns)
        return;
    if (columns.size() != m_columns.size()) {
        beginResetModel();
        m_columns = columns;
        endResetModel();
    } else {
        m_columns = columns;
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
    }
    setCustomization(m_customization);
}

void BrowserModel::setCustomization(const QJsonObject& customization) {
    m_customization = customization;
    QList<Qt::Alignment> alignments;
    for (const BrowserColumn& column : std::as_const(m_columns)) {
        const bool trailing =
            BrowserColumns::fillAlignment(column.id, customization) == BrowserColumns::Alignment::trailing;
        alignments.append((trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (alignments == m_alignments)
        return;
    m_alignments = alignments;
    if (m_columns.isEmpty())
        return;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, int(m_columns.size()) - 1),
                           {Qt::TextAlignmentRole});
}

Qt::Alignment BrowserModel::alignment(int column) const {
    return m_alignments.value(column, Qt::AlignLeft | Qt::AlignVCenter);
}

// ---- The rows -------------------------------------------------------------------------------

namespace {

// Rows made and kept for the view at most: a screenful many times over, never the table.
constexpr qsizetype kMostMade = 4096;
// Between two steps of rows given to the view: time for the event loop to wait for the user.
constexpr std::chrono::milliseconds kServingPause{2};

QEvent::Type pauseEventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

void BrowserModel::serveAs(const Serving& serving) {
    m_serving = serving;
    m_made.clear();
}

void BrowserModel::serve(const BrowserBuild::Shown& shown) {
    const BrowserLayout::Slots& slots = shown.layout->slots;
    const qsizetype count = qsizetype(slots.size());
    serveAs(Serving{&shown, &slots, count, &shown, &slots, count, count});
}

void BrowserModel::show(std::shared_ptr<const BrowserBuild::Shown> shown,
                        const BrowserLayout::Change& layoutChange) {
    using Kind = BrowserRows::Change::Kind;
    const BrowserRows::Change& change = layoutChange.steps;
    // Every change below is reckoned from all the rows shown now.
    serveAll();
    const std::shared_ptr<const BrowserBuild::Shown> old = std::exchange(m_shown, std::move(shown));
    const QScopedValueRollback changing(m_changing, true);
    if (!old || change.kind == Kind::reset) {
        beginResetModel();
        serve(*m_shown);
        if (m_serving.count > m_servingStep) {
            m_serving.count = m_servingStep;
            serveLater();
        }
        endResetModel();
        return;
    }
    if (change.kind == Kind::move) {
        // The same rows in another order: the view's few persistent indexes (its current row and
        // selection) follow their rows by identifier.
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList persistent = persistentIndexList();
        QStringList ids;
        ids.reserve(persistent.size());
        for (const QModelIndex& index : persistent) {
            const auto [from, slot] = slotAt(index.row());
            ids.append(slot ? BrowserLayout::id(from->inputs, *from->layout, *slot) : QString());
        }
        serve(*m_shown);
        QModelIndexList to;
        to.reserve(persistent.size());
        for (qsizetype i = 0; i < persistent.size(); ++i) {
            const std::optional<qsizetype> at = m_shown->layout->rowOf(ids.at(i), m_shown->inputs);
            to.append(at ? createIndex(int(*at), persistent.at(i).column()) : QModelIndex());
        }
        changePersistentIndexList(persistent, to);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else if (change.kind == Kind::splice) {
        splice(old, layoutChange);
    } else {
        serve(*m_shown);
    }
    const int lastColumn = int(m_columns.size()) - 1;
    for (const BrowserRows::Change::Run& run : change.changed)
        Q_EMIT dataChanged(index(int(run.begin), 0), index(int(run.end) - 1, lastColumn));
}

void BrowserModel::splice(const std::shared_ptr<const BrowserBuild::Shown>& old,
                          const BrowserLayout::Change& layoutChange) {
    const BrowserRows::Change& change = layoutChange.steps;
    const BrowserLayout::Slots& kept = *layoutChange.kept;
    const qsizetype keptCount = qsizetype(kept.size());
    const BrowserLayout::Slots& before = old->layout->slots;
    const BrowserBuild::Shown* now = m_shown.get();
    // The runs that went, from the last: what is left after each is the old rows up to it and
    // the kept rows after.
    m_serving.count = qsizetype(before.size());
    for (qsizetype i = change.removed.size() - 1; i >= 0; --i) {
        const BrowserRows::Change::Run& run = change.removed.at(i);
        beginRemoveRows(QModelIndex(), int(run.begin), int(run.end) - 1);
        serveAs(Serving{old.get(), &before, run.begin, now, &kept, run.keptBefore,
                        m_serving.count - (run.end - run.begin)});
        endRemoveRows();
    }
    // Now the kept rows alone; the new runs come in from the first: what is there after each is
    // the new rows up to its end and the kept rows after.
    serveAs(Serving{now, &kept, keptCount, now, &kept, keptCount, keptCount});
    for (const BrowserRows::Change::Run& run : change.inserted) {
        beginInsertRows(QModelIndex(), int(run.begin), int(run.end) - 1);
        serveAs(Serving{now, &now->layout->slots, run.end, now, &kept, run.keptBefore,
                        m_serving.count + (run.end - run.begin)});
        endInsertRows();
    }
    serve(*now);
}

bool BrowserModel::serving() const {
    return m_shown && m_serving.count < qsizetype(m_shown->layout->slots.size());
}

void BrowserModel::serveLater() {
    if (!m_more) {
        m_settled = new QTimer(this);
        m_settled->setSingleShot(true);
        m_settled->setInterval(0);
        m_more = new QTimer(this);
        m_more->setSingleShot(true);
        m_more->setTimerType(Qt::PreciseTimer);
        m_more->setInterval(kServingPause);
        // The pause starts once the view has laid out and drawn what the last step changed:
        // started at once, it has passed by the end of the drawing, and the steps and the
        // drawings between them hold the event loop as long as one step of all the rows would.
        // The view lays out on a timer it started for the step, which fires before this one,
        // and its drawing waits at low priority, which the pause's start waits behind.
        connect(m_settled, &QTimer::timeout, this, [this] {
            QCoreApplication::postEvent(this, new QEvent(pauseEventType()), Qt::LowEventPriority);
        });
        connect(m_more, &QTimer::timeout, this, &BrowserModel::serveMore);
    }
    m_settled->start();
}

bool BrowserModel::event(QEvent* event) {
    if (event->type() == pauseEventType()) {
        if (serving())
            m_more->start();
        return true;
    }
    return QAbstractItemModel::event(event);
}

void BrowserModel::serveMore() {
    // Only a reset serves part of its rows, so what is served is the start of the shown rows.
    if (!serving())
        return;
    // The view's own work at each step grows with every row it already holds (the row header
    // reckons each row's place again), so steps of one size would make the whole quadratic in
    // the rows. A step gives as many rows as the view holds, up to twice the first step: each
    // holds the loop about as long as the steps of one size did, and there are half as many.
    const qsizetype step = std::clamp(m_serving.count, m_servingStep, 2 * m_servingStep);
    serveTo(std::min(qsizetype(m_shown->layout->slots.size()), m_serving.count + step));
    if (serving())
        serveLater();
}

void BrowserModel::serveAll() {
    if (serving())
        serveTo(qsizetype(m_shown->layout->slots.size()));
}

void BrowserModel::serveTo(qsizetype count) {
    beginInsertRows(QModelIndex(), int(m_serving.count), int(count) - 1);
    m_serving.count = count;
    endInsertRows();
}

std::pair<const BrowserBuild::Shown*, const BrowserLayout::Slot*> BrowserModel::slotAt(qsizetype at) const {
    if (!m_shown || at < 0 || at >= m_serving.count)
        return {nullptr, nullptr};
    if (at < m_serving.split)
        return {m_serving.firstShown, &(*m_serving.first)[size_t(at)]};
    return {m_serving.thenShown, &(*m_serving.then)[size_t(at - m_serving.split + m_serving.offset)]};
}

const BrowserRows::Row* BrowserModel::row(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || !m_shown)
        return nullptr;
    const auto [from, slot] = slotAt(index.row());
    if (!slot)
        return nullptr;
    auto it = m_made.constFind(index.row());
    if (it == m_made.cend()) {
        auto made = std::make_shared<Made>();
        made->node = BrowserLayout::node(from->inputs, *from->layout, *slot);
        made->row.node = &made->node;
        made->row.library = &from->layout->libraries.at(slot->library).node;
        made->row.level = slot->level;
        made->row.disclosable = slot->disclosable;
        made->row.open = slot->open;
        it = m_made.emplace(index.row(), std::move(made));
        if (m_made.size() > kMostMade)
            trimMade();
    }
    return &(*it)->row;
}

void BrowserModel::trimMade() const {
    // Whoever asked for a row may still hold it: let go of them all once the event loop turns.
    if (m_trimming)
        return;
    m_trimming = true;
    QMetaObject::invokeMethod(
        const_cast<BrowserModel*>(this),
        [this] {
            m_trimming = false;
            if (m_made.size() > kMostMade)
                m_made.clear();
        },
        Qt::QueuedConnection);
}

const BNode* BrowserModel::node(const QModelIndex& index) const {
    const BrowserRows::Row* found = row(index);
    return found ? found->node : nullptr;
}

QModelIndex BrowserModel::indexOf(const QString& id, int column) const {
    if (!m_shown || m_changing)
        return {};
    const std::optional<qsizetype> at = m_shown->layout->rowOf(id, m_shown->inputs);
    if (!at)
        return {};
    // A row the view has not been given yet is asked for by name: the view gets them all now.
    if (*at >= m_serving.count)
        const_cast<BrowserModel*>(this)->serveAll();
    return index(int(*at), column);
}

int BrowserModel::level(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return -1;
    const BrowserLayout::Slot* slot = slotAt(index.row()).second;
    return slot ? slot->level : -1;
}

QString BrowserModel::columnId(int column) const {
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).id : QString();
}

int BrowserModel::columnOf(const QString& id) const {
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).id == id)
            return int(i);
    }
    return -1;
}

// ---- The model's answers ------------------------------------------------------------------

QModelIndex BrowserModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || column < 0 || column >= m_columns.size() || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, column);
}

QModelIndex BrowserModel::parent(const QModelIndex& child) const {
    Q_UNUSED(child);
    return {};
}

int BrowserModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_shown)
        return 0;
    return int(m_serving.count);
}

int BrowserModel::columnCount(const QModelIndex& parent) const {
    Q_UNUSED(parent);
    return int(m_columns.size());
}

bool BrowserModel::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && rowCount() > 0;
}

QVariant BrowserModel::data(const QModelIndex& index, int role) const {
    // A row's place in the tree is known without making the row: a walk over every row (a test,
    // an assistive tool) makes none.
    if (role == kLevelRole || role == kDisclosableRole || role == kOpenRole) {
        const BrowserLayout::Slot* slot =
            index.isValid() && index.model() == this ? slotAt(index.row()).second : nullptr;
        if (!slot)
            return {};
        if (role == kLevelRole)
            return int(slot->level);
        return role == kDisclosableRole ? slot->disclosable : slot->open;
    }
    const BrowserRows::Row* shown = row(index);
    if (!shown)
        return {};
    const BNode& node = *shown->node;
    const QString column = columnId(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        if (column == QLatin1StringView("name"))
            return node.name;
        if (column == QLatin1StringView("fcp"))
            return BrowserCells::version(node).text;
        if (column == QLatin1StringView("bar"))
            return QString();
        return BrowserCells::accessibleText(node, column);
    }
    case Qt::AccessibleTextRole:
        // The name alone: the triangle's state is the accessible tree item's (BrowserAccessible).
        return BrowserCells::accessibleText(node, column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(index.column()));
    case kIdRole:
        return node.id;
    case kLevelRole:
        return shown->level;
    case kDisclosableRole:
        return shown->disclosable;
    case kOpenRole:
        return shown->open;
    default:
        return {};
    }
}

QVariant BrowserModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(section));
    if (role == ColumnFit::figuresRole)
        return m_columns.at(section).figures;
    return {};
}

Qt::ItemFlags BrowserModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace pellimor
