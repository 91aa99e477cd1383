/*
 * Decides whether plug-ins are installed. PluginProbe captures where to look and works out one
 * identifier's status. PluginChecker is the main-thread singleton: it caches answers by identifier
 * and builds the FxPlug index lazily. PluginAsker works off the main thread from a PluginAnswers
 * copy and keeps new answers apart, so that takeIn can merge them back. A generation counter links
 * them: forget() bumps it, and takeIn rejects anything found under an older generation.
 */
#include "Plugins/PluginChecker.h"

#include "Catalogue/Reader/Plugins.h"
#include "Platform/AudioUnitRegistry.h"
#include "Platform/Services.h"
#include "Plugins/FxPlugIndex.h"
#include "Plugins/PluginPlaces.h"

#include <QFileInfo>

namespace pellimor {

namespace {

// Anything at all: a file, a folder, or a link that leads to one.
bool exists(const QString& path) {
    // The check follows symbolic links, so a link whose target is missing counts as absent.
    return QFileInfo::exists(path);
}

} // namespace

// ---- PluginProbe --------------------------------------------------------------------------

PluginProbe PluginProbe::current() {
    PluginProbe probe;
    probe.userTemplates = PluginPlaces::userTemplates();
    probe.systemTemplates = PluginPlaces::systemTemplates();
    probe.fxplugFolders = {PluginPlaces::systemFxPlug(), PluginPlaces::userFxPlug()};
    const platform::Services services = platform::services();
    probe.audioUnits = services.audioUnits;
    probe.fxplugs = services.fxplugs;
    return probe;
}

PluginStatus PluginProbe::templateStatus(const QString& rest) const {
    // The user's folder is checked first, but either location is enough for installed.
    if (exists(userTemplates + rest) || exists(systemTemplates + rest))
        return PluginStatus::installed;
    return PluginStatus::missing;
}

PluginStatus PluginProbe::pathStatus(const QString& path) const {
    return exists(path) ? PluginStatus::installed : PluginStatus::missing;
}

PluginStatus PluginProbe::audioUnitStatus(const QString& id) const {
    const std::optional<Plugins::AudioUnitCodes> codes = Plugins::parseAudioUnit(id);
    if (!codes)
        return PluginStatus::unverified;
    // A code that is not printable comes back as "0x" and eight digits: not one to ask for.
    for (const QString* code : {&codes->type, &codes->subtype, &codes->manufacturer}) {
        if (code->size() != 4)
            return PluginStatus::unverified;
    }
    // With no Audio Unit registry among the services, nothing can be asked, so the result stays
    // undecided.
    if (!audioUnits)
        return PluginStatus::unverified;
    using Registry = platform::AudioUnitRegistry;
    const std::optional<qsizetype> matches =
        audioUnits->matchCount(Registry::fourCharCode(codes->type), Registry::fourCharCode(codes->subtype),
                               Registry::fourCharCode(codes->manufacturer));
    // Without a registry to ask, nobody can tell: calling it missing would mark every Audio
    // Unit of every library as a false alarm.
    if (!matches)
        return PluginStatus::unverified;
    return *matches > 0 ? PluginStatus::installed : PluginStatus::missing;
}

PluginStatus PluginProbe::fxplugStatus(const QString& id, const QSet<QString>& index) {
    // The prefix "FxPlug:" is seven characters long, so "FxPlug:ab12" looks up "AB12" in the
    // upper-case index.
    static const qsizetype prefix = QStringLiteral("FxPlug:").size();
    // Because an FxPlug that is not in the index may still exist where the index cannot see it, it
    // is reported as unverified, never missing.
    return index.contains(id.mid(prefix).toUpper()) ? PluginStatus::installed : PluginStatus::unverified;
}

QSet<QString> PluginProbe::buildFxPlugIndex() const {
    return FxPlugIndex::build(fxplugFolders, fxplugs.get());
}

// ---- PluginAsker --------------------------------------------------------------------------

PluginStatus PluginAsker::status(const QString& id) {
    // Answers copied from the checker take precedence, then answers worked out here before; only
    // new identifiers reach the probe.
    const auto known = m_answers.cache.constFind(id);
    if (known != m_answers.cache.constEnd())
        return known.value();
    const auto found = m_found.constFind(id);
    if (found != m_found.constEnd())
        return found.value();
    const PluginStatus answer = m_answers.probe.compute(id, [this]() -> const QSet<QString>& {
        // The index is built at most once per asker, and only when an FxPlug identifier comes up;
        // m_builtIndex records that it was built here, so found() can return it.
        if (!m_answers.fxplugIndex) {
            m_answers.fxplugIndex = m_answers.probe.buildFxPlugIndex();
            m_builtIndex = true;
        }
        return *m_answers.fxplugIndex;
    });
    m_found.insert(id, answer);
    return answer;
}

PluginAsker::Found PluginAsker::found() const {
    Found f;
    f.answers = m_found;
    // An index that came with the copy is not sent back, because the checker already has it or has
    // since dropped it.
    if (m_builtIndex)
        f.fxplugIndex = m_answers.fxplugIndex;
    f.generation = m_answers.generation;
    return f;
}

// ---- PluginChecker ------------------------------------------------------------------------

PluginChecker& PluginChecker::shared() {
    // A function-local static is created on first use and lives until the program exits.
    static PluginChecker checker;
    return checker;
}

PluginStatus PluginChecker::status(const PluginUse& use) {
    // The cache is keyed by identifier only, so two uses with the same id share one answer
    // whatever their other fields.
    const auto cached = m_cache.constFind(use.id);
    if (cached != m_cache.constEnd())
        return cached.value();
    const PluginStatus answer = compute(use);
    m_cache.insert(use.id, answer);
    return answer;
}

PluginStatus PluginChecker::compute(const PluginUse& use) {
    // The places are read afresh for each check, as the checks always have: HOME and the
    // services may change between two of them.
    return PluginProbe::current().compute(use.id, [this]() -> const QSet<QString>& { return fxplug(); });
}

const QSet<QString>& PluginChecker::fxplug() {
    // The index is built once and kept until forget(); installing a plug-in in between changes
    // nothing.
    if (!m_fxplugIndex)
        m_fxplugIndex = FxPlugIndex::build();
    return *m_fxplugIndex;
}

PluginAnswers PluginChecker::answers() const {
    PluginAnswers copy;
    copy.cache = m_cache;
    copy.fxplugIndex = m_fxplugIndex;
    copy.generation = m_generation;
    // The probe reflects the folders and services as they are at copy time; the asker never reads
    // them again.
    copy.probe = PluginProbe::current();
    return copy;
}

bool PluginChecker::takeIn(const PluginAsker::Found& found) {
    // Answers copied before a forget() are stale, so they are rejected as a whole.
    if (found.generation != m_generation)
        return false;
    for (auto answer = found.answers.cbegin(); answer != found.answers.cend(); ++answer) {
        // An answer already cached on the main thread wins over one found off it.
        if (!m_cache.contains(answer.key()))
            m_cache.insert(answer.key(), answer.value());
    }
    if (found.fxplugIndex && !m_fxplugIndex)
        m_fxplugIndex = found.fxplugIndex;
    return true;
}

void PluginChecker::forget() {
    m_cache.clear();
    m_fxplugIndex.reset();
    // Bumping the generation makes every outstanding asker's findings fail takeIn's check.
    ++m_generation;
}

} // namespace pellimor
