#pragma once

#include "Catalogue/Records/EventInfo.h"
#include "Catalogue/Records/LibraryInfo.h"
#include "Catalogue/Records/PluginStats.h"

#include <QList>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace pellimor {

// What the plug-in tool works out from one read of a library: its counts, and (in the tool's
// own subclass) its packs and their health. Kept beside the library's entry as derived state,
// never saved; made off the main thread, then never changed, so a copy of the pointer may be
// read from any thread.
struct PluginDigest {
    virtual ~PluginDigest() = default;
    // The events it was worked out from. A record that shares them (a copy of that record,
    // however renamed or moved) has the same uses; holding them keeps their identity.
    QList<EventInfo> events;
    // The install answers it was worked out with (Catalog::pluginAnswers()).
    quint64 answers = 0;
    PluginStats stats;
    // Some project's plug-ins were never read.
    bool notRead = false;

    // Whether it holds for `library` under the answers of generation `generation`.
    bool standsFor(const LibraryInfo& library, quint64 generation) const {
        return answers == generation && events.size() == library.events.size() &&
               events.constData() == library.events.constData();
    }
};
using PluginDigestPtr = std::shared_ptr<const PluginDigest>;

// One batch of digests worked out off the main thread, from the install answers as they stood
// when the batch was made (on the main thread).
class PluginWork {
public:
    virtual ~PluginWork() = default;
    // The digest of one record, stamped with the batch's generation. One thread at a time.
    virtual PluginDigestPtr digest(const LibraryInfo& library) = 0;
    // Main thread, once the batch is done: hands over what its checks learnt, unless the
    // answers were forgotten since the batch was made.
    virtual void finish() = 0;
};

// Where the catalogue's plug-in counts come from: the plug-in checker, a tool above the
// catalogue, which the application installs (Catalog::setPluginCounter). Every call is made on
// the main thread.
struct PluginCounter {
    // One library's packs by health, asked only when the counts are not cached.
    std::function<PluginStats(const LibraryInfo& library)> count;
    // Drops every answer the counter keeps, so the next counts ask everything again.
    std::function<void()> forget;
    // Optional: a batch for the answers of `generation`. With it the catalogue works out every
    // library's digest on a worker as the library is read (and all of them again after a
    // recheck), and Catalog::pluginStats() never counts on the main thread.
    std::function<std::shared_ptr<PluginWork>(quint64 generation)> work;
};

} // namespace pellimor
