#include "Browser/TreeFacts.h"

#include "Catalogue/Store/Catalog.h"
#include "Platform/VolumesRoot.h"

namespace pellimor {

TreeFacts TreeFacts::take(Catalog& catalog, const QList<LibraryInfo>& libraries) {
    TreeFacts facts;
    facts.m_mounted = catalog.mounted();
    facts.m_root = VolumesRoot::root();
    facts.m_roles = catalog.driveRoles();
    facts.m_installed = catalog.installedFCP();
    facts.m_pluginRevision = catalog.pluginStatsGeneration();
    // Where the catalogue works out its libraries' plug-in digests, their counts are read on the
    // worker; a catalogue without them (a counter that counts on the spot) is asked here.
    facts.m_digests = catalog.pluginDigests();
    if (facts.m_digests.isEmpty() && !catalog.isWorkingOutPlugins()) {
        facts.m_plugins.reserve(libraries.size());
        for (const LibraryInfo& library : libraries)
            facts.m_plugins.insert(library.path, catalog.pluginStats(library));
    }
    return facts;
}

bool TreeFacts::isOnline(const LibraryInfo& library) {
    return Catalog::isOnline(library, m_mounted, m_root);
}

UpdateStatus TreeFacts::updateStatus(const LibraryInfo& library) {
    return Catalog::updateStatus(library, m_installed);
}

PluginStats TreeFacts::pluginStats(const LibraryInfo& library) {
    if (m_digests.isEmpty())
        return m_plugins.value(library.path);
    // The latest digest's counts, as the catalogue answers while a newer one is worked out.
    const PluginDigestPtr digest = m_digests.value(library.path);
    return digest ? digest->stats : PluginStats();
}

bool TreeFacts::isBackupDrive(const LibraryInfo& library) {
    return Catalog::isBackupDrive(library, m_roles);
}

std::optional<QString> TreeFacts::installedFCP() {
    return m_installed;
}

} // namespace pellimor
