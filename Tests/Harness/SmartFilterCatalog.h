#pragma once

#include "Sidebar/SidebarItem.h"
#include "Tests/Harness/TextsOf.h"
#include "Tests/Harness/WindowCatalog.h"

#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>
#include <string>

namespace pellimor::test {

inline QStringList namesOf(const QList<LibraryInfo>& libraries) {
    return test::textsOf(libraries, &LibraryInfo::name);
}

// A selection as one sorted line, for a failing case's message.
inline std::string shown(const SidebarSelection& sidebar) {
    QStringList parts;
    for (const SidebarItem& item : sidebar)
        parts.append(QString::number(int(item.kind)) + u':' + item.payload);
    parts.sort();
    return parts.join(u' ').toStdString();
}

// A catalogue of six libraries, each standing out for one smart filter, for the tests of the
// sidebar's filters and of the window's reactions to them:
//   Alpha   Media    online   ID-1   1,000,000,001 rebuildable bytes
//   Beta    Archive  offline  ID-1   exactly 1,000,000,000 rebuildable bytes
//   Gamma   Media    online   —      2 broken links, a read problem
//   Delta   Archive  online   ID-2   saved by 10.4.1 (needs an update for 11.0)
//   Epsilon Media    online   —      one plug-in pack partly installed, current
//   Zeta    Media    online   —      two plug-in packs missing
class SmartFilterCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        w.installFinalCut(QStringLiteral("11.0"));
        w.recordDrive(true);

        alpha = libraryAt(w.folderOnDrive("Alpha.fcpbundle"), "Media");
        alpha.libraryIdentifier = QStringLiteral("ID-1");
        EventInfo big = eventNamed("Day 1");
        big.optimizedSize = 1'000'000'001;
        alpha.events = {big};

        beta = libraryAt(VolumesRoot::root() + "/Unplugged-" + QUuid::createUuid().toString(QUuid::Id128) +
                             "/Beta.fcpbundle",
                         "Archive");
        beta.libraryIdentifier = QStringLiteral("ID-1");
        EventInfo edge = eventNamed("Day 1");
        edge.proxySize = 600'000'000;
        edge.renderSize = 400'000'000;
        beta.events = {edge};

        gamma = libraryAt(w.folderOnDrive("Gamma.fcpbundle"), "Media");
        EventInfo fine = eventNamed("A");
        EventInfo broken = eventNamed("B");
        broken.brokenLinkCount = 2;
        gamma.events = {fine, broken};
        gamma.problem = QStringLiteral("The library database could not be read.");

        delta = libraryAt(w.folderOnDrive("Delta.fcpbundle"), "Archive");
        delta.libraryIdentifier = QStringLiteral("ID-2");
        delta.fcpVersion = QStringLiteral("10.4.1");

        epsilon = libraryAt(w.folderOnDrive("Epsilon.fcpbundle"), "Media");
        epsilon.fcpVersion = QStringLiteral("11.0");
        zeta = libraryAt(w.folderOnDrive("Zeta.fcpbundle"), "Media");

        w.setLibraries({alpha, beta, gamma, delta, epsilon, zeta});
        w.setPluginStats(epsilon, 0, 1);
        w.setPluginStats(zeta, 2, 0);
    }

    Catalog& catalog() { return *w.catalog; }
    void hideBackups(bool on) { w.env.settings->setFlag(QStringLiteral("hideBackupDrives"), on); }

    test::WindowCatalog w;
    LibraryInfo alpha, beta, gamma, delta, epsilon, zeta;
};

} // namespace pellimor::test
