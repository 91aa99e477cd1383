// The prompts: the dialogs the program shows (driven offscreen, answered by the test as a user
// would) and the scripted stand-in tests answer with.

#include "Tests/Fakes/ScriptedPrompts.h"
#include "Tests/Harness/TestEnv.h"
#include "Widgets/DialogPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace pellimor;

namespace {

// Once the next modal dialog of type T is open, hands it to `act` (which answers it). Checks
// again on each turn of the event loop until it appears.
template <typename T> void whenOpen(std::function<void(T&)> act) {
    // A zero-delay timer runs on the next turn of the event loop. When the test then calls a
    // blocking prompt, that turn happens inside the dialog's modal loop. If no modal widget of
    // type T is active yet, the callback posts itself again, carrying its own copy of `act`.
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
            act(*dialog);
        else
            whenOpen<T>(act);
    });
}

// Matches on `objectName` or on the visible text. Returns nullptr when no button matches, or when
// the match is not a QPushButton.
QPushButton* buttonTitled(QMessageBox& box, const QString& title) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->objectName() == title || button->text() == title)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

} // namespace

// In each case the first action is the destructive one: its third field is set. The second field
// marks the cancel answer, as the scripted prompts' titles at the end show. The default must fall
// on another action: Cancel when it is the only other one, Keep when Keep stands beside Cancel.
TEST(DialogPrompts, aDestructiveActionIsNeverTheDefaultAnswer) {
    QWidget window;
    DialogPrompts prompts(&window);
    struct Case {
        QList<Prompts::Action> actions;
        QString byDefault;
    };
    const Case cases[] = {
        {{{QStringLiteral("Move to Trash"), false, true}, {QStringLiteral("Cancel"), true}},
         QStringLiteral("Cancel")},
        {{{QStringLiteral("Delete"), false, true},
          {QStringLiteral("Keep"), false},
          {QStringLiteral("Cancel"), true}},
         QStringLiteral("Keep")},
    };
    for (const Case& c : cases) {
        QString defaultTitle;
        QMessageBox::ButtonRole destructiveRole = QMessageBox::InvalidRole;
        // The handler is queued before `confirm` because `confirm` does not return until a button
        // is clicked. Capturing by reference is fine for the same reason: the locals outlive the
        // dialog.
        whenOpen<QMessageBox>([&](QMessageBox& box) {
            // The expected default is an action title, so the buttons are expected to carry their
            // action's title as `objectName`.
            defaultTitle = box.defaultButton() ? box.defaultButton()->objectName() : QString();
            QPushButton* destructive = buttonTitled(box, c.actions.first().title);
            destructiveRole = box.buttonRole(destructive);
            destructive->click();
        });
        // Clicking the destructive button must make `confirm` answer with that action's title.
        EXPECT_EQ(
            prompts.confirm(QStringLiteral("Delete it?"), QStringLiteral("It cannot be undone."), c.actions),
            c.actions.first().title);
        EXPECT_EQ(defaultTitle, c.byDefault);
        EXPECT_EQ(destructiveRole, QMessageBox::DestructiveRole);
    }
}

// The fourth field marks an action as the default. The last case shows that a destructive action
// carrying the mark does not get the default. The style chooses the message box icon, and the
// buttons must appear in the order the actions are given.
TEST(DialogPrompts, anActionMarkedAsTheDefaultIsWhatReturnGivesTheStyleSetsTheIconAndTheOrderStays) {
    QWidget window;
    DialogPrompts prompts(&window);
    using Style = Prompts::Style;
    struct Case {
        QList<Prompts::Action> actions;
        Style style;
        QString byDefault;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        // The careful answer first, as the backup-drive warning offers it.
        {{{QStringLiteral("Cancel"), true, false, true}, {QStringLiteral("Open Anyway")}},
         Style::warning,
         QStringLiteral("Cancel"),
         QMessageBox::Warning},
        {{{QStringLiteral("Keep Waiting"), false, false, true}, {QStringLiteral("Park DeRoom and Reopen")}},
         Style::critical,
         QStringLiteral("Keep Waiting"),
         QMessageBox::Critical},
        {{{QStringLiteral("Park DeRoom and Open"), false, false, true},
          {QStringLiteral("Cancel"), true},
          {QStringLiteral("Open Anyway")}},
         Style::warning,
         QStringLiteral("Park DeRoom and Open"),
         QMessageBox::Warning},
        // A mark on a destructive action does not make it the default.
        {{{QStringLiteral("Delete"), false, true, true}, {QStringLiteral("Keep")}},
         Style::question,
         QStringLiteral("Keep"),
         QMessageBox::Question},
    };
    for (const Case& c : cases) {
        QString defaultTitle;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList order;
        whenOpen<QMessageBox>([&](QMessageBox& box) {
            defaultTitle = box.defaultButton() ? box.defaultButton()->objectName() : QString();
            icon = box.icon();
            QList<QAbstractButton*> buttons = box.buttons();
            // The buttons are sorted by their x position on screen, so the order check reflects
            // what the user sees left to right, whatever order `buttons()` lists them in.
            std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            for (QAbstractButton* button : buttons)
                order.append(button->objectName());
            // Clicking the default button stands in for Return, so `confirm` must answer with
            // `byDefault`.
            box.defaultButton()->click();
        });
        EXPECT_EQ(prompts.confirm(QStringLiteral("Title"), QStringLiteral("Text"), c.actions, c.style),
                  c.byDefault);
        EXPECT_EQ(defaultTitle, c.byDefault);
        EXPECT_EQ(icon, c.icon);
        QStringList given;
        for (const Prompts::Action& action : c.actions)
            given.append(action.title);
        EXPECT_EQ(order, given);
    }
}

