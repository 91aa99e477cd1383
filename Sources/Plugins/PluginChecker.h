#pragma once

#include "Catalogue/Records/PluginUse.h"
#include "Plugins/PluginStatus.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace pellimor {

namespace platform {
class AudioUnitRegistry;
class FxPlugRegistry;
} // namespace platform

// Where the checks look: the template and FxPlug folders and the two registries, as they stand
// when it is made. A plain value: made on the main thread (the services and HOME of that
// moment), then read from any thread.
struct PluginProbe {
    QString userTemplates;
    QString systemTemplates;
    QStringList fxplugFolders; // the system-wide one, then the user's
    std::shared_ptr<platform::AudioUnitRegistry> audioUnits;
    std::shared_ptr<platform::FxPlugRegistry> fxplugs;

    // From the services and folders in force now.
    static PluginProbe current();

    // The status of one identifier, from it alone (see PluginChecker::compute); the FxPlug
    // index is asked of `fxplug` only for an FxPlug identifier.
    template <typename FxPlug> PluginStatus compute(const QString& id, FxPlug&& fxplug) const;
    PluginStatus templateStatus(const QString& rest) const;
    PluginStatus pathStatus(const QString& path) const;
    PluginStatus audioUnitStatus(const QString& id) const;
    static PluginStatus fxplugStatus(const QString& id, const QSet<QString>& index);
    // The FxPlug index this probe sees (FxPlugIndex::build over its folders and registry).
    QSet<QString> buildFxPlugIndex() const;
};

// A copy of the checker's answers, for checks made off the main thread. A plain value.
struct PluginAnswers {
    QHash<QString, PluginStatus> cache;
    std::optional<QSet<QString>> fxplugIndex;
    quint64 generation = 0; // the checker's, when copied
    PluginProbe probe;
};

// Checks made from a copy of the answers, on any thread (one at a time): an identifier the copy
// holds is answered from it, any other is computed as the checker would and kept, so the
// checker can take in what was learnt (PluginChecker::takeIn).
class PluginAsker {
public:
    explicit PluginAsker(PluginAnswers answers) : m_answers(std::move(answers)) {}

    PluginStatus status(const QString& id);

    // What was worked out beyond the copy: the new answers, and the FxPlug index when it was
    // built here.
    struct Found {
        QHash<QString, PluginStatus> answers;
        std::optional<QSet<QString>> fxplugIndex;
        quint64 generation = 0;
    };
    Found found() const;

private:
    PluginAnswers m_answers;
    QHash<QString, PluginStatus> m_found;
    bool m_builtIndex = false;
};

// Decides whether the plug-in a library names is installed on this computer, and keeps every
// answer until the user asks for a recheck: installing or removing a plug-in while the
// program runs changes nothing until then.
//
// One shared instance; main thread only, without a lock. Work off the main thread checks from
// a copy (answers()) and hands back what it learnt (takeIn()).
class PluginChecker final {
public:
    static PluginChecker& shared();

    PluginChecker(const PluginChecker&) = delete;
    PluginChecker& operator=(const PluginChecker&) = delete;

    // Each identifier checked since the last recheck, exactly as stored, with its answer.
    const QHash<QString, PluginStatus>& cache() const { return m_cache; }
    // The upper-case identifiers of the FxPlug plug-ins present, once built; nothing before the
    // first FxPlug identifier is checked after start or a recheck.
    const std::optional<QSet<QString>>& fxplugIndex() const { return m_fxplugIndex; }

    // The answer for the use's identifier: the one in cache() when there is one, else
    // compute(use), which is then kept there. Every check on the main thread goes through here.
    PluginStatus status(const PluginUse& use);

    // The status of the use's identifier, computed from that alone (the other fields are not
    // read), without the cache; installed, missing or unverified:
    //   "~/" + rest    a Motion template: installed when anything is at the user's template
    //                  folder + rest, else at the system-wide one + rest; else missing
    //   "/"...         a plug-in at that path: installed when anything is there, else missing
    //   "AudioUnit:"   asked of the Audio Unit registry by the three codes: installed when a
    //                  component matches, missing when none does; unverified when the codes
    //                  cannot be read, one is not printable, or there is no registry to ask
    //   "FxPlug:"      installed when the upper-cased rest is in fxplug(), else unverified:
    //                  an FxPlug plug-in is never called missing
    //   anything else  unverified
    // The prefixes are tested in that order, case-sensitively. Paths are joined as plain text
    // and looked at as they stand.
    PluginStatus compute(const PluginUse& use);

    // fxplugIndex(), built first when there is none (FxPlugIndex::build(): the folders, and
    // the registry's tool run once, synchronously).
    const QSet<QString>& fxplug();

    // A copy of the answers, with the places and registries to check the others with.
    PluginAnswers answers() const;
    // Takes in what checks off the main thread learnt: answers for identifiers not known yet
    // (one known already stays as it is), and the FxPlug index when there is none. Nothing when
    // the answers were forgotten since the copy was made; says whether it took them.
    bool takeIn(const PluginAsker::Found& found);
    // Grows with every recheck.
    quint64 generation() const { return m_generation; }

private:
    PluginChecker() = default;

    // Only the catalogue's recheck starts afresh (through the counter it is given), so every
    // view's answers change together.
    friend struct PackStats;
    void forget();

    QHash<QString, PluginStatus> m_cache;
    std::optional<QSet<QString>> m_fxplugIndex;
    quint64 m_generation = 1;
};

template <typename FxPlug> PluginStatus PluginProbe::compute(const QString& id, FxPlug&& fxplug) const {
    if (id.startsWith(QLatin1String("~/")))
        return templateStatus(id.mid(2));
    if (id.startsWith(QLatin1Char('/')))
        return pathStatus(id);
    if (id.startsWith(QLatin1String("AudioUnit:")))
        return audioUnitStatus(id);
    if (id.startsWith(QLatin1String("FxPlug:")))
        return fxplugStatus(id, fxplug());
    return PluginStatus::unverified;
}

} // namespace pellimor
