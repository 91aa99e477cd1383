/*
 * Works out which version of Final Cut Pro is installed, through the platform's Final Cut service,
 * and rates each library's recorded version against it. refreshInstalledFCP keeps the read in
 * m_installedFCP and signals only when it differs from what was held. The one-argument
 * updateStatus compares against that held value, so its answers follow the last refresh.
 */
#include "Catalogue/Store/Catalog.h"
#include "Platform/FinalCutApp.h"
#include "Platform/Services.h"
#include "Support/Numbers.h"

namespace pellimor {

std::optional<QString> Catalog::fcpAppURL() const {
    const auto finalCut = platform::services().finalCut;
    if (!finalCut)
        return std::nullopt;
    return finalCut->location();
}

std::optional<QString> Catalog::readInstalledFCP() {
    const auto finalCut = platform::services().finalCut;
    if (!finalCut)
        return std::nullopt;
    const std::optional<QString> app = finalCut->location();
    if (!app)
        return std::nullopt;
    // Each missing link yields nullopt, which updateStatus reports as unknown: no service, no app
    // location, no info dictionary, or a version that is not a string.
    const std::optional<QVariantMap> info = finalCut->infoDictionary(*app);
    if (!info)
        return std::nullopt;
    const QVariant version = info->value(QStringLiteral("CFBundleShortVersionString"));
    if (version.typeId() != QMetaType::QString)
        return std::nullopt;
    return version.toString();
}

void Catalog::refreshInstalledFCP() {
    std::optional<QString> installed = readInstalledFCP();
    if (installed == m_installedFCP)
        return;
    m_installedFCP = std::move(installed);
    Q_EMIT installedFCPChanged();
    Q_EMIT changed();
}

Catalog::UpdateStatus Catalog::updateStatus(const LibraryInfo& library) const {
    return updateStatus(library, m_installedFCP);
}

Catalog::UpdateStatus Catalog::updateStatus(const LibraryInfo& library,
                                            const std::optional<QString>& installed) {
    if (!installed || !library.fcpVersion)
        return UpdateStatus::unknown;
    const std::pair<qint64, qint64> libraryKey = versionKey(*library.fcpVersion);
    const std::pair<qint64, qint64> installedKey = versionKey(*installed);
    // Pairs compare by their first element, then their second: a library key of (10, 6) against an
    // installed key of (10, 7) gives needsUpdate.
    if (libraryKey < installedKey)
        return UpdateStatus::needsUpdate;
    if (libraryKey > installedKey)
        return UpdateStatus::tooNew;
    return UpdateStatus::current;
}

} // namespace pellimor
