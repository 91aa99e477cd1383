#pragma once

#include "Widgets/RefreshScheduler.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace pellimor {

class BusySpinner;
class Catalog;
class ElidedLabel;

// The bar under the main window's content: the program's version, a spinner while a scan
// runs, its progress ("12/40 libraries") once the total is known, the catalogue's status text
// (wrapped onto a few lines where it needs them, shortened at its end only beyond those, so a
// message is read from its start to as far as it goes, never with its middle taken out),
// "Resume" and "Discard" while a scan is paused and none runs, and at the right
// the summary of what the window shows, on a line of its own below when the window is too
// narrow for it beside the rest (it is never cut). Its texts are StatusTexts'. It follows the catalogue by
// itself, as a part of the window's refresh scheduler, so a scan's progress is drawn at the
// scheduler's pace, not once per library; the summary is the window's to set.
//
// Main thread only; the catalogue and the scheduler must outlive it.
class StatusLine final : public QWidget {
    Q_OBJECT
public:
    StatusLine(Catalog& catalog, RefreshScheduler& scheduler, QWidget* parent = nullptr);

    // Draws the catalogue's state now.
    void refresh();
    // Its part of the scheduler.
    RefreshScheduler::Part refreshPart() const { return m_part; }

    // The summary at the right (StatusTexts::summary), set by the window as it redraws.
    void setSummary(const QString& summary);

    // The texts shown now, for tests: progress (or empty), status and summary.
    QString progressText() const;
    QString statusText() const;
    QString summary() const;
    // The status text as it is drawn at the width it has now, its lines joined by line breaks
    // (whole, or shortened at its end), and whether the summary sits on a line of its own below
    // the rest.
    QString shownStatus() const;
    bool summaryBelow() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The summary at the end of the line when the line holds it whole beside the other parts
    // and some of the status text, else right-aligned on a line below.
    void placeSummary();

    Catalog& m_catalog;
    RefreshScheduler::Part m_part = -1;
    QHBoxLayout* m_row = nullptr;
    QHBoxLayout* m_below = nullptr;
    BusySpinner* m_busy = nullptr;
    QLabel* m_progress = nullptr;
    ElidedLabel* m_status = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_discard = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_summary = nullptr;
    bool m_summaryBelow = false;
};

} // namespace pellimor
