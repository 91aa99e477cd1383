// The scan's stored settings: keys, defaults, typed reads and the rules that make a stored
// value usable.

#include "Catalogue/Records/ScanSettings.h"

#include "Tests/Harness/Scopes.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace pellimor;
using Type = platform::SettingsStore::Type;

namespace {

// With nothing stored, each getter returns its default: full rescans off, posters on, two threads,
// refresh on, a depth of five, and both skip settings on.
TEST(ScanSettingsTest, anEmptyStoreReadsTheDefaults) {
    test::ScopedSettings settings;
    EXPECT_FALSE(ScanSettings::fullRescan());
    EXPECT_TRUE(ScanSettings::makePosters());
    EXPECT_EQ(ScanSettings::scanThreads(), 2);
    EXPECT_TRUE(ScanSettings::autoRefresh());
    EXPECT_EQ(ScanSettings::folderDepth(), 5);
    EXPECT_TRUE(ScanSettings::skipSafetyNet());
    EXPECT_TRUE(ScanSettings::skipFCPBackups());
    // Reading writes nothing.
    for (const char* key : {"fullRescan", "makePosters", "scanThreads", "autoRefresh", "folderDepth",
                            "skipSafetyNet", "skipFCPBackups"})
        EXPECT_FALSE(settings.store->contains(QString::fromLatin1(key))) << key;
}

// Each setter stores under the key that matches its getter's name, flags as Type::Flag and counts
// as Type::Integer. Every value written here differs from its default, so a getter that ignored
// the store would fail the reads below.
TEST(ScanSettingsTest, writesKeepTheirTypesUnderTheDocumentedKeys) {
    test::ScopedSettings settings;
    ScanSettings::setFullRescan(true);
    ScanSettings::setMakePosters(false);
    ScanSettings::setScanThreads(4);
    ScanSettings::setFolderDepth(8);
    ScanSettings::setAutoRefresh(false);
    ScanSettings::setSkipSafetyNet(false);
    ScanSettings::setSkipFCPBackups(false);
    const auto& s = *settings.store;
    // The five on/off settings must be stored as flags. A value of any other type is read as the
    // default, as the next test shows.
    for (const char* key : {"fullRescan", "makePosters", "autoRefresh", "skipSafetyNet", "skipFCPBackups"})
        EXPECT_TRUE(s.holds(QString::fromLatin1(key), Type::Flag)) << key;
    EXPECT_TRUE(s.holds(QStringLiteral("scanThreads"), Type::Integer));
    EXPECT_TRUE(s.holds(QStringLiteral("folderDepth"), Type::Integer));
    EXPECT_TRUE(ScanSettings::fullRescan());
    EXPECT_FALSE(ScanSettings::makePosters());
    EXPECT_EQ(ScanSettings::scanThreads(), 4);
    EXPECT_EQ(ScanSettings::folderDepth(), 8);
    EXPECT_FALSE(ScanSettings::autoRefresh());
    EXPECT_FALSE(ScanSettings::skipSafetyNet());
    EXPECT_FALSE(ScanSettings::skipFCPBackups());
}

// A stored value of the wrong type is ignored, not converted. The text "no" does not turn
// makePosters off, and the integer 1 does not turn fullRescan on.
TEST(ScanSettingsTest, aFlagOfAnotherTypeReadsAsTheDefault) {
    test::ScopedSettings settings;
    settings.store->setText(QStringLiteral("makePosters"), QStringLiteral("no"));
    settings.store->setInteger(QStringLiteral("fullRescan"), 1);
    // The "skip" settings stay on, so a damaged file lets no safety-net or backup copy in.
    settings.store->setInteger(QStringLiteral("skipSafetyNet"), 0);
    settings.store->setText(QStringLiteral("skipFCPBackups"), QStringLiteral("false"));
    // Every value read here is its getter's default; the stored text or integer plays no part.
    EXPECT_TRUE(ScanSettings::makePosters());
    EXPECT_FALSE(ScanSettings::fullRescan());
    EXPECT_TRUE(ScanSettings::skipSafetyNet());
    EXPECT_TRUE(ScanSettings::skipFCPBackups());
}

// What each stored value of "folderDepth" and "scanThreads" means to a scan.
TEST(ScanSettingsTest, storedCountsFollowTheirRules) {
    // 2^40 is far above the largest int (2^31 − 1), so scanThreads has to narrow it while
    // folderDepth can keep it as a qint64.
    constexpr qint64 huge = qint64(1) << 40;
    // A case's `store` writes its value under whichever key it is given. `depth` and `threads` are
    // what the two getters must then return.
    struct Case {
        const char* name;
        std::function<void(platform::SettingsStore&, const QString&)> store;
        qint64 depth;
        int threads;
    };
    // folderDepth keeps any positive integer and reads zero or below as its default of 5.
    // scanThreads raises anything below 1 to 1 and caps at the largest int. Both treat a stored
    // value that is not an integer as absent.
    const std::vector<Case> cases = {
        {"absent", [](platform::SettingsStore&, const QString&) {}, 5, 2},
        {"0", [](platform::SettingsStore& s, const QString& key) { s.setInteger(key, 0); }, 5, 1},
        {"-1", [](platform::SettingsStore& s, const QString& key) { s.setInteger(key, -1); }, 5, 1},
        {"1", [](platform::SettingsStore& s, const QString& key) { s.setInteger(key, 1); }, 1, 1},
        {"3", [](platform::SettingsStore& s, const QString& key) { s.setInteger(key, 3); }, 3, 3},
        {"12", [](platform::SettingsStore& s, const QString& key) { s.setInteger(key, 12); }, 12, 12},
        // Far beyond an int: narrowed to the largest one, never wrapped.
        {"2^40", [](platform::SettingsStore& s, const QString& key) { s.setInteger(key, huge); }, huge,
         std::numeric_limits<int>::max()},
        {"-2^40", [](platform::SettingsStore& s, const QString& key) { s.setInteger(key, -huge); }, 5, 1},
        // Not an integer: as if absent.
        {"the text \"3\"",
         [](platform::SettingsStore& s, const QString& key) { s.setText(key, QStringLiteral("3")); }, 5, 2},
        {"the number 3.0", [](platform::SettingsStore& s, const QString& key) { s.setNumber(key, 3.0); }, 5,
         2},
        {"a flag", [](platform::SettingsStore& s, const QString& key) { s.setFlag(key, true); }, 5, 2},
    };
    // Each case gets a store of its own, and the same value is written under both keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedSettings settings;
        c.store(*settings.store, QStringLiteral("folderDepth"));
        c.store(*settings.store, QStringLiteral("scanThreads"));
        // For example, "0" reads as a depth of 5, the default, because it is not positive, but as
        // 1 thread, raised to the minimum.
        EXPECT_EQ(ScanSettings::folderDepth(), c.depth);
        EXPECT_EQ(ScanSettings::scanThreads(), c.threads);
    }
}

} // namespace
