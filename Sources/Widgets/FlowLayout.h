#pragma once

#include <QLayout>
#include <QList>

namespace pellimor {

// Lays its widgets out in rows, left to right at their preferred sizes, starting a row below
// where the next one does not fit, so each keeps its whole text however narrow the place is;
// one wider than a whole row is given the row. Its height follows its width. Main thread only.
class FlowLayout final : public QLayout {
public:
    FlowLayout(QWidget* parent, int spacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    // All in one row.
    QSize sizeHint() const override;
    // One above the other, each as narrow as it can be.
    QSize minimumSize() const override;

private:
    // The height the items take at `rect`'s width; placed there when `place` is set.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
};

} // namespace pellimor
