/*
 * Turns pointer crossings over the path text and the card into a pending reveal or close on the
 * clock, with m_wait holding the one wait that can be pending. State changes go through set(),
 * which calls `changed` only when the shown or copied flag really changes.
 */
#include "Browser/HoverCardTiming.h"

#include "Platform/Services.h"

#include <QObject>
#include <memory>
#include <utility>

namespace pellimor {

HoverCardTiming::HoverCardTiming(QObject* context, std::function<void()> changed)
    : m_context(context), m_changed(std::move(changed)) {}

HoverCardTiming::~HoverCardTiming() {
    // A wait left pending would run its callback on a destroyed object.
    m_wait.cancel();
}

void HoverCardTiming::enterText() {
    m_hovering = true;
    reveal();
}

void HoverCardTiming::leaveText() {
    m_hovering = false;
    dismissSoon();
}

void HoverCardTiming::enterCard() {
    m_hovering = true;
    m_wait.cancel();
}

void HoverCardTiming::leaveCard() {
    m_hovering = false;
    dismissSoon();
}

// Leaves the card's open state as it is and only marks it copied.
void HoverCardTiming::copied() {
    set(m_show, true);
}

void HoverCardTiming::reset() {
    m_wait.cancel();
    m_hovering = false;
    set(false, false);
}

void HoverCardTiming::reveal() {
    m_wait.cancel();
    // Already open: cancelling a pending close is all that is needed.
    if (m_show)
        return;
    const std::shared_ptr<platform::Clock> clock = platform::services().clock;
    // Without a clock or a living context no wait is scheduled, and the card stays as it is.
    if (!clock || !m_context)
        return;
    m_wait = clock->after(kRevealDelay, m_context, [this] {
        // Checked again when due; the copied mark is carried over unchanged.
        if (m_hovering)
            set(true, m_copied);
    });
}

void HoverCardTiming::dismissSoon() {
    m_wait.cancel();
    const std::shared_ptr<platform::Clock> clock = platform::services().clock;
    if (!clock || !m_context)
        return;
    m_wait = clock->after(kDismissDelay, m_context, [this] {
        if (!m_hovering)
            set(false, false);
    });
}

void HoverCardTiming::set(bool show, bool copied) {
    if (show == m_show && copied == m_copied)
        return;
    m_show = show;
    m_copied = copied;
    if (m_changed)
        m_changed();
}

} // namespace pellimor
