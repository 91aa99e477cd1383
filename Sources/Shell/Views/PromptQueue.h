#pragma once

#include <QList>
#include <QObject>
#include <functional>

namespace pellimor {

// The main window's questions and sheets, shown one at a time on the event loop's next turn
// after a request was made (schedule()).
//
// The window registers its kinds of request once, in the order they take their turn: a
// question is asked and answered in one go (a dialog that waits for its answer); a sheet opens
// without waiting and keeps its turn until it has closed. Each turn takes the first kind with
// a request pending and goes on with the next until a sheet opens or nothing is pending. A
// request made while a question or sheet is open waits for it to close.
//
// A dialog outside the queue (a save panel, an alert) holds it meanwhile (asking()), so a
// request made then is shown after it.
//
// Main thread only. The callbacks may delete the queue's owner (and the queue): it then stops.
class PromptQueue final : public QObject {
    Q_OBJECT
public:
    using Pending = std::function<bool()>;
    // Opens the sheet; the sheet calls `closed` once it has gone, however it was closed.
    using ShowSheet = std::function<void(std::function<void()> closed)>;

    explicit PromptQueue(QObject* parent = nullptr) : QObject(parent) {}

    void addQuestion(Pending pending, std::function<void()> ask);
    void addSheet(Pending pending, ShowSheet show);

    // Shows what is pending on the next turn (once, however often it is called meanwhile).
    void schedule();

    // Runs `ask` (a dialog of the window's own) while the queue holds; false when the queue was
    // deleted meanwhile (its owner with it), so the caller must not go on.
    bool asking(const std::function<void()>& ask);

    // No turn waits to be taken and no question is being asked; an open sheet is not waiting.
    bool isIdle() const { return !m_scheduled && !m_presenting; }
    bool sheetOpen() const { return m_sheetOpen; }
    // A question is being asked (or a dialog of the window's own holds the queue), or one waits
    // for its turn; a sheet, open or waiting, is no question.
    bool questionWaiting() const;

Q_SIGNALS:
    // After a turn (or an open sheet's close): what the window shows may have changed.
    void turnTaken();

private:
    struct Kind {
        Pending pending;
        std::function<void()> ask; // a question
        ShowSheet show;            // or a sheet
    };

    void present();

    QList<Kind> m_kinds;
    bool m_scheduled = false;
    bool m_presenting = false;
    bool m_sheetOpen = false;
};

} // namespace pellimor
