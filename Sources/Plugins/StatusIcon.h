#pragma once

#include "App/Tone.h"
#include "Plugins/PluginStatus.h"

#include <QString>

namespace pellimor {

// What every plug-in view shows for a status, as plain data: the symbol's name, its tone and
// the text shown when the pointer rests on it.
struct StatusIcon {
    QString symbol;
    Tone tone = Tone::grey;
    QString help;

    bool operator==(const StatusIcon&) const = default;
};

StatusIcon statusIcon(PluginStatus status);

// The tone of a status's words wherever they stand: red for missing, orange for partial,
// secondary otherwise.
Tone statusTone(PluginStatus status);

} // namespace pellimor
