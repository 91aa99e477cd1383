/*
 * Turns a plug-in status into what the views show for it: the whole icon (symbol name, tone and
 * hover text) and, on its own, the tone of the status's words.
 */
#include "Plugins/StatusIcon.h"

namespace pellimor {

StatusIcon statusIcon(PluginStatus status) {
    switch (status) {
    case PluginStatus::installed:
        return {QStringLiteral("checkmark.circle.fill"), Tone::green,
                QStringLiteral("Installed on this Mac")};
    case PluginStatus::missing:
        return {QStringLiteral("xmark.octagon.fill"), Tone::red, QStringLiteral("Not installed on this Mac")};
    // Unverified breaks out to the grey question mark after the switch, the same answer a value
    // matching none of the cases gets.
    case PluginStatus::unverified:
        break;
    case PluginStatus::partial:
        return {QStringLiteral("exclamationmark.triangle.fill"), Tone::orange,
                QStringLiteral("Pack is installed, but some of the items used are missing")};
    }
    return {QStringLiteral("questionmark.circle.fill"), Tone::grey,
            QStringLiteral("Can't tell whether this is installed")};
}

Tone statusTone(PluginStatus status) {
    switch (status) {
    case PluginStatus::missing:
        return Tone::red;
    case PluginStatus::partial:
        return Tone::orange;
    // Installed and unverified words keep the secondary tone, as does any value outside the cases.
    case PluginStatus::installed:
    case PluginStatus::unverified:
        break;
    }
    return Tone::secondary;
}

} // namespace pellimor