// Joining `text` and `informativeText` with " / " lets one comparison check that both the title
// and the message reached the box.
TEST(DialogPrompts, tellShowsItsTextWithOneOkButton) {
    QWidget window;
    DialogPrompts prompts(&window);
    QStringList buttons;
    QString text;
    whenOpen<QMessageBox>([&](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons())
            buttons.append(button->text());
        text = box.text() + QStringLiteral(" / ") + box.informativeText();
        // The only button closes the box. `tell` returns nothing, so only what the box showed is
        // checked.
        box.buttons().first()->click();
    });
    prompts.tell(QStringLiteral("Final Cut Pro is running"), QStringLiteral("Quit it first."));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(text, QStringLiteral("Final Cut Pro is running / Quit it first."));
}

// The three cases cover a save with a message, a save without one, and a cancel. Each must offer
// the suggested name inside the given folder.
TEST(DialogPrompts, chooseSaveFileOffersTheNameInTheFolderAndAnswersWithThePath) {
    const QString folder = test::TestEnv::freshDir(QStringLiteral("save-choice"));
    QWidget window;
    DialogPrompts prompts(&window);
    struct Case {
        QString message;
        bool cancel;
    };
    const Case cases[] = {
        {QStringLiteral("Where should the list go?"), false},
        {QString(), false},
        {QString(), true},
    };
    for (const Case& c : cases) {
        QString offeredFolder;
        QStringList offeredFiles;
        bool messageShown = false;
        bool desktopsOwnAllowed = false;
        whenOpen<QFileDialog>([&](QFileDialog& dialog) {
            // With `DontUseNativeDialog` off, the platform's own dialog is allowed. Where the
            // tests run, Qt's widget dialog opens instead, which is what lets `whenOpen` find it
            // as a QFileDialog.
            desktopsOwnAllowed = !dialog.testOption(QFileDialog::DontUseNativeDialog);
            offeredFolder = dialog.directory().absolutePath();
            // The suggested name appears as the single selected file. Only its file name is
            // compared, because the folder part is checked separately.
            offeredFiles = dialog.selectedFiles();
            for (QLabel* label : dialog.findChildren<QLabel*>())
                messageShown = messageShown || (!c.message.isEmpty() && label->text() == c.message);
            if (c.cancel)
                dialog.reject();
            else
                static_cast<QDialog&>(dialog).accept(); // the file dialog's own, through its public base
        });
        const std::optional<QString> chosen =
            prompts.chooseSaveFile(QStringLiteral("fcp-libraries.csv"), folder, c.message);
        // The desktop's own dialog where there is one; Qt's here, where tests run.
        EXPECT_TRUE(desktopsOwnAllowed);
        // Comparing as QDir rather than as strings tolerates differences in how the two paths are
        // written.
        EXPECT_EQ(QDir(offeredFolder), QDir(folder));
        ASSERT_EQ(offeredFiles.size(), 1);
        EXPECT_EQ(QFileInfo(offeredFiles.first()).fileName(), QStringLiteral("fcp-libraries.csv"));
        EXPECT_EQ(messageShown, !c.message.isEmpty());
        if (c.cancel)
            EXPECT_EQ(chosen, std::nullopt);
        else
            EXPECT_EQ(chosen, QDir(folder).filePath(QStringLiteral("fcp-libraries.csv")));
    }
}

