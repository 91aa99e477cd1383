/*
 * Builds a library's version cell by choosing a text mark, a tone and a tip from the update
 * status, with both versions spelled into the text and the tip.
 */
#include "Browser/VersionCell.h"

namespace pellimor {

VersionCell VersionCell::of(const QString& version, const QString& installed, UpdateStatus status) {
    // Checked before the status, so an empty version shows the dash even when the status says
    // current or tooNew.
    if (version.isEmpty())
        return {QStringLiteral("—"), Tone::secondary, QString()};
    switch (status) {
    case UpdateStatus::needsUpdate:
        return {version + QStringLiteral(" → ") + installed, Tone::blue,
                QStringLiteral("Saved with Final Cut Pro ") + version + QStringLiteral(". You have ") +
                    installed + QStringLiteral(", so Final Cut will update this library when you open it.")};
    case UpdateStatus::tooNew:
        return {version + QStringLiteral(" (yours ") + installed + u')', Tone::red,
                QStringLiteral("Saved with a newer Final Cut Pro than the ") + installed +
                    QStringLiteral(" installed here. Update Final Cut to open it.")};
    case UpdateStatus::current:
        return {version + QStringLiteral(" ✓"), Tone::green,
                QStringLiteral("Saved with the same Final Cut Pro version as installed here (") + installed +
                    QStringLiteral(").")};
    case UpdateStatus::unknown:
        break;
    }
    // Reached by unknown and by any status the switch does not name: the version alone, secondary,
    // with no tip.
    return {version, Tone::secondary, QString()};
}

} // namespace pellimor
