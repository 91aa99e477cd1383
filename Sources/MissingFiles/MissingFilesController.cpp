/*
 * Drives the missing-files sheet from the main thread. Each user action edits MissingSheetState
 * and emits changed(), while reading broken links, searching and repairing run on workPool() over
 * values copied first. Each worker posts its result back through mainThread(), and the posted call
 * reaches the controller only through a QPointer, so a controller already deleted gets nothing.
 * m_loadsOut, m_searchesOut and the state's working flag count work still out; the arrival
 * handlers lower them even after close(), and deleteWhenDone() deletes the controller only once it
 * is closed and all are at rest.
 */
#include "MissingFiles/MissingFilesController.h"

#include "App/AppAction.h"
#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Store/Catalog.h"
#include "MissingFiles/MissingFiles.h"
#include "Platform/Services.h"
#include "Support/AtomicFile.h"
#include "Support/WorkPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <utility>

namespace pellimor {

namespace {

// Runs calls on the main thread through the application's event loop, which outlives every
// controller; each call checks that its controller is still there. Called from workers.
MissingFiles::Post mainThread() {
    // Without an application instance there is no event loop to run the call in, so the call is
    // dropped and that work's result is never delivered.
    return [](std::function<void()> call) {
        if (QCoreApplication* app = QCoreApplication::instance())
            MissingFiles::postTo(app)(std::move(call));
    };
}

} // namespace

MissingFilesController::MissingFilesController(Catalog& catalog, MissingRequest request, QObject* parent)
    : QObject(parent), m_catalog(&catalog), m_request(std::move(request)) {
    // The drives offered as places follow the drives plugged in.
    connect(&catalog, &Catalog::mountedChanged, this, &MissingFilesController::changed);
}

QList<MissingFile> MissingFilesController::files() const {
    return MissingSheet::files(m_state);
}

QList<MissingSheet::Place> MissingFilesController::places() const {
    return MissingSheet::places(QDir::homePath(), AppAction::mountedVolumes(), m_state.extra);
}

void MissingFilesController::start() {
    load();
}

// Only online libraries are read; the rest are counted as skipped, e.g. five requested with three
// online gives skipped 2. The counter rises before the worker starts, so deleteWhenDone cannot
// delete the controller while the read is still out.
void MissingFilesController::load() {
    if (!m_catalog)
        return;
    QList<LibraryInfo> online;
    for (const LibraryInfo& library : m_request.libraries)
        if (m_catalog->isOnline(library))
            online.append(library);
    const int skipped = int(m_request.libraries.size() - online.size());
    ++m_loadsOut;
    const QPointer<MissingFilesController> self(this);
    workPool()->start([self, online, skipped] {
        const QList<MissingFile> files = MissingFiles::collect(online);
        mainThread()([self, files, skipped] {
            if (self)
                self->loadArrived(files, skipped);
        });
    });
}

// Lowers the counter even after close(), so the controller can still delete itself; a closed sheet
// drops the files. A repair's note is shown only when no other read is out, so with two reloads in
// flight the note waits for the later one.
void MissingFilesController::loadArrived(const QList<MissingFile>& files, int skipped) {
    --m_loadsOut;
    if (!m_closed) {
        m_state.all = files;
        m_state.skipped = skipped;
        m_state.loading = false;
        const bool repaired = m_noteAfterLoad && m_loadsOut == 0;
        if (repaired)
            m_state.note = std::exchange(m_noteAfterLoad, std::nullopt);
        Q_EMIT changed();
        Q_EMIT loaded();
        if (repaired)
            Q_EMIT repairFinished();
    }
    deleteWhenDone();
}

// Refused while searching, because find() has already copied the filter and the places. Setting
// the same value again emits nothing.
void MissingFilesController::setDrive(const QString& drive) {
    if (m_state.searching || drive == m_state.drive)
        return;
    m_state.drive = drive;
    Q_EMIT changed();
}

void MissingFilesController::setUseCatalog(bool on) {
    if (m_state.searching || on == m_state.useCatalog)
        return;
    m_state.useCatalog = on;
    Q_EMIT changed();
}

void MissingFilesController::setChosen(const QString& path, bool on) {
    if (m_state.searching)
        return;
    if (on)
        m_state.chosen.insert(path);
    else
        m_state.chosen.remove(path);
    Q_EMIT changed();
}

void MissingFilesController::addFolders(const QStringList& folders) {
    if (m_state.searching)
        return;
    MissingSheet::addFolders(m_state, folders);
    Q_EMIT changed();
}

// Unlike the choices above, the selection may change during a search.
void MissingFilesController::setSelection(const QSet<QString>& ids) {
    if (ids == m_state.selection)
        return;
    m_state.selection = ids;
    Q_EMIT changed();
}

// A pick is kept only for a known row and a path that realPlaces still reports among that row's
// found texts. Otherwise the call returns without emitting changed(), so a stale pick from the
// view is dropped.
void MissingFilesController::setPick(const QString& id, const std::optional<QString>& path) {
    if (path) {
        const auto file = std::find_if(m_state.all.cbegin(), m_state.all.cend(),
                                       [&](const MissingFile& each) { return each.id() == id; });
        if (file == m_state.all.cend() ||
            !MissingFiles::realPlaces(*file, MissingSheet::foundList(m_state, *file)).contains(*path))
            return;
        m_state.picked.insert(id, *path);
    } else {
        m_state.picked.remove(id);
    }
    Q_EMIT changed();
}

void MissingFilesController::find() {
    if (!m_catalog || !MissingSheet::canFind(m_state))
        return;
    m_state.searching = true;
    m_state.note.reset();
    // The search's note replaces a repair's that has not shown yet.
    m_noteAfterLoad.reset();
    m_state.progress.clear();
    m_state.found.clear();
    m_state.searchedIn.reset();
    m_state.picked.clear();
    // The earlier search's flag stays as it was: a new search has a flag of its own.
    m_state.stop = std::make_shared<MissingFiles::Stop>();

    // What the search works on, taken now: later changes of the catalogue or the drives do not
    // reach a search under way.
    const QList<MissingFile> wanted = files();
    const bool useCatalog = m_state.useCatalog;
    // The media list is copied only when the catalogue is searched; otherwise the worker gets an
    // empty list and searchCatalog is not called.
    const QList<Catalog::MediaEntry2> media = useCatalog ? m_catalog->media() : QList<Catalog::MediaEntry2>();
    MissingFiles::LibraryTable libs;
    for (const LibraryInfo& library : m_catalog->libraries())
        libs.insert(library.path, {library.name, library.volumeName, m_catalog->isOnline(library)});
    const QStringList roots = MissingSheet::roots(places(), m_state.chosen);
    const QStringList searched = MissingSheet::searched(useCatalog, roots);
    QSet<QString> names;
    for (const MissingFile& file : wanted)
        names.insert(file.wantedName());
    const std::shared_ptr<const MissingFiles::Stop> stop = m_state.stop;

    // Counted before the worker starts; searchArrived lowers it, even after close().
    ++m_searchesOut;
    const QPointer<MissingFilesController> self(this);
    workPool()->start([self, wanted, useCatalog, media, libs, roots, searched, names, stop] {
        const MissingFiles::Post post = mainThread();
        // The next post captures result by value, so catalogueArrived receives only the
        // catalogue's candidates while the walk goes on adding to this worker's own copy.
        MissingFiles::Found result =
            useCatalog ? MissingFiles::searchCatalog(wanted, media, libs) : MissingFiles::Found();
        // Posted before the walk starts, so the catalogue's candidates come before any hit.
        post([self, result] {
            if (self)
                self->catalogueArrived(result);
        });
        MissingFiles::searchFolders(
            roots, names, stop, result, post,
            [self](const QString& name, const QString& path) {
                if (self)
                    self->hitArrived(name, path);
            },
            [self](const QString& text) {
                if (self)
                    self->progressArrived(text);
            });
        // Posted last through the same executor, so it runs after every hit and progress call. Its
        // result holds the catalogue's candidates plus every text the walk added.
        post([self, result, searched] {
            if (self)
                self->searchArrived(result, searched);
        });
    });
    Q_EMIT changed();
}

// Late calls are dropped once searching is off or the sheet is closed.
void MissingFilesController::catalogueArrived(const MissingFiles::Found& found) {
    if (m_closed || !m_state.searching)
        return;
    m_state.found = found;
    Q_EMIT changed();
}

// add() keeps each list free of repeats and at most kMaxFound long, the same rule the worker's own
// dictionary follows.
void MissingFilesController::hitArrived(const QString& name, const QString& path) {
    if (m_closed || !m_state.searching)
        return;
    MissingFiles::add(path, name, m_state.found);
    Q_EMIT changed();
}

void MissingFilesController::progressArrived(const QString& text) {
    if (m_closed || !m_state.searching)
        return;
    m_state.progress = text;
    Q_EMIT changed();
}

// The final dictionary replaces what the hits built. The note counts the rows shown under the
// current drive filter and tells whether the search was stopped.
void MissingFilesController::searchArrived(const MissingFiles::Found& found, const QStringList& searched) {
    --m_searchesOut;
    if (m_closed) {
        deleteWhenDone();
        return;
    }
    m_state.found = found;
    m_state.searchedIn = searched;
    m_state.searchedOnce = true;
    m_state.searching = false;
    const QList<MissingFile> shown = files();
    m_state.note = MissingSheet::searchNote(MissingSheet::counts(m_state, shown), shown.size(),
                                            m_state.stop->requested());
    Q_EMIT changed();
    Q_EMIT searchFinished();
}

void MissingFilesController::stop() {
    if (!m_state.searching)
        return;
    m_state.stop->request();
    Q_EMIT changed();
}

// The items are fixed here, so the answer repairs exactly the rows the question counted, even if
// the found lists change while the question is open.
std::optional<MissingSheet::RepairQuestion> MissingFilesController::askRepair(MissingFiles::RepairMode mode) {
    if (!MissingSheet::canRepair(m_state))
        return std::nullopt;
    const QList<MissingSheet::RepairEntry> entries = MissingSheet::repairable(m_state);
    if (entries.isEmpty())
        return std::nullopt;
    m_state.pendingRepair = mode;
    m_asked = MissingSheet::items(entries);
    Q_EMIT changed();
    return MissingSheet::question(m_state, entries);
}

// Both the mode and the items are cleared whatever the answer, so a second answer finds no pending
// mode and returns at once.
void MissingFilesController::answerRepair(bool confirmed) {
    const std::optional<MissingFiles::RepairMode> mode = std::exchange(m_state.pendingRepair, std::nullopt);
    const QList<MissingFiles::RepairItem> items = std::exchange(m_asked, {});
    if (!mode)
        return;
    // Whatever began while the question was open (a search) keeps the repair from starting.
    if (!confirmed || !m_catalog || !MissingSheet::canRepair(m_state) || items.isEmpty()) {
        Q_EMIT changed();
        return;
    }
    m_state.working = true;
    m_state.note.reset();
    const QString logPath = MissingSheet::repairLogPath(m_catalog->dir());
    const MissingFiles::RepairMode run = *mode;
    const QPointer<MissingFilesController> self(this);
    workPool()->start([self, items, run, logPath] {
        // true makes the engine refuse to start while Final Cut Pro runs.
        const MissingFiles::RepairResult result = MissingFiles::repair(items, run, true, logPath);
        mainThread()([self, run, result] {
            if (self)
                self->repairArrived(run, result);
        });
    });
    Q_EMIT changed();
}

// working goes off before deleteWhenDone, which would otherwise never see the controller idle.
void MissingFilesController::repairArrived(MissingFiles::RepairMode mode,
                                           const MissingFiles::RepairResult& result) {
    m_state.working = false;
    const QString note = MissingSheet::repairNote(mode, result);
    // The catalogue follows the libraries on disk whether or not the sheet is still open.
    if (m_catalog)
        for (const LibraryInfo& library : MissingSheet::toReread(result.libraries, m_catalog->libraries()))
            m_catalog->reread(library, std::nullopt);
    if (!m_closed) {
        m_state.selection.clear();
        // The repaired links drop out of the list; the rows left keep what was found for them.
        m_noteAfterLoad = note;
        load();
        Q_EMIT changed();
    }
    deleteWhenDone();
}

void MissingFilesController::save(const QString& path) {
    const QString text = MissingFiles::report(files(), m_state.found, m_state.searchedIn, m_state.picked);
    // Replaced whole or not at all: a failure leaves an earlier file of that name as it was.
    if (const Result<void> written = AtomicFile::writeGivingReason(path, text.toUtf8()); written) {
        m_state.note = MissingSheet::savedNote(QFileInfo(path).fileName());
    } else {
        // The user just chose the file, so the note and the log line give only the reason.
        m_state.note = MissingSheet::saveFailedNote(written.error());
        ErrorLog::log(ErrorLog::Level::error, QStringLiteral("missing-files"),
                      MissingSheet::saveFailedMessage(written.error()));
    }
    Q_EMIT changed();
}

// previewURL holds the path only for the duration of the open call.
void MissingFilesController::quickLook(const QString& path) {
    m_state.previewURL = path;
    if (const std::shared_ptr<platform::FileManagerShell> shell = platform::services().shell)
        shell->open(*m_state.previewURL);
    // The file is open in its own application now; nothing here stays tied to it.
    m_state.previewURL.reset();
}

void MissingFilesController::reveal(const QString& path) {
    if (const std::shared_ptr<platform::FileManagerShell> shell = platform::services().shell)
        shell->reveal(path);
}

// The stop flag is set first, so a walk still running ends at its next entry; the controller is
// deleted now only if nothing is still out.
void MissingFilesController::close() {
    m_state.stop->request();
    m_closed = true;
    deleteWhenDone();
}

// The deletion runs later from the event loop; any posted call that arrives after it finds the
// QPointer null and does nothing.
void MissingFilesController::deleteWhenDone() {
    if (m_closed && isIdle())
        deleteLater();
}

} // namespace pellimor