// The start path "gone/deeper" does not exist. The dialog is expected to open at its nearest
// existing ancestor, `folder`, with "Add" on the accept button and the message in a label.
TEST(DialogPrompts, theFolderChoicesStartAtTheNearestFolderWithTheirMessageAndButton) {
    const QString folder = test::TestEnv::freshDir(QStringLiteral("folder-choice"));
    const QString chosenFolder = QDir(folder).filePath(QStringLiteral("Media"));
    ASSERT_TRUE(QDir().mkpath(chosenFolder));
    QWidget window;
    DialogPrompts prompts(&window);
    struct Case {
        const char* name;
        std::function<std::optional<QStringList>()> choose;
    };
    const QString message = QStringLiteral("Choose folders to look in for the missing files.");
    // Both entry points get the same checks. The single-folder answer is wrapped in a one-element
    // list so the final comparison can be shared.
    const Case cases[] = {
        {"several",
         [&] {
             return prompts.chooseFolders(QDir(folder).filePath(QStringLiteral("gone/deeper")), "Add",
                                          message);
         }},
        {"one",
         [&]() -> std::optional<QStringList> {
             const std::optional<QString> one =
                 prompts.chooseFolder(QDir(folder).filePath(QStringLiteral("gone/deeper")), "Add", message);
             return one ? std::optional<QStringList>(QStringList{*one}) : std::nullopt;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool desktopsOwnAllowed = false;
        QString offeredFolder;
        QString button;
        bool messageShown = false;
        whenOpen<QFileDialog>([&](QFileDialog& dialog) {
            desktopsOwnAllowed = !dialog.testOption(QFileDialog::DontUseNativeDialog);
            offeredFolder = dialog.directory().absolutePath();
            button = dialog.labelText(QFileDialog::Accept);
            for (QLabel* label : dialog.findChildren<QLabel*>())
                messageShown = messageShown || label->text() == message;
            // Selecting the "Media" subfolder and accepting stands in for a user choosing it.
            dialog.selectFile(chosenFolder);
            static_cast<QDialog&>(dialog).accept(); // the file dialog's own, through its public base
        });
        const std::optional<QStringList> chosen = c.choose();
        // The desktop's own dialog where there is one; Qt's here, where tests run.
        EXPECT_TRUE(desktopsOwnAllowed);
        EXPECT_EQ(QDir(offeredFolder), QDir(folder));
        EXPECT_EQ(button, QStringLiteral("Add"));
        EXPECT_TRUE(messageShown);
        EXPECT_EQ(chosen, std::optional<QStringList>(QStringList{chosenFolder}));
    }
}

// The scripted prompts hand out `answers` and `saveFiles` in turn. Once they run out, the answer
// is nullopt. Every call is recorded, including those that got no answer, which is why there are
// two questions and two save choices.
TEST(ScriptedPrompts, recordsNotesDestructiveActionsAndSaveChoicesAndAnswersInTurn) {
    test::ScriptedPrompts prompts;
    prompts.answers = {QStringLiteral("Move to Trash")};
    prompts.saveFiles = {QStringLiteral("/tmp/out.csv")};

    prompts.tell(QStringLiteral("Eject failed"), QStringLiteral("The drive is in use."));
    EXPECT_EQ(
        prompts.confirm(QStringLiteral("Remove?"), QString(),
                        {{QStringLiteral("Move to Trash"), false, true}, {QStringLiteral("Cancel"), true}}),
        QStringLiteral("Move to Trash"));
    // With the only scripted answer already used, this question gets nullopt.
    EXPECT_EQ(prompts.confirm(QStringLiteral("Again?"), QString(), {{QStringLiteral("OK")}}), std::nullopt);
    EXPECT_EQ(prompts.chooseSaveFile(QStringLiteral("a.csv"), QStringLiteral("/home"), QString()),
              QStringLiteral("/tmp/out.csv"));
    EXPECT_EQ(
        prompts.chooseSaveFile(QStringLiteral("b.csv"), QStringLiteral("/data"), QStringLiteral("Where?")),
        std::nullopt);

    ASSERT_EQ(prompts.notes.size(), 1);
    EXPECT_EQ(prompts.notes[0].title, QStringLiteral("Eject failed"));
    EXPECT_EQ(prompts.notes[0].text, QStringLiteral("The drive is in use."));
    ASSERT_EQ(prompts.questions.size(), 2);
    // `titles` adds the destructive and cancel flags to each title in parentheses.
    EXPECT_EQ(test::ScriptedPrompts::titles(prompts.questions[0]),
              (QStringList{"Move to Trash (destructive)", "Cancel (cancel)"}));
    ASSERT_EQ(prompts.saveChoices.size(), 2);
    EXPECT_EQ(prompts.saveChoices[1].suggestedName, QStringLiteral("b.csv"));
    EXPECT_EQ(prompts.saveChoices[1].startFolder, QStringLiteral("/data"));
    EXPECT_EQ(prompts.saveChoices[1].message, QStringLiteral("Where?"));
}
