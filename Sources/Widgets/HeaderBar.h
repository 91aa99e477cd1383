#pragma once

#include <QMargins>
#include <QWidget>

class QEvent;
class QGridLayout;
class QResizeEvent;

namespace pellimor {

// A tab's header line: a leading part (its title and counts) and a trailing part (its switches
// and buttons). Both stand on one line, the trailing part at the end, while they fit; when they
// do not (a narrow window, "Larger Text") the trailing part takes a line of its own below, so
// neither is cut. The parts become children of the bar. Main thread only.
class HeaderBar final : public QWidget {
public:
    HeaderBar(QWidget* leading, QWidget* trailing, const QMargins& margins, QWidget* parent);

    // Whether both parts stand on one line now.
    bool oneLine() const { return m_oneLine; }
    // Places the parts again for the width the bar has; their texts or fonts changed.
    void arrange();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place(bool oneLine);

    QWidget* m_leading;
    QWidget* m_trailing;
    QGridLayout* m_grid;
    bool m_oneLine = true;
    bool m_arranging = false;
};

} // namespace pellimor
