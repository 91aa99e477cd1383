// The system ejector end to end: VolumeEject over the real udisks2 adapter, on a private
// D-Bus of the test's own (dbus-daemon) with a stand-in udisks2 service on it (fake-udisks2,
// built with the tests). Both processes are killed when the test ends, however it ends.

#include "Platform/SystemServices.h"
#include "Sidebar/VolumeEject.h"
#include "Tests/Harness/PrivateBus.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace pellimor;
using VolumeEject::Outcome;

namespace {

// Each test gets its own private bus, or is skipped when one cannot be started, and the ejector is
// pointed at that bus through TOVLIN_UDISKS_BUS. The disk service starts only when serve() is
// called, so a test that never calls it sees a bus with no udisks2 on it.
class EjectOverPrivateBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A non-empty reason means no private bus can run here, so the test is skipped rather than
        // failed.
        if (const QString why = test::PrivateBus::unavailable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        bus = std::make_unique<test::PrivateBus>();
        address = bus->address();
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon gave no address: " << bus->errors().toStdString();
        // The variable can only be set once the bus address is known. That is why it is an
        // optional filled in here rather than a member initialiser.
        busVariable.emplace("TOVLIN_UDISKS_BUS", address);
    }

    // The stand-in udisks2 on the private bus, serving these drives ("MOUNT|UNMOUNT|EJECT|KIND").
    void serve(const QStringList& drives) {
        // The service writes every call it receives to this log file, which the first test reads
        // back line by line.
        QStringList arguments{QStringLiteral("--log"), log};
        for (const QString& drive : drives)
            arguments << QStringLiteral("--drive") << drive;
        service = std::make_unique<test::ChildProcess>(QStringLiteral(TOVLIN_FAKE_UDISKS), arguments,
                                                       bus->environment());
        // The service prints "ready" as its first line. Waiting for it means no eject is sent
        // before the service is serving.
        ASSERT_EQ(service->firstLine(), QStringLiteral("ready")) << service->errors().toStdString();
    }

    // Creates the drive's mount folder under the volumes root and returns its path.
    QString plug(const QString& name) const {
        const QString mount = QDir(root).filePath(name);
        EXPECT_TRUE(QDir().mkpath(mount));
        return mount;
    }

    // VolumeEject::eject answers through a callback, and this waits for it. If no answer arrives,
    // it returns a failed "no answer" outcome, so the comparison fails visibly instead of the test
    // hanging.
    Outcome eject(const QString& mount, const QString& name) {
        std::optional<Outcome> heard;
        VolumeEject::eject(
            mount, name, [&](const Outcome& outcome) { heard = outcome; }, &window);
        EXPECT_TRUE(test::waitUntil([&] { return heard.has_value(); }));
        return heard.value_or(Outcome::failed(QStringLiteral("no answer")));
    }

    const QString root = test::TestEnv::freshDir(QStringLiteral("bus-volumes"));
    const QString log =
        QDir(test::TestEnv::freshDir(QStringLiteral("bus-log"))).filePath(QStringLiteral("calls.txt"));
    // The volumes root points at the fresh folder, so the mount folders made by plug() live under
    // it.
    test::ScopedEnvironment volumesRoot{"TOVLIN_VOLUMES_ROOT", root};
    // The adapter as the program has it, connecting at its first eject.
    platform::ScopedServices scope{[] {
        platform::Services s;
        s.ejector = platform::makeSystemEjector();
        return s;
    }()};
    QObject window;
    // Destroying the bus or the service ends that process, as the last test does with bus.reset().
    std::unique_ptr<test::PrivateBus> bus;
    std::unique_ptr<test::ChildProcess> service;
    QString address;
    std::optional<test::ScopedEnvironment> busVariable;
};

