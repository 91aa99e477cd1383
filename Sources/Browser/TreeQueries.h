#pragma once

#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Records/PluginStats.h"
#include "Catalogue/Records/UpdateStatus.h"

#include <QString>
#include <optional>

namespace pellimor {

// What building the library browser's tree asks the catalogue about its libraries. The window
// answers with TreeFacts taken from its Catalog; tests answer with a fake, so the build stays
// a function of plain inputs. Called on the thread that builds.
class TreeQueries {
public:
    virtual ~TreeQueries() = default;

    // The library's drive is connected and the bundle is there.
    virtual bool isOnline(const LibraryInfo& library) = 0;
    // Against the installed Final Cut Pro.
    virtual UpdateStatus updateStatus(const LibraryInfo& library) = 0;
    // Its plug-in packs that are missing or incomplete here.
    virtual PluginStats pluginStats(const LibraryInfo& library) = 0;
    // Its drive is marked as backup.
    virtual bool isBackupDrive(const LibraryInfo& library) = 0;
    // The installed Final Cut Pro's version; nothing when none is installed.
    virtual std::optional<QString> installedFCP() = 0;
    // A number that changes whenever an answer of pluginStats() may have changed: the counts
    // are worked out after a library is read, so a tree built before they came must be built
    // again.
    virtual quint64 pluginRevision() { return 0; }
    // Whether the questions may be asked from several threads at once, as a large catalogue's
    // build asks them of every library.
    virtual bool answersConcurrently() const { return false; }
};

} // namespace pellimor
