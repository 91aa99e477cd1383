/*
 * Shows the window's registered questions and sheets, whichever is pending, one at a time.
 * schedule() posts a single present() call to the next event-loop turn. present() walks the kinds
 * in their registered order: it asks a pending question in place and then starts over, and it
 * stops once a sheet opens or nothing is pending. m_presenting and m_sheetOpen block any nested
 * present(); a sheet's close callback clears m_sheetOpen and schedules again. A QPointer checks
 * after each callback whether the queue itself was deleted.
 */
#include "Shell/Views/PromptQueue.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace pellimor {

void PromptQueue::addQuestion(Pending pending, std::function<void()> ask) {
    m_kinds.append(Kind{std::move(pending), std::move(ask), {}});
}

void PromptQueue::addSheet(Pending pending, ShowSheet show) {
    m_kinds.append(Kind{std::move(pending), {}, std::move(show)});
}

bool PromptQueue::questionWaiting() const {
    return m_presenting || std::any_of(m_kinds.begin(), m_kinds.end(),
                                       [](const Kind& kind) { return kind.ask && kind.pending(); });
}

void PromptQueue::schedule() {
    // Calls made before the turn comes collapse into one present().
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        present();
    });
}

bool PromptQueue::asking(const std::function<void()>& ask) {
    const QPointer<PromptQueue> alive(this);
    // Saves the earlier state so that nested asking() calls each restore what they found.
    const bool wasPresenting = std::exchange(m_presenting, true);
    ask();
    if (!alive)
        return false;
    m_presenting = wasPresenting;
    // A request made while the outside dialog held the queue is shown on the next turn.
    schedule();
    return true;
}

void PromptQueue::present() {
    // One question at a time: a request made while a dialog or sheet is open waits for it to
    // close.
    if (m_presenting || m_sheetOpen)
        return;
    m_presenting = true;
    const QPointer<PromptQueue> alive(this);
    // After each answered question the walk starts again from the first kind, so an earlier kind
    // that became pending meanwhile goes first.
    for (bool asked = true; asked;) {
        asked = false;
        for (const Kind& kind : std::as_const(m_kinds)) {
            if (!kind.pending())
                continue;
            if (kind.show) {
                m_sheetOpen = true;
                // The copy outlives a list the sheet's callbacks might change.
                const ShowSheet show = kind.show;
                show([alive] {
                    if (!alive)
                        return;
                    alive->m_sheetOpen = false;
                    // The next request, if one came meanwhile, takes its turn.
                    alive->schedule();
                    Q_EMIT alive->turnTaken();
                });
                if (!alive)
                    return;
            } else {
                const std::function<void()> ask = kind.ask;
                ask();
                if (!alive)
                    return;
                asked = true;
            }
            break;
        }
    }
    m_presenting = false;
    Q_EMIT turnTaken();
}

} // namespace pellimor
