#include "Support/MallocTuning.h"

#include <QFile>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

namespace pellimor::MallocTuning {

namespace {

#ifdef TOVLIN_MALLOC_THRESHOLDS
// Freed memory stays with the process until this much lies free at the top of a heap.
constexpr int kTrimThreshold = 256 * 1024 * 1024;
// Blocks this large and larger get mappings of their own, as the largest (the catalogue's
// file and its text, whole media lists) always did; smaller ones come from the heaps. Fixed,
// so it no longer moves with what was freed last. 32 MiB is the most glibc takes.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
#endif

std::atomic<bool> applied{false};

constexpr char kHugePages[] = "glibc.malloc.hugetlb=1";

} // namespace

void apply() {
#ifdef TOVLIN_MALLOC_THRESHOLDS
    if (applied.exchange(true))
        return;
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
#endif
}

std::optional<QByteArray> hugePagesTunables(const char* tunables, const QByteArray& hugePageSetting) {
    // The setting names every mode and brackets the one in force: "always [madvise] never".
    if (!hugePageSetting.contains("[madvise]"))
        return std::nullopt;
    const QByteArray before(tunables ? tunables : "");
    if (before.contains("glibc.malloc.hugetlb"))
        return std::nullopt;
    return before.isEmpty() ? QByteArray(kHugePages) : before + ':' + kHugePages;
}

std::optional<QByteArray> hugePagesTunablesHere() {
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!setting.open(QIODevice::ReadOnly))
        return std::nullopt;
    return hugePagesTunables(std::getenv("GLIBC_TUNABLES"), setting.readAll());
}

void startWithHugePages(char** argv) {
#if defined(TOVLIN_MALLOC_THRESHOLDS) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const char* before = std::getenv("GLIBC_TUNABLES");
    if (before && std::strcmp(before, kHugePages) == 0) {
        // Started again with the tunable added to none: glibc has read it, and the programs
        // started from here get the environment without it.
        ::unsetenv("GLIBC_TUNABLES");
        return;
    }
    const std::optional<QByteArray> tunables = hugePagesTunablesHere();
    if (!tunables)
        return;
    const QByteArray kept(before ? before : "");
    ::setenv("GLIBC_TUNABLES", tunables->constData(), 1);
    ::execv("/proc/self/exe", argv);
    // It could not start again: it goes on with small pages, and the environment as it was.
    if (before)
        ::setenv("GLIBC_TUNABLES", kept.constData(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}

QString description() {
#ifdef TOVLIN_MALLOC_THRESHOLDS
    if (applied.load())
        return QStringLiteral("glibc malloc, trim threshold %1 MiB and mmap threshold %2 MiB set at start-up")
            .arg(kTrimThreshold / (1024 * 1024))
            .arg(kMmapThreshold / (1024 * 1024));
#endif
    return QStringLiteral("glibc malloc");
}

} // namespace pellimor::MallocTuning
