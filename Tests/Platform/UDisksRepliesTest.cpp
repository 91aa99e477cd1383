// What the system ejector reads in udisks2's answers, over a reply recorded from the service
// (the objects of GetManagedObjects as the ejector hands them over: a USB drive with a mounted
// partition, an optical drive, the internal disk, a loop device without a drive, an unmounted
// partition), and the error names the service answers with.

#include "Platform/UDisksReplies.h"

#include <gtest/gtest.h>

using namespace pellimor::platform;
using namespace pellimor::platform::UDisksReplies;
using Answer = Ejector::Answer;

namespace {

// The object path prefixes of udisks2's block devices and drives. The helpers and cases build each
// object path by appending a device name, and a block's Drive property names its drive by the full
// path.
const QString kBlocks = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
const QString kDrives = QStringLiteral("/org/freedesktop/UDisks2/drives/");

// Builds the interfaces of one block object. The Device and mount point bytes end in a NUL, as the
// service sends them, so each array is one byte longer than its text: "/dev/sdx1" has 9 characters
// and is stored as 10 bytes.
Interfaces block(const QString& drive, const std::optional<QByteArrayList>& mountPoints) {
    Interfaces interfaces;
    interfaces.insert(QString(kBlock), {{QStringLiteral("Drive"), drive},
                                        {QStringLiteral("Device"), QByteArray("/dev/sdx1\0", 10)},
                                        {QStringLiteral("IdLabel"), QStringLiteral("Label")}});
    // The filesystem interface is added only when mount points are given. So nullopt stands for a
    // block with no filesystem, as on the whole disk, and an empty list stands for a filesystem
    // that is not mounted.
    if (mountPoints)
        interfaces.insert(QString(kFilesystem),
                          {{QStringLiteral("MountPoints"), QVariant::fromValue(*mountPoints)},
                           {QStringLiteral("Size"), qulonglong(1000)}});
    return interfaces;
}

// Removable is true on every drive, so the cases show that the chosen step depends only on
// CanPowerOff and Ejectable.
Interfaces drive(bool canPowerOff, bool ejectable) {
    return {{QString(kDrive),
             {{QStringLiteral("CanPowerOff"), canPowerOff},
              {QStringLiteral("Ejectable"), ejectable},
              {QStringLiteral("Removable"), true}}}};
}

// The reply holds blocks keyed by path, and the drives that some of them point to. "Twice" has no
// drive object here, and the loop device's Drive is just "/".
ManagedObjects recorded() {
    ManagedObjects objects;
    objects.insert(kBlocks + "sdb", block(kDrives + "SanDisk_Ultra", std::nullopt)); // the whole disk
    objects.insert(kBlocks + "sdb1",
                   block(kDrives + "SanDisk_Ultra", QByteArrayList{QByteArray("/media/ann/Studio\0", 18)}));
    objects.insert(kBlocks + "sr0",
                   block(kDrives + "HL_DVD", QByteArrayList{QByteArray("/media/ann/Disc\0", 16)}));
    objects.insert(kBlocks + "sda2", block(kDrives + "Samsung_SSD", QByteArrayList{QByteArray("/\0", 2)}));
    objects.insert(kBlocks + "loop0",
                   block(QStringLiteral("/"), QByteArrayList{QByteArray("/media/ann/Loop\0", 16)}));
    objects.insert(kBlocks + "sdc1", block(kDrives + "Old_Disk", QByteArrayList{})); // not mounted
    // A partition mounted twice: the second mount point counts as well.
    objects.insert(kBlocks + "sdd1",
                   block(kDrives + "Twice",
                         QByteArrayList{QByteArray("/mnt/a\0", 7), QByteArray("/media/ann/Twice\0", 17)}));
    objects.insert(kDrives + "SanDisk_Ultra", drive(true, true));
    objects.insert(kDrives + "HL_DVD", drive(false, true));
    objects.insert(kDrives + "Samsung_SSD", drive(false, false));
    objects.insert(kDrives + "Old_Disk", drive(true, false));
    // This object has neither a block nor a drive interface, so the lookups must pass over it.
    objects.insert(QStringLiteral("/org/freedesktop/UDisks2/Manager"),
                   {{QStringLiteral("org.freedesktop.UDisks2.Manager"),
                     {{QStringLiteral("Version"), QStringLiteral("2.9.4")}}}});
    return objects;
}

// filesystemAt must give the block whose MountPoints holds exactly the asked path. The asked path
// may be given with or without the service's trailing NUL.
TEST(UDisksRepliesTest, theFilesystemIsFoundByItsMountPointsBytes) {
    const ManagedObjects objects = recorded();
    struct Case {
        QByteArray mount;
        std::optional<QString> object;
    };
    // Only exact, whole paths match. A shorter prefix, a deeper path, or the same letters in
    // another case each give nullopt.
    const Case cases[] = {
        {"/media/ann/Studio", kBlocks + "sdb1"},
        {QByteArray("/media/ann/Studio\0", 18), kBlocks + "sdb1"}, // as the service writes it
        {"/media/ann/Disc", kBlocks + "sr0"},
        {"/media/ann/Twice", kBlocks + "sdd1"},
        {"/", kBlocks + "sda2"},
        {"/media/ann/Stud", std::nullopt}, // a whole path, not a prefix
        {"/media/ann/Studio/Projects", std::nullopt},
        {"/media/ann/studio", std::nullopt}, // bytes, with their case
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // Labels any failure with the mount path being checked.
        SCOPED_TRACE(c.mount.toStdString());
        EXPECT_EQ(filesystemAt(objects, c.mount), c.object);
    }
    // Names are compared as the file system's bytes, not as text.
    ManagedObjects latin;
    // The path is stored as 16 bytes: 14 bytes of "/media/ann/Caf", then the single byte 0xE9,
    // then the NUL. The UTF-8 form of the same letter uses the two bytes C3 A9, so it does not
    // match.
    latin.insert(kBlocks + "sde1",
                 block(kDrives + "X", QByteArrayList{QByteArray("/media/ann/Caf\xe9\0", 16)}));
    EXPECT_EQ(filesystemAt(latin, QByteArray("/media/ann/Caf\xe9")),
              std::optional<QString>(kBlocks + "sde1"));
    EXPECT_EQ(filesystemAt(latin, QByteArray("/media/ann/Caf\xc3\xa9")), std::nullopt);
}

// driveOf follows a block's Drive property to its drive. driveStep then chooses powerOff where
// CanPowerOff is true, else eject where Ejectable is true, else unsupported. SanDisk_Ultra has
// both set and gets powerOff; HL_DVD, with only Ejectable, gets eject.
TEST(UDisksRepliesTest, theDriveIsPoweredOffWhereItCanBeElseEjectedElseNeither) {
    const ManagedObjects objects = recorded();
    struct Case {
        QString block;
        std::optional<QString> drive;
        DriveStep step;
    };
    const Case cases[] = {
        {kBlocks + "sdb1", kDrives + "SanDisk_Ultra", DriveStep::powerOff}, // both: powered off
        {kBlocks + "sr0", kDrives + "HL_DVD", DriveStep::eject},
        {kBlocks + "sda2", kDrives + "Samsung_SSD", DriveStep::unsupported},
        {kBlocks + "loop0", std::nullopt, DriveStep::unsupported}, // no drive at all
        {kBlocks + "missing", std::nullopt, DriveStep::unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block.toStdString());
        EXPECT_EQ(driveOf(objects, c.block), c.drive);
        EXPECT_EQ(driveStep(objects, c.drive), c.step);
    }
    // A drive the reply does not hold, or properties of another type, allow nothing.
    EXPECT_EQ(driveStep(objects, kDrives + "Gone"), DriveStep::unsupported);
    // Here CanPowerOff is a string rather than a bool, and Ejectable is absent. So neither step
    // applies.
    ManagedObjects odd;
    odd.insert(kDrives + "Odd",
               {{QString(kDrive), {{QStringLiteral("CanPowerOff"), QStringLiteral("true")}}}});
    EXPECT_EQ(driveStep(odd, kDrives + "Odd"), DriveStep::unsupported);
}

// Only these exact names map to a category. DeviceBusyNow begins with DeviceBusy yet maps to
// other, so names are not matched by prefix. All three NotAuthorized names map to notPermitted,
// and bus errors outside the list fall to other.
TEST(UDisksRepliesTest, errorNamesMapToTheirCategories) {
    struct Case {
        const char* error;
        Answer answer;
    };
    const Case cases[] = {
        {"org.freedesktop.UDisks2.Error.DeviceBusy", Answer::busy},
        {"org.freedesktop.UDisks2.Error.NotAuthorized", Answer::notPermitted},
        {"org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", Answer::notPermitted},
        {"org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", Answer::notPermitted},
        {"org.freedesktop.UDisks2.Error.NotMounted", Answer::notMounted},
        {"org.freedesktop.UDisks2.Error.NotSupported", Answer::unsupported},
        {"org.freedesktop.UDisks2.Error.Failed", Answer::other},
        {"org.freedesktop.UDisks2.Error.Cancelled", Answer::other},
        {"org.freedesktop.UDisks2.Error.DeviceBusyNow", Answer::other},
        {"org.freedesktop.DBus.Error.NoReply", Answer::other},
        {"org.freedesktop.DBus.Error.UnknownObject", Answer::other},
        {"", Answer::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(answerForError(QString::fromLatin1(c.error)), c.answer);
    }
}

// The six listed bus errors mean no service. AccessDenied, NoReply, a udisks2 failure and an empty
// name do not.
TEST(UDisksRepliesTest, onlyBusErrorsThatMeanNoServiceMeanNoConnection) {
    for (const char* error :
         {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
          "org.freedesktop.DBus.Error.NoServer", "org.freedesktop.DBus.Error.Disconnected",
          "org.freedesktop.DBus.Error.Spawn.ServiceNotFound",
          "org.freedesktop.DBus.Error.Spawn.ChildExited"}) {
        EXPECT_TRUE(meansNoService(QString::fromLatin1(error))) << error;
    }
    for (const char* error : {"org.freedesktop.DBus.Error.AccessDenied", "org.freedesktop.DBus.Error.NoReply",
                              "org.freedesktop.UDisks2.Error.Failed", ""}) {
        EXPECT_FALSE(meansNoService(QString::fromLatin1(error))) << error;
    }
}

// The unmount options are empty, so no force option is ever sent.
TEST(UDisksRepliesTest, unmountNeverAsksForForce) {
    EXPECT_TRUE(unmountOptions().isEmpty());
    EXPECT_FALSE(unmountOptions().contains(QStringLiteral("force")));
}

} // namespace
