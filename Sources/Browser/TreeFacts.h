#pragma once

#include "Browser/TreeQueries.h"
#include "Catalogue/Store/PluginCounter.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

namespace pellimor {

class Catalog;

// The catalogue's answers to the browser tree's questions, taken at one moment as a value, so
// the tree can be built on a worker: the mounted set, the drive roles, the installed Final Cut
// Pro and the plug-in counts of the libraries shown (the catalogue's digests, shared). The
// answers follow the catalogue's own rules (Catalog::isOnline, updateStatus, isBackupDrive,
// pluginStats) over what was taken.
//
// take() runs on the main thread, like every catalogue call; the answers may then be asked on
// several threads at once. isOnline() looks at the disk for a library whose drive is mounted.
class TreeFacts final : public TreeQueries {
public:
    TreeFacts() = default;
    // What `catalog` knows now about `libraries`. The plug-in counts are the catalogue's cached
    // ones, counted for a library first shown.
    static TreeFacts take(Catalog& catalog, const QList<LibraryInfo>& libraries);

    bool isOnline(const LibraryInfo& library) override;
    UpdateStatus updateStatus(const LibraryInfo& library) override;
    PluginStats pluginStats(const LibraryInfo& library) override;
    bool isBackupDrive(const LibraryInfo& library) override;
    std::optional<QString> installedFCP() override;
    quint64 pluginRevision() override { return m_pluginRevision; }
    bool answersConcurrently() const override { return true; }

private:
    QSet<QString> m_mounted;
    QString m_root; // VolumesRoot::root() when taken
    QMap<QString, QString> m_roles;
    std::optional<QString> m_installed;
    QHash<QString, PluginDigestPtr> m_digests; // by library path
    QHash<QString, PluginStats> m_plugins;     // by library path, without digests
    quint64 m_pluginRevision = 0;
};

} // namespace pellimor
