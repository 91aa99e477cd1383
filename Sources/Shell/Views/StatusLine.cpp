#include "Shell/Views/StatusLine.h"

#include "Catalogue/Store/Catalog.h"
#include "Shell/StatusTexts.h"
#include "Widgets/BusySpinner.h"
#include "Widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <initializer_list>

namespace pellimor {

namespace {

constexpr int kMarginX = 10;
constexpr int kMarginY = 4;
constexpr int kSpacing = 10;
// The least the status text keeps of the line before the summary moves below it.
constexpr int kStatusLeast = 120;
// The most lines a status takes before it is shortened at its end (its tip holds it whole).
constexpr int kStatusLines = 3;

} // namespace

StatusLine::StatusLine(Catalog& catalog, RefreshScheduler& scheduler, QWidget* parent)
    : QWidget(parent), m_catalog(catalog) {
    setObjectName(QStringLiteral("statusLine"));
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(kMarginX, kMarginY, kMarginX, kMarginY);
    lines->setSpacing(2);
    m_row = new QHBoxLayout;
    m_row->setSpacing(kSpacing);
    lines->addLayout(m_row);
    // Where the summary goes, right-aligned, when the line is too narrow for it beside the rest.
    m_below = new QHBoxLayout;
    m_below->setSpacing(0);
    lines->addLayout(m_below);

    // Read once: the program's version does not change while it runs. Absent, not an empty
    // gap, when the information list lacks either key.
    m_version = new QLabel(StatusTexts::versionLabel(), this);
    m_version->setObjectName(QStringLiteral("statusVersion"));
    m_version->setForegroundRole(QPalette::PlaceholderText);
    m_version->setToolTip(StatusTexts::versionTip());
    m_version->setVisible(!m_version->text().isEmpty());
    m_row->addWidget(m_version);

    m_busy = new BusySpinner(this);
    m_busy->setAccessibleName(QStringLiteral("Scanning"));
    m_row->addWidget(m_busy);

    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("statusProgress"));
    m_row->addWidget(m_progress);

    // A message read from its start: it wraps at whatever width it has when it is laid out, and
    // only beyond a few lines is it shortened, at its end. Taking out its middle would leave
    // both halves of a sentence and neither's sense.
    m_status = new ElidedLabel(QString(), kStatusLines, Qt::ElideRight, this);
    m_status->setObjectName(QStringLiteral("statusText"));
    QSizePolicy statusPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusPolicy.setHeightForWidth(true);
    m_status->setSizePolicy(statusPolicy);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_row->addWidget(m_status, 1);

    m_resume = new QPushButton(QStringLiteral("Resume"), this);
    m_resume->setObjectName(QStringLiteral("statusResume"));
    m_resume->setDefault(true);
    connect(m_resume, &QPushButton::clicked, this, [this] { m_catalog.resumePausedScan(); });
    m_row->addWidget(m_resume);
    m_discard = new QPushButton(QStringLiteral("Discard"), this);
    m_discard->setObjectName(QStringLiteral("statusDiscard"));
    m_discard->setToolTip(StatusTexts::discardTip());
    connect(m_discard, &QPushButton::clicked, this, [this] { m_catalog.clearJob(); });
    m_row->addWidget(m_discard);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("statusSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    m_summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The status text gives way, never the counts around it.
    for (QLabel* whole : {m_version, m_progress, m_summary})
        whole->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_row->addWidget(m_summary);

    m_part = scheduler.addPart(this, [this] { refresh(); });
    for (const auto shown : {&Catalog::statusChanged, &Catalog::progressChanged, &Catalog::isScanningChanged,
                             &Catalog::pausedJobChanged})
        connect(&m_catalog, shown, this, [this, &scheduler] { scheduler.request(m_part); });
    refresh();
}

void StatusLine::refresh() {
    const bool scanning = m_catalog.isScanning();
    m_busy->setVisible(scanning);

    const std::optional<Catalog::Progress>& progress = m_catalog.progress();
    const QString counted = progress ? StatusTexts::progressText(progress->done, progress->total) : QString();
    m_progress->setVisible(!counted.isEmpty());
    m_progress->setText(counted);

    m_status->setFullText(m_catalog.status());

    const std::optional<ScanJob>& paused = m_catalog.pausedJob();
    const bool pausedControls = StatusTexts::showsPausedControls(paused.has_value(), scanning);
    m_resume->setVisible(pausedControls);
    m_discard->setVisible(pausedControls);
    if (paused)
        m_resume->setToolTip(StatusTexts::resumeTip(*paused));
    placeSummary();
}

void StatusLine::setSummary(const QString& summary) {
    if (m_summary->text() == summary)
        return;
    m_summary->setText(summary);
    placeSummary();
}

QString StatusLine::summary() const {
    return m_summary->text();
}

QString StatusLine::progressText() const {
    return m_progress->isVisibleTo(this) ? m_progress->text() : QString();
}

QString StatusLine::statusText() const {
    return m_status->fullText();
}

QString StatusLine::shownStatus() const {
    return m_status->shownLines().join(u'\n');
}

bool StatusLine::summaryBelow() const {
    return m_summaryBelow;
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSummary();
}

void StatusLine::placeSummary() {
    // The one line as it would be with the summary whole at its end and the status text at its
    // least: what does not fit that way goes below.
    int needed = 2 * kMarginX;
    int parts = 0;
    for (QWidget* part :
         std::initializer_list<QWidget*>{m_version, m_busy, m_progress, m_resume, m_discard}) {
        if (part->isVisibleTo(this)) {
            needed += part->sizeHint().width();
            ++parts;
        }
    }
    // No room is kept for a status text that is not there.
    const int statusLeast =
        std::min(kStatusLeast, m_status->fontMetrics().horizontalAdvance(m_status->fullText()));
    needed +=
        statusLeast + m_summary->fontMetrics().horizontalAdvance(m_summary->text()) + (parts + 1) * kSpacing;
    const bool below = width() > 0 && needed > width() && !m_summary->text().isEmpty();
    if (below == m_summaryBelow)
        return;
    m_summaryBelow = below;
    if (below) {
        m_row->removeWidget(m_summary);
        m_below->addWidget(m_summary, 1);
    } else {
        m_below->removeWidget(m_summary);
        m_row->addWidget(m_summary);
    }
    // On a line of its own it may still be wider than the window: it wraps there, never cut.
    m_summary->setWordWrap(below);
    m_summary->setSizePolicy(below ? QSizePolicy::Preferred : QSizePolicy::Minimum, QSizePolicy::Preferred);
}

} // namespace pellimor
