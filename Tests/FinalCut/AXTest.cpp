// The update prompt search over window trees held in memory: what makes a window the prompt,
// the walk's order, and its two bounds.

#include "FinalCut/AX.h"

#include "Platform/Services.h"
#include "Tests/Fakes/FakeAccessibility.h"
#include "Tests/Fakes/FakeAccessibilityElement.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace pellimor;
using test::FakeAccessibilityElement;
using Element = std::shared_ptr<FakeAccessibilityElement>;

namespace {

// The default prompt text. Besides both buttons, a window counts as the prompt only when some text
// under it holds “must be updated”, and the search hands back this whole string as the text.
const QString promptText = QStringLiteral(
    "The library “Trip” must be updated before it can be opened in this version of Final Cut Pro.");

// A window with the prompt's content `depth` levels below it (the buttons and text one level
// further down), `after` elements examined before it.
struct Prompt {
    // The window is the root passed to AX::search. The constructor hangs the prompt below it, and
    // the cases then add siblings or remove children.
    Element window =
        FakeAccessibilityElement::make(QStringLiteral("AXWindow"), QStringLiteral("Final Cut Pro"));
    Element group;
    Element update;
    Element cancel;

    // Worked example: depth 1 adds no wrapper, so the group is the window's child at depth 1 and
    // its text and buttons sit at depth 2. Depth 5 adds four wrapper groups, which puts the
    // buttons at depth 6. The group's children go in as text, Cancel, Update, in that order.
    explicit Prompt(int depth = 1, const QString& text = promptText) {
        Element parent = window;
        for (int level = 1; level < depth; ++level)
            parent = parent->add(FakeAccessibilityElement::make(QStringLiteral("AXGroup")));
        group = parent->add(FakeAccessibilityElement::make(QStringLiteral("AXGroup")));
        group->add(FakeAccessibilityElement::text(text));
        cancel =
            group->add(FakeAccessibilityElement::make(QStringLiteral("AXButton"), QStringLiteral("Cancel")));
        update =
            group->add(FakeAccessibilityElement::make(QStringLiteral("AXButton"), QStringLiteral("Update")));
    }
};

// What a case expects the search to return: the Update and Cancel elements of its own tree,
// compared with ==, and the joined text.
struct Expected {
    platform::AccessibilityElementPtr update;
    platform::AccessibilityElementPtr cancel;
    QString text;
};

} // namespace

