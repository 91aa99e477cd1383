#pragma once

#include <QWidget>

namespace pellimor {

class Catalog;
class ReportProblemView;

// The problem-report window "Report a Problem": the report view over the program's catalogue.
// At most one exists; the application opens it or brings it forward. Escape and the close key
// (Ctrl+W) close it.
//
// Main thread only. `catalog` must outlive the window.
class ReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReportWindow(const Catalog& catalog, QWidget* parent = nullptr);

    ReportProblemView& view() const { return *m_view; }

protected:
    bool event(QEvent* event) override;

private:
    // At least its usual smallest size, and never smaller than its content needs (which
    // grows with "Larger Text"): a window narrower than that would cut its texts.
    void fitMinimum();

    ReportProblemView* m_view = nullptr;
};

} // namespace pellimor
