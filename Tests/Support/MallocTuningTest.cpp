#include "Support/MallocTuning.h"

#include <QList>
#include <gtest/gtest.h>

namespace pellimor {
namespace {

// When the program starts itself again to have its heaps in huge pages, and with which
// tunables: only where the system gives them to memory that asks, and never over a setting of
// the same tunable that someone made before it started.
TEST(MallocTuning, StartsAgainForHugePagesOnlyWhereTheyMustBeAskedFor) {
    struct Case {
        const char* tunables;
        QByteArray setting;
        std::optional<QByteArray> expected;
    };
    const QList<Case> cases{
        {nullptr, "always [madvise] never\n", QByteArray("glibc.malloc.hugetlb=1")},
        {"", "always [madvise] never\n", QByteArray("glibc.malloc.hugetlb=1")},
        {"glibc.malloc.arena_max=2", "always [madvise] never\n",
         QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1")},
        // Set already, by this program's first start or by the user: left as it is.
        {"glibc.malloc.hugetlb=1", "always [madvise] never\n", std::nullopt},
        {"glibc.malloc.hugetlb=0", "always [madvise] never\n", std::nullopt},
        // Every heap gets huge pages anyway, or none does.
        {nullptr, "[always] madvise never\n", std::nullopt},
        {nullptr, "always madvise [never]\n", std::nullopt},
        {nullptr, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tunables ? c.tunables : "(unset)") + " / " + c.setting.toStdString());
        EXPECT_EQ(MallocTuning::hugePagesTunables(c.tunables, c.setting), c.expected);
    }
}

} // namespace
} // namespace pellimor
