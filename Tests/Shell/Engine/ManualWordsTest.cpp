// The manual quotes the program's own words where a user looks for them on the screen: the
// toolbar's items as "Customize Toolbar" names them, and what an eject says.

#include "Manual/ManualDoc.h"
#include "Platform/Ejector.h"
#include "Shell/ToolbarModel.h"
#include "Sidebar/DriveSummary.h"
#include "Sidebar/SidebarDrives.h"
#include "Sidebar/VolumeEject.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

using namespace pellimor;

namespace {

QString quoted(const QString& words) {
    return u'"' + words + u'"';
}

// The manual's paragraph (one line of its text) that holds `words`; empty when none does.
QString paragraphWith(const QString& manual, const QString& words) {
    for (const QString& line : manual.split(u'\n')) {
        if (line.contains(words))
            return line;
    }
    return QString();
}

} // namespace

TEST(ManualWords, TheToolbarItemsHaveTheNamesCustomizeToolbarGivesThem) {
    const std::optional<QString> manual = ManualDoc::manual.text();
    ASSERT_TRUE(manual);
    const QString customize = paragraphWith(*manual, QStringLiteral("**View \u25B8 Customize Toolbar**"));
    ASSERT_FALSE(customize.isEmpty()) << "the manual tells how to choose the toolbar's items";
    for (const ToolbarModel::ItemChoice& item : ToolbarModel::customizableItems())
        EXPECT_TRUE(customize.contains(quoted(item.title))) << item.title.toStdString();
}

// Every outcome of an eject as the status line and the messages put it, for the drive the
// manual's examples use and for the computer's own disk.
TEST(ManualWords, TheManualQuotesWhatAnEjectSays) {
    const std::optional<QString> manual = ManualDoc::manual.text();
    ASSERT_TRUE(manual);
    const QString studio = QStringLiteral("Studio");
    DriveSummary drive;
    drive.name = studio;
    drive.online = true;
    DriveSummary startup = drive;
    startup.name = QStringLiteral("Macintosh HD");
    using VolumeEject::Outcome;
    const SidebarDrives::EjectQuestion asked = SidebarDrives::ejectQuestion(drive, false);
    const SidebarDrives::EjectQuestion refused = SidebarDrives::ejectQuestion(startup, true);
    const SidebarDrives::EjectReport busy = SidebarDrives::report(Outcome::busy(), studio);

    const QStringList said = {
        asked.title,
        asked.confirm,
        refused.title,
        refused.message,
        SidebarDrives::report(Outcome::ejected(), studio).status,
        busy.status,
        busy.alertText,
        VolumeEject::couldNotSentence(studio),
        VolumeEject::reasonSentence(platform::Ejector::Answer::noConnection, QString()),
        VolumeEject::unmountedOnlySentence(studio),
        VolumeEject::cannotSentence(studio),
    };
    for (const QString& words : said)
        EXPECT_TRUE(manual->contains(quoted(words))) << words.toStdString();
}
