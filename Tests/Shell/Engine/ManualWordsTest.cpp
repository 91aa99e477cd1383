// The manual quotes the program's own words where a user looks for them on the screen: the
// toolbar's items as "Customize Toolbar" names them.

#include "Manual/ManualDoc.h"
#include "Shell/ToolbarModel.h"

#include <QString>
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
