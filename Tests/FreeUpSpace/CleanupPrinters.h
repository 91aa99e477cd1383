/*
 * Gives gtest readable printouts of the free-up-space values: a target, a plan, a run's Result2
 * and a MissingOriginal record. Each PrintTo sits in its type's own namespace, so gtest finds it
 * by argument-dependent lookup whenever an EXPECT on such a value fails. The plan printer hands
 * each of its targets to the target printer.
 */
#pragma once

// Readable failure messages for the free-up-space values; found by argument-dependent lookup.

#include "FreeUpSpace/Cleanup.h"
#include "Tests/Harness/QtPrinters.h"

#include <ostream>

namespace pellimor {

inline void PrintTo(const CleanupTarget& target, std::ostream* os) {
    *os << "{" << rawValue(target.kind).toStdString() << " " << target.bytes << " \""
        << target.event.toStdString() << "\" " << target.url.toStdString() << "}";
}

// Targets and blockers each go on their own indented line under a heading, so an empty list shows
// as its bare heading.
inline void PrintTo(const CleanupPlan& plan, std::ostream* os) {
    *os << "\n  targets:";
    for (const CleanupTarget& target : plan.targets) {
        *os << "\n    ";
        PrintTo(target, os);
    }
    *os << "\n  blockers:";
    for (const QString& blocker : plan.blockers)
        *os << "\n    " << blocker.toStdString();
    *os << "\n";
}

namespace Cleanup {
// Each list of paths and errors goes one per indented line, so two results that differ by one
// entry are easy to compare in a failure message.
inline void PrintTo(const Result2& result, std::ostream* os) {
    *os << "\n  freed: " << result.freed << "\n  done:";
    for (const QString& path : result.done)
        *os << "\n    " << path.toStdString();
    *os << "\n  errors:";
    for (const QString& error : result.errors)
        *os << "\n    " << error.toStdString();
    *os << "\n";
}

inline void PrintTo(const MissingOriginal& record, std::ostream* os) {
    *os << "{\"" << record.event.toStdString() << "\", \"" << record.name.toStdString() << "\", \""
        << record.target.toStdString() << "\"}";
}
} // namespace Cleanup

} // namespace pellimor
