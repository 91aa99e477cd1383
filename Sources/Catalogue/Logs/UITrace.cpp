/*
 * Builds the readers' text lines from the shared fields, taking the mutex once per line so the
 * whole line comes from one state.
 */
#include "Catalogue/Logs/UITrace.h"

namespace pellimor {

UITrace& UITrace::shared() {
    // A function-local static, constructed on first call; C++ makes that construction thread-safe,
    // so the watchdog thread may call first.
    static UITrace instance;
    return instance;
}

QString UITrace::snapshot() const {
    std::lock_guard lock(m_lock);
    // scanning is written as the words true or false, never as 1 or 0.
    return QStringLiteral("queryLen=") + QString::number(m_fields.queryLen) + QStringLiteral(" libraries=") +
           QString::number(m_fields.libraries) + QStringLiteral(" events=") +
           QString::number(m_fields.events) + QStringLiteral(" projects=") +
           QString::number(m_fields.projects) + QStringLiteral(" tab=") + m_fields.tab +
           QStringLiteral(" sidebar=") + m_fields.sidebar + QStringLiteral(" scanning=") +
           (m_fields.scanning ? QStringLiteral("true") : QStringLiteral("false"));
}

QString UITrace::searchCounts() const {
    std::lock_guard lock(m_lock);
    return QStringLiteral("libraries=") + QString::number(m_fields.libraries) + QStringLiteral(" events=") +
           QString::number(m_fields.events) + QStringLiteral(" projects=") +
           QString::number(m_fields.projects);
}

} // namespace pellimor
