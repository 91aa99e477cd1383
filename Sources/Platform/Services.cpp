/*
 * Keeps the services in force for the whole process. The system set is built once, on first need,
 * by a function-local static; each ScopedServices saves the set and flag it found and puts them
 * back when destroyed, so overrides form a stack. services() answers the current override while
 * one is in force, else the system set.
 */
#include "Platform/Services.h"

#include "Platform/SystemServices.h"

#include <mutex>

namespace pellimor::platform {

namespace {

std::mutex g_mutex;
// Tells an override in force from none, since g_current alone is a default-built set of null
// pointers until an override fills it.
bool g_overridden = false;
Services g_current;

// A function-local static is initialised once, with thread-safe initialisation; the first
// ScopedServices builds it too, since it reads services() to fill its gaps.
Services& systemServices() {
    static Services s = Services::system();
    return s;
}

} // namespace

// Each call builds a new set of system objects; the set shared by the process is the one
// systemServices() keeps.
Services Services::system() {
    Services s;
    s.shell = std::make_shared<SystemFileManagerShell>();
    s.bundle = std::make_shared<SystemMainBundle>();
    s.settings = makeSystemSettingsStore();
    s.finalCut = makeSystemFinalCutApp();
    s.volumes = makeSystemVolumeFacts();
    s.videoFrames = makeSystemVideoFrames();
    s.accessibility = makeSystemAccessibility();
    s.mountWatcher = makeSystemMountWatcher();
    s.clock = makeSystemClock();
    s.updater = makeSystemUpdater();
    s.ejector = makeSystemEjector();
    s.rootFolder = makeSystemRootFolder();
    s.audioUnits = makeSystemAudioUnitRegistry();
    s.fxplugs = makeSystemFxPlugRegistry();
    s.trash = makeSystemTrash();
    s.machine = makeSystemMachineFacts();
    s.mail = makeSystemMailComposer();
    s.scriptedMove = makeSystemScriptedMove();
    s.languageModel = makeSystemLanguageModel();
    return s;
}

Services services() {
    {
        std::lock_guard lock(g_mutex);
        if (g_overridden)
            return g_current;
    }
    return systemServices();
}

ScopedServices::ScopedServices(Services replacement) {
    // Read before taking the lock, because services() locks g_mutex itself. When an override is
    // already in force, base is that override's set, so a nested override inherits the outer one's
    // fakes.
    Services base = services();
    std::lock_guard lock(g_mutex);
    // Both the set and the flag are saved, so ending the first override brings back "no override"
    // and services() answers the system set again.
    m_previous = g_current;
    m_hadOverride = g_overridden;
    // A test that names only clock keeps the other 18 members from base.
    if (!replacement.shell)
        replacement.shell = base.shell;
    if (!replacement.bundle)
        replacement.bundle = base.bundle;
    if (!replacement.settings)
        replacement.settings = base.settings;
    if (!replacement.finalCut)
        replacement.finalCut = base.finalCut;
    if (!replacement.volumes)
        replacement.volumes = base.volumes;
    if (!replacement.videoFrames)
        replacement.videoFrames = base.videoFrames;
    if (!replacement.accessibility)
        replacement.accessibility = base.accessibility;
    if (!replacement.mountWatcher)
        replacement.mountWatcher = base.mountWatcher;
    if (!replacement.clock)
        replacement.clock = base.clock;
    if (!replacement.updater)
        replacement.updater = base.updater;
    if (!replacement.ejector)
        replacement.ejector = base.ejector;
    if (!replacement.rootFolder)
        replacement.rootFolder = base.rootFolder;
    if (!replacement.audioUnits)
        replacement.audioUnits = base.audioUnits;
    if (!replacement.fxplugs)
        replacement.fxplugs = base.fxplugs;
    if (!replacement.trash)
        replacement.trash = base.trash;
    if (!replacement.machine)
        replacement.machine = base.machine;
    if (!replacement.mail)
        replacement.mail = base.mail;
    if (!replacement.scriptedMove)
        replacement.scriptedMove = base.scriptedMove;
    if (!replacement.languageModel)
        replacement.languageModel = base.languageModel;
    g_current = std::move(replacement);
    g_overridden = true;
}

// Puts back exactly what this override found; an outer override destroyed first would be brought
// back by the inner one's destructor, which is why they must end in reverse order.
ScopedServices::~ScopedServices() {
    std::lock_guard lock(g_mutex);
    g_current = std::move(m_previous);
    g_overridden = m_hadOverride;
}

} // namespace pellimor::platform