TEST(AX, SearchFindsThePromptByItsButtonsAndTextWithinItsBounds) {
    struct Case {
        const char* name;
        // Each case builds its tree only when called, from a fresh Prompt. It returns the root and
        // the expected result, or an empty optional when no dialog may be found.
        std::function<std::pair<Element, std::optional<Expected>>()> make;
    };
    const Case cases[] = {
        {"a valid prompt",
         [] {
             Prompt p;
             return std::pair{p.window, std::optional<Expected>({p.update, p.cancel, promptText})};
         }},
        {"text without “must be updated”",
         [] {
             // Both buttons are there but the text lacks the phrase, so nothing is found: buttons
             // alone do not make the prompt.
             Prompt p(1, QStringLiteral("The library “Trip” could not be opened."));
             return std::pair{p.window, std::optional<Expected>()};
         }},
        {"the words in capitals",
         [] {
             // Found although every letter is a capital, so the phrase is matched regardless of
             // case. The text comes back as written, not lowered.
             Prompt p(1, QStringLiteral("THE LIBRARY MUST BE UPDATED."));
             return std::pair{p.window,
                              std::optional<Expected>(
                                  {p.update, p.cancel, QStringLiteral("THE LIBRARY MUST BE UPDATED.")})};
         }},
        {"“Update” only",
         [] {
             Prompt p;
             // Either button alone is not enough: with Cancel removed here, or Update in the next
             // case, nothing is found.
             p.group->childList->removeAll(p.cancel);
             return std::pair{p.window, std::optional<Expected>()};
         }},
        {"“Cancel” only",
         [] {
             Prompt p;
             p.group->childList->removeAll(p.update);
             return std::pair{p.window, std::optional<Expected>()};
         }},
        // The group at depth 5 is still opened: its buttons at depth 6 are examined.
        {"buttons at depth 6",
         [] {
             Prompt p(5);
             return std::pair{p.window, std::optional<Expected>({p.update, p.cancel, promptText})};
         }},
        {"buttons at depth 7",
         [] {
             // Prompt(6) puts five wrappers above the group, so the group is at depth 6 and its
             // buttons at depth 7, one level past what the walk examines.
             Prompt p(6);
             return std::pair{p.window, std::optional<Expected>()};
         }},
        // The window is the first element, the group the 400th: its children lie beyond.
        {"reached only after 400 other elements",
         [] {
             // Count: the window is 1 and the filler is 2, met before the group because it is the
             // window's later child. Its 397 images are 3 to 399 and the group is 400, so its text
             // and buttons would come past the bound.
             Prompt p;
             const Element filler = p.window->add(FakeAccessibilityElement::make(QStringLiteral("AXGroup")));
             for (int i = 0; i < 397; ++i)
                 filler->add(FakeAccessibilityElement::make(QStringLiteral("AXImage")));
             return std::pair{p.window, std::optional<Expected>()};
         }},
        {"within 400 elements",
         [] {
             // With 394 images: window 1, filler 2, images 3 to 396, group 397, then Update 398,
             // Cancel 399 and the text 400. All three lie within the bound.
             Prompt p;
             const Element filler = p.window->add(FakeAccessibilityElement::make(QStringLiteral("AXGroup")));
             for (int i = 0; i < 394; ++i)
                 filler->add(FakeAccessibilityElement::make(QStringLiteral("AXImage")));
             return std::pair{p.window, std::optional<Expected>({p.update, p.cancel, promptText})};
         }},
        {"two sibling “Update” buttons",
         [] {
             // The extra Update is the group's last child, so the last-first walk meets it before
             // p.update. The result must still be p.update, the Update added first.
             Prompt p;
             p.group->add(
                 FakeAccessibilityElement::make(QStringLiteral("AXButton"), QStringLiteral("Update")));
             return std::pair{p.window, std::optional<Expected>({p.update, p.cancel, promptText})};
         }},
        // Texts are met from the last child: the walk's order, not the window's.
        {"texts over several static texts",
         [] {
             // Trace: the walk meets the later child `more` before the group, and inside `more`
             // its last text first. The pieces therefore come as “The library “Trip””, “must be
             // updated”, “before it can be opened.”, joined with single spaces.
             Prompt p(1, QStringLiteral("before it can be opened."));
             const Element more = p.window->add(FakeAccessibilityElement::make(QStringLiteral("AXGroup")));
             more->add(FakeAccessibilityElement::text(QStringLiteral("must be updated")));
             more->add(FakeAccessibilityElement::text(QStringLiteral("The library “Trip”")));
             return std::pair{
                 p.window,
                 std::optional<Expected>(
                     {p.update, p.cancel,
                      QStringLiteral("The library “Trip” must be updated before it can be opened.")})};
         }},
        {"unreadable and odd attributes",
         [] {
             Prompt p;
             // Each oddity here is passed over rather than ending the search: a window with no
             // role, a button whose title is a number, a text whose value is a number, a group
             // with no child list, a null child and a role that is a number.
             p.window->roleValue.reset();
             p.window->add(FakeAccessibilityElement::make(QStringLiteral("AXButton")))->titleValue =
                 QVariant(7);
             p.window->add(FakeAccessibilityElement::make(QStringLiteral("AXStaticText")))->valueValue =
                 QVariant(3.5);
             p.window->add(FakeAccessibilityElement::make(QStringLiteral("AXGroup")))->childList.reset();
             p.window->add(Element());
             const Element numericRole = p.window->add(FakeAccessibilityElement::make(QStringLiteral("x")));
             numericRole->roleValue = QVariant(12);
             return std::pair{p.window, std::optional<Expected>({p.update, p.cancel, promptText})};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [window, expected] = c.make();
        const std::optional<AX::UpdateDialog> found = AX::search(window);
        // This ASSERT ends the whole test at the first case whose found or not-found outcome
        // differs. The fields are compared only when a dialog was both found and expected.
        ASSERT_EQ(found.has_value(), expected.has_value());
        if (!found)
            continue;
        EXPECT_EQ(found->update, expected->update);
        EXPECT_EQ(found->cancel, expected->cancel);
        EXPECT_EQ(found->text, expected->text);
    }
}

TEST(AX, SearchSurvivesDeepAndWideTrees) {
    // Thousands of elements and a chain far deeper than any call stack would take: the walk
    // stops at its bounds.
    const Element window = FakeAccessibilityElement::make(QStringLiteral("AXWindow"));
    std::vector<Element> chain{window}; // let go level by level below, not by recursion
    for (int level = 0; level < 100000; ++level)
        chain.push_back(chain.back()->add(FakeAccessibilityElement::make(QStringLiteral("AXGroup"))));
    for (int i = 0; i < 5000; ++i)
        window->add(FakeAccessibilityElement::text(QStringLiteral("must be updated")));
    // Added after the texts, the two buttons are the window's last children, so the last-first
    // walk meets Cancel and then Update right after the window.
    window->add(FakeAccessibilityElement::make(QStringLiteral("AXButton"), QStringLiteral("Update")));
    window->add(FakeAccessibilityElement::make(QStringLiteral("AXButton"), QStringLiteral("Cancel")));
    const std::optional<AX::UpdateDialog> found = AX::search(window);
    ASSERT_TRUE(found);
    // Count: window 1, Cancel 2, Update 3, then texts until maxExamined elements have been
    // examined. That joins exactly maxExamined - 3 copies of the phrase, and the chain is never
    // entered.
    EXPECT_EQ(found->text.count(QStringLiteral("must be updated")), AX::maxExamined - 3);
    // Each level's child list is emptied while the vector still holds every level, so when the
    // vector goes no node owns a deeper one.
    for (const Element& level : chain)
        level->childList.reset();
}

TEST(AX, FindUpdateDialogLooksThroughTheApplicationsWindowsInOrder) {
    Prompt first;
    Prompt second;
    const Element plain =
        FakeAccessibilityElement::make(QStringLiteral("AXWindow"), QStringLiteral("Browser"));
    const auto accessibility = test::FakeAccessibility::trusted();
    // Application 10 lists a plain window before the prompt, 11 lists two prompts, 12 lists no
    // windows, and 13 is never given any.
    accessibility->setWindows(10, {plain, second.window});
    accessibility->setWindows(11, {first.window, second.window});
    accessibility->setWindows(12, {});
    platform::Services services;
    services.accessibility = accessibility;
    // The fake stays the platform's accessibility service until the end of the test.
    const platform::ScopedServices scope(services);

    const std::optional<AX::UpdateDialog> inSecond = AX::findUpdateDialog(10);
    ASSERT_TRUE(inSecond);
    EXPECT_EQ(inSecond->update, second.update);
    const std::optional<AX::UpdateDialog> firstWins = AX::findUpdateDialog(11);
    ASSERT_TRUE(firstWins);
    // With two prompts, the first window in the list wins.
    EXPECT_EQ(firstWins->update, first.update);
    EXPECT_FALSE(AX::findUpdateDialog(12).has_value()) << "no windows";
    EXPECT_FALSE(AX::findUpdateDialog(13).has_value()) << "windows that cannot be read";
    // Once untrusted, even application 10, found above, yields nothing.
    accessibility->setTrusted(false);
    EXPECT_FALSE(AX::findUpdateDialog(10).has_value()) << "no trust";
}
