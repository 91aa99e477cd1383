#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How the C library's allocator is set up for this program, once, before anything allocates in
// earnest. glibc hands memory back to the system whenever enough lies free at the top of a
// heap, and reading many library databases one after another frees and takes back the same
// memory over and over; a higher trim threshold keeps it. Measured against glibc as it is and
// against jemalloc and mimalloc (bench/compare-allocators.sh), this made the first scan and the
// media lists' load faster and left the catalogue's save and load as they were, for a few per
// cent more peak memory, where both other allocators made the save and the load slower.
//
// A build configured with -DTOVLIN_ALLOCATOR=glibc leaves glibc as it is.
namespace pellimor::MallocTuning {

// Sets the thresholds. Call first thing in main(); later calls change nothing.
void apply();

// Where the system gives huge pages only to memory that asks for them (transparent huge pages
// set to "madvise"), the heaps ask: at 50,000 libraries the process holds 5 GB, and ending it
// meant the system freeing 1.3 million small pages, most of a quit's time; large pages also
// make the load's lookups across the catalogue cheaper. glibc asks when its tunable
// "glibc.malloc.hugetlb" is 1, and reads its tunables only as a process starts, so the program
// starts itself once more with the tunable added, before anything else. Programs it starts
// later get the environment as it was. Returns when the process goes on as it is. Builds with
// a sanitizer (which brings its own allocator) and builds that leave glibc as it is do nothing.
void startWithHugePages(char** argv);

// The value to give GLIBC_TUNABLES before starting again, given its value now (null when it is
// not set) and the text of /sys/kernel/mm/transparent_hugepage/enabled; none when the start
// is to go on as it is: huge pages are given to all memory anyway or to none, or the tunable
// is set already.
std::optional<QByteArray> hugePagesTunables(const char* tunables, const QByteArray& hugePageSetting);

// The same for this process's environment and system: what startWithHugePages() starts again
// with, and what a benchmark gives a process it measures against the program.
std::optional<QByteArray> hugePagesTunablesHere();

// The allocator as apply() left it, for the benchmarks to print.
QString description();

} // namespace pellimor::MallocTuning
