#include "Catalogue/Store/Catalog.h"
#include "Support/WorkPool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

namespace pellimor {

namespace {

// A batch of a scan rarely holds more; a larger one grows the copy once more, as any list.
qsizetype roomToGrow(qsizetype size) {
    return std::max<qsizetype>(1024, size / 8);
}

// A spare nobody took (the scan ended, or nothing shares the list) is let go after this.
constexpr std::chrono::seconds kSpareKept(5);

} // namespace

void Catalog::takeSpareLibraries() {
    if (m_spareLibraries.isEmpty() && m_spareLibraries.capacity() == 0)
        return;
    QList<LibraryInfo> spare = std::exchange(m_spareLibraries, {});
    const bool copiesThisList = m_spareRevision == m_librariesRevision && spare.size() == m_libraries.size();
    m_spareRevision = ~quint64(0);
    // Unshared, the list grows in place anyway.
    if (copiesThisList && !m_libraries.isDetached())
        std::swap(m_libraries, spare);
    // Whichever is let go may hold the last reference to thousands of records.
    releaseOnPool(std::move(spare));
}

void Catalog::prepareSpareLibraries() {
    QObject* const mainThreadContext = QCoreApplication::instance();
    if (!m_isScanning || !mainThreadContext)
        return;
    const quint64 generation = ++m_spareGeneration;
    const quint64 revision = m_librariesRevision;
    const QPointer<Catalog> catalog(this);
    // The worker only reads the records: the list it holds is shared, so the main thread
    // copies before it changes anything in it. The worker's reference goes back with the copy
    // and is let go on the main thread: let go on the worker, the main thread could find the
    // list unshared and move its records while nothing orders that after the worker's reads.
    workPool()->start([catalog, mainThreadContext, generation, revision, source = m_libraries]() mutable {
        QList<LibraryInfo> copy;
        copy.reserve(source.size() + roomToGrow(source.size()));
        for (const LibraryInfo& library : std::as_const(source))
            copy.append(library);
        QMetaObject::invokeMethod(
            mainThreadContext,
            [catalog, generation, revision, copy = std::move(copy), source = std::move(source)]() mutable {
                Catalog* const self = catalog.data();
                // Still the catalogue's list, it is only counted down here; a list replaced
                // since may be held by nothing else, and its records go on the pool.
                if (self && source.constData() == self->m_libraries.constData())
                    source = {};
                else
                    releaseOnPool(std::move(source));
                if (!self || generation != self->m_spareGeneration || revision != self->m_librariesRevision) {
                    releaseOnPool(std::move(copy));
                    return;
                }
                releaseOnPool(std::exchange(self->m_spareLibraries, std::move(copy)));
                self->m_spareRevision = revision;
                QTimer::singleShot(kSpareKept, self, [self, generation] {
                    if (generation == self->m_spareGeneration && self->m_spareRevision != ~quint64(0)) {
                        self->m_spareRevision = ~quint64(0);
                        releaseOnPool(std::exchange(self->m_spareLibraries, {}));
                    }
                });
            },
            Qt::QueuedConnection);
    });
}

} // namespace pellimor
