#pragma once

#include <QtGlobal>

namespace pellimor {

// One number that ranks a library by its plug-in problems: missing packs first, then packs only
// partly installed, so one missing pack outweighs up to 999 partly installed ones. The
// Libraries table and the browser sort their plug-in columns by it.
constexpr qint64 pluginProblemScore(qint64 missing, qint64 partial) {
    return missing * 1000 + partial;
}

} // namespace pellimor
