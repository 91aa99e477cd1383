/*
 * Builds the version column's cell for a library: the text shown, its tone and a tooltip, chosen
 * from the saved version, the installed version and the update status.
 */
#include "Browser/VersionCell.h"

namespace pellimor {

VersionCell VersionCell::of(const QString& version, const QString& installed, Catalog::UpdateStatus status) {
    // No recorded version: a dash in the secondary tone and no tooltip, whatever the status.
    if (version.isEmpty())
        return {QStringLiteral("—"), Tone::secondary, QString()};
    switch (status) {
    case Catalog::UpdateStatus::needsUpdate:
        // For example, 10.6 saved and 10.7 installed shows "10.6 → 10.7".
        return {version + QStringLiteral(" → ") + installed, Tone::blue,
                QStringLiteral("Saved with Final Cut Pro ") + version + QStringLiteral(". You have ") +
                    installed + QStringLiteral(", so Final Cut will update this library when you open it.")};
    case Catalog::UpdateStatus::tooNew:
        return {version + QStringLiteral(" (yours ") + installed + u')', Tone::red,
                QStringLiteral("Saved with a newer Final Cut Pro than the ") + installed +
                    QStringLiteral(" installed here. Update Final Cut to open it.")};
    case Catalog::UpdateStatus::current:
        return {version + QStringLiteral(" ✓"), Tone::green,
                QStringLiteral("Saved with the same Final Cut Pro version as installed here (") + installed +
                    QStringLiteral(").")};
    case Catalog::UpdateStatus::unknown:
        // Unknown status, like any value the switch does not name, shows the bare version with no
        // tooltip.
        break;
    }
    return {version, Tone::secondary, QString()};
}

} // namespace pellimor
