// Final Cut Pro control in the running application: the pre-open question over the main
// window's prompts, and "Put DeRoom Back" in the Final Cut menu following the parked record.

#include "FinalCut/DeRoomPark.h"
#include "Shell/Views/FinalCutPrompts.h"
#include "Tests/Fakes/FakeRootFolder.h"
#include "Tests/Fixtures/CollectionRow.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TreeListing.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pellimor;
using test::ScriptedPrompts;

namespace {

// HOME, Application Support and the system-wide root of the test's own, so DeRoom is
// installed, parked and put back there.
struct DeRoomPlaces {
    const QString folder = test::TestEnv::freshDir(QStringLiteral("deroom-menu"));
    test::ScopedEnvironment home{"HOME", folder + "/home"};
    test::ScopedEnvironment data{"XDG_DATA_HOME", folder + "/share"};
    platform::ScopedServices root{
        test::FakeRootFolder::services(std::make_shared<test::FakeRootFolder>(folder + "/root"))};
};

} // namespace

// Declared before the harness, so it is destroyed after the window, and the environment it sets is
// still in place while the window tears down.
TEST(DeRoomMenu, ParkingEnablesPutDeRoomBackAndChoosingItPutsItBack) {
    DeRoomPlaces places;
    test::MainWindowHarness window(QStringLiteral("deroom-menu-window"));
    window.env.finalCut->setLocation(places.folder + "/Final Cut Pro.app");
    window.env.finalCut->setVersion(QStringLiteral("11.1"));
    // One file inside the component is enough for a listing; that listing is compared again after
    // the put-back, so the component has to come back with the same contents.
    const QString installed = DeRoomPark::userComponentPath();
    test::writeFile(installed + "/Contents/Info.plist", "deroom");
    const QStringList before = test::treeContents(installed);

    LibraryInfo library;
    library.path = test::writeLibrary(places.folder + "/Libraries", QStringLiteral("Acme Promo"));
    library.name = QStringLiteral("Acme Promo");
    library.volumeName = QStringLiteral("Macintosh HD");
    EventInfo event;
    event.name = QStringLiteral("Podcast");
    ProjectInfo project;
    project.name = QStringLiteral("Podcast Ep 12");
    // The last field, 120, is the clip count that the question quotes as “on 120 clips”.
    project.plugins = QList<PluginUse>{{QStringLiteral("Audio"), QString(), QStringLiteral("DeRoom2"),
                                        fixtures::CollectionRow::audioUnitID("aufx", "ADR2", "Actz"), 120}};
    event.projects.append(project);
    library.events.append(event);

    window.create();
    window.catalog().seed({.libraries = QList<LibraryInfo>{library}});
    window.show();
    // Clears whatever was asked while the window came up, so the count of one further down covers
    // only the question asked on opening.
    window.prompts->questions.clear();
    QAction* putBack = window.app->menus().action(QStringLiteral("finalCut.putDeRoomBack"));
    ASSERT_NE(putBack, nullptr);
    // Disabled while nothing is parked; the test relies on this before it parks anything.
    EXPECT_FALSE(putBack->isEnabled());

    // The scripted prompts answer with this button title, which here is the default button.
    window.prompts->answers = {QStringLiteral("Park DeRoom and Open")};
    window.catalog().openInFCP(library);
    // Opening does not finish inside the call, so the test waits for the status line rather than
    // checking it straight away.
    ASSERT_TRUE(test::waitUntil([&] { return window.catalog().status().startsWith("Opened "); }));
    EXPECT_EQ(
        window.catalog().status(),
        QStringLiteral(
            "Opened Acme Promo. DeRoom stays parked until you put it back (Final Cut ▸ Put DeRoom Back)."));
    // The fake Final Cut records each path it was asked to open; exactly one open of this library
    // is expected.
    EXPECT_EQ(window.env.finalCut->opened(), QStringList{library.path});
    ASSERT_EQ(window.prompts->questions.size(), 1);
    const ScriptedPrompts::Question& asked = window.prompts->questions.first();
    EXPECT_EQ(asked.title, QStringLiteral("Acme Promo can freeze Final Cut Pro"));
    EXPECT_TRUE(asked.message.startsWith(QStringLiteral("“Podcast Ep 12” uses DeRoom 2 on 120 clips.")));
    // The helper marks the default and cancel buttons in their titles, and the list keeps the
    // order in which the buttons were offered.
    EXPECT_EQ(ScriptedPrompts::titles(asked),
              (QStringList{"Park DeRoom and Open (default)", "Cancel (cancel)", "Open Anyway"}));
    EXPECT_EQ(asked.style, Prompts::Style::warning);

    // The menus follow the record at their next rebuild.
    ASSERT_TRUE(test::waitUntil([&] { return putBack->isEnabled(); }));
    putBack->trigger();
    // The action's enabled state can trail the put-back, so the test waits for it to go off before
    // checking the status and the files.
    ASSERT_TRUE(test::waitUntil([&] { return !putBack->isEnabled(); }));
    EXPECT_EQ(window.catalog().status(),
              QStringLiteral("DeRoom is back in Audio Units. Open Final Cut Pro when you want it."));
    // The tree is compared byte for byte with the listing taken before parking, and the parked
    // record has to be gone too.
    EXPECT_EQ(test::treeContents(installed), before);
    EXPECT_FALSE(DeRoomPark::isParked());
}

TEST(DeRoomMenu, TheAlertsReachThePromptsWithTheirStyleDefaultAndCancel) {
    const auto prompts = std::make_shared<ScriptedPrompts>();
    // The prompts are reached through the function each time they are needed, so the test's
    // scripted prompts receive every alert.
    FinalCutPrompts questions([&]() -> Prompts& { return *prompts; });
    const DeRoomRisk risk{QStringLiteral("Podcast"), QStringLiteral("Podcast Ep 12"), 120};

    prompts->answers = {QStringLiteral("Park DeRoom and Reopen")};
    // confirmRecovery gives true when the answer is the recovery button's title.
    EXPECT_TRUE(DeRoomPark::confirmRecovery(questions, QStringLiteral("Acme Promo"), risk));
    // tell is recorded in notes, not in questions, which is why each list holds exactly one entry.
    questions.tell(QStringLiteral("Quit Final Cut Pro first"), QStringLiteral("Nothing was moved."));

    ASSERT_EQ(prompts->questions.size(), 1);
    EXPECT_EQ(prompts->questions[0].title, QStringLiteral("Final Cut Pro hasn’t answered"));
    EXPECT_EQ(prompts->questions[0].style, Prompts::Style::critical);
    EXPECT_EQ(ScriptedPrompts::titles(prompts->questions[0]),
              (QStringList{"Keep Waiting (default)", "Park DeRoom and Reopen"}));
    ASSERT_EQ(prompts->notes.size(), 1);
    EXPECT_EQ(prompts->notes[0].title, QStringLiteral("Quit Final Cut Pro first"));
    EXPECT_EQ(prompts->notes[0].text, QStringLiteral("Nothing was moved."));
}
