// Titles put into menus and buttons: a name shows as written, and a mnemonic marks one letter.

#include "Widgets/LiteralTitle.h"

#include <QKeySequence>
#include <gtest/gtest.h>

using namespace pellimor;

TEST(MnemonicTitle, marksTheLetterAndKeepsEveryAmpersandAsWritten) {
    struct Case {
        const char* text;
        QChar letter;
        const char* title;    // what Qt is given
        const char* shortcut; // what Alt with the mnemonic is, as Qt reads it from the title
    };
    const Case cases[] = {
        {"File", u'F', "&File", "Alt+F"},
        {"Final Cut", u'C', "Final &Cut", "Alt+C"},
        // The first in the case asked for, not the first of either case.
        {"Customize Toolbar", u'T', "Customize &Toolbar", "Alt+T"},
        {"Date modified", u'm', "Date &modified", "Alt+M"},
        // Another case where the one asked for is missing.
        {"Plug-ins", u'P', "&Plug-ins", "Alt+P"},
        {"plug-ins", u'P', "&plug-ins", "Alt+P"},
        // A name's "&" stays a character, before and after the mark.
        {"R&D Drive", u'D', "R&&&D Drive", "Alt+D"},
        {"Tom & Jerry", u'J', "Tom && &Jerry", "Alt+J"},
        // Nothing to mark: the text as written.
        {"Archive", QChar(), "Archive", ""},
        {"Archive", u'z', "Archive", ""},
        {"Tom & Jerry", u'&', "Tom && Jerry", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString title = mnemonicTitle(QString::fromUtf8(c.text), c.letter);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(QKeySequence::mnemonic(title).toString(QKeySequence::PortableText),
                  QString::fromUtf8(c.shortcut));
    }
}