TEST_F(EjectOverPrivateBusTest, drivesEjectStayInUseOrAreRefusedAsTheServiceAnswers) {
    const QString studio = plug(QStringLiteral("Studio"));
    const QString disc = plug(QStringLiteral("Disc"));
    const QString busy = plug(QStringLiteral("Busy Drive"));
    const QString locked = plug(QStringLiteral("Locked"));
    const QString loop = plug(QStringLiteral("Loop"));
    const QString loose = plug(QStringLiteral("Loose")); // a folder the service knows nothing of
    const QString stuck = plug(QStringLiteral("Stuck"));
    // Each drive line gives its mount path, the answer to Unmount, the answer to the eject step
    // and how the drive is taken away. Loose gets no line, so the service knows nothing of it.
    serve({studio + QStringLiteral("|ok|ok|poweroff"), disc + QStringLiteral("|ok|ok|eject"),
           busy + QStringLiteral("|DeviceBusy|ok|poweroff"),
           locked + QStringLiteral("|NotAuthorized|ok|poweroff"), loop + QStringLiteral("|ok|ok|nodrive"),
           stuck + QStringLiteral("|Failed|ok|poweroff")});

    struct Case {
        QString mount;
        QString name;
        Outcome outcome;
        bool mountedAfter;
    };
    // DeviceBusy gives busy, NotAuthorized and an unknown mount give refused, and Failed gives
    // failed with the service's message. A "nodrive" drive counts as ejected after its unmount
    // alone.
    const Case cases[] = {
        {studio, QStringLiteral("Studio"), Outcome::ejected(), false},
        {disc, QStringLiteral("Disc"), Outcome::ejected(), false},
        {busy, QStringLiteral("Busy Drive"), Outcome::busy(), true},
        {locked, QStringLiteral("Locked"),
         Outcome::refused(QStringLiteral("Locked can’t be ejected, so it was left mounted.")), true},
        {loop, QStringLiteral("Loop"), Outcome::ejected(), false}, // unmounted; no drive to power off
        {loose, QStringLiteral("Loose"),
         Outcome::refused(QStringLiteral("Loose can’t be ejected, so it was left mounted.")), true},
        // The service's own words for the failure come through.
        {stuck, QStringLiteral("Stuck"),
         Outcome::failed(QStringLiteral(
             "Couldn’t eject Stuck. It was left mounted. The disk service answered: Scripted answer.")),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(eject(c.mount, c.name), c.outcome);
        EXPECT_EQ(VolumeEject::isMounted(c.mount), c.mountedAfter);
    }

    // Powered off where the drive can be, else ejected; every unmount without options, so
    // never with "force".
    const QStringList expected = {
        QStringLiteral("Unmount ") + studio + QStringLiteral(" options="),
        QStringLiteral("PowerOff ") + studio,
        QStringLiteral("Unmount ") + disc + QStringLiteral(" options="),
        QStringLiteral("Eject ") + disc,
        QStringLiteral("Unmount ") + busy + QStringLiteral(" options="),
        QStringLiteral("Unmount ") + locked + QStringLiteral(" options="),
        QStringLiteral("Unmount ") + loop + QStringLiteral(" options="),
        QStringLiteral("Unmount ") + stuck + QStringLiteral(" options="),
    };
    // The log follows the case order. Only Studio and Disc get a second call after unmounting, and
    // Loose makes no call at all.
    EXPECT_EQ(test::lines(log), expected);
}

// serve() is never called here, so the bus has no disk service on it.
TEST_F(EjectOverPrivateBusTest, aBusWithoutTheDiskServiceLeavesTheDriveMountedAndSaysItCouldNot) {
    const QString studio = plug(QStringLiteral("Studio"));
    EXPECT_EQ(
        eject(studio, QStringLiteral("Studio")),
        Outcome::failed(QStringLiteral(
            "Couldn’t eject Studio. It was left mounted. No disk service (udisks2) runs on this computer.")));
    EXPECT_TRUE(VolumeEject::isMounted(studio));
}

TEST_F(EjectOverPrivateBusTest, noBusAtAllLeavesTheDriveMountedAndSaysItCouldNot) {
    const QString studio = plug(QStringLiteral("Studio"));
    bus.reset(); // the bus goes away before the first eject connects
    EXPECT_EQ(
        eject(studio, QStringLiteral("Studio")),
        Outcome::failed(QStringLiteral(
            "Couldn’t eject Studio. It was left mounted. No disk service (udisks2) runs on this computer.")));
    EXPECT_TRUE(VolumeEject::isMounted(studio));
}

} // namespace
