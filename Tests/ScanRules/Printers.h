/*
 * GoogleTest finds these PrintTo overloads by argument-dependent lookup in the types' namespace.
 * It uses them when an assertion on a MediaKind or a MountedVolume fails, printing the kind's raw
 * value and every field of the volume.
 */
#pragma once

#include "ScanRules/MediaKind.h"
#include "ScanRules/MountedVolume.h"
#include "Tests/Harness/QtPrinters.h"

#include <QString>
#include <optional>
#include <ostream>

// Readable failure messages for the scan-rule types.

namespace pellimor {

inline void PrintTo(MediaKind kind, std::ostream* os) {
    *os << rawValue(kind).toStdString();
}

inline void PrintTo(const MountedVolume& v, std::ostream* os) {
    const auto opt = [](const std::optional<QString>& s) {
        // A present value prints in quotes and an absent one as nil, so an empty string and a
        // missing one read differently.
        return s ? '"' + s->toStdString() + '"' : std::string("nil");
    };
    *os << "{uuid=" << opt(v.uuid) << " name=\"" << v.name.toStdString() << "\" userLabel=\""
        << v.userLabel.toStdString() << "\" mountPath=\"" << v.mountPath.toStdString()
        << "\" nasServer=" << opt(v.nasServer) << " nasShare=" << opt(v.nasShare)
        << " isSystem=" << (v.isSystem ? "true" : "false") << "}";
}

} // namespace pellimor
