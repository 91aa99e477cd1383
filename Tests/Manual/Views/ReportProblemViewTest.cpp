// The problem report's view offscreen: the switch, the length, copying and sending.

#include "Manual/Views/ReportProblemView.h"

#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Store/Catalog.h"
#include "Manual/ProblemReport.h"
#include "Platform/Services.h"
#include "Support/Text.h"
#include "Tests/Fakes/FakeMachineFacts.h"
#include "Tests/Fakes/FakeMailComposer.h"
#include "Tests/Fakes/RecordingFileManager.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// Each test gets a fresh catalogue folder, fake machine facts, a recording file manager, a
// catalogue seeded with one library on a named drive, an error log naming that drive and a quoted
// name, and a clipboard holding "before". Members are built in the order they are declared here.
class ReportProblemViewTest : public ::testing::Test {
protected:
    test::CatalogTestEnv env{QStringLiteral("report-view")};
    std::shared_ptr<test::FakeMachineFacts> machine = std::make_shared<test::FakeMachineFacts>();
    std::shared_ptr<test::RecordingFileManager> files = std::make_shared<test::RecordingFileManager>();
    // services() reads machine and files, which are declared above this member, so both already
    // exist when the scope installs them. Moving them below would install empty pointers.
    platform::ScopedServices scope{services()};
    std::unique_ptr<Catalog> catalog = env.makeCatalog();
    std::unique_ptr<ReportProblemView> view;

    ReportProblemViewTest() {
        LibraryInfo wedding;
        wedding.path = QStringLiteral("/Volumes/Archive SSD/Jobs/Smith Wedding.fcpbundle");
        wedding.name = QStringLiteral("Smith Wedding");
        wedding.volumeName = QStringLiteral("Archive SSD");
        // The seeded library gives the view a drive name to hide. The log line written next
        // mentions that drive by name.
        catalog->seed({.libraries = QList<LibraryInfo>{wedding}});
        writeLog(
            "2026-01-05T10:00:00Z ERROR eject: Archive SSD could not be ejected. \u201CA\u201D is open.\n");
        // A known clipboard value lets later checks tell a copy apart from what was already there.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    // Only the machine and shell services are set; the other members of Services keep their
    // defaults.
    platform::Services services() {
        platform::Services s;
        s.machine = machine;
        s.shell = files;
        return s;
    }

    // WriteOnly truncates, so each call replaces the whole log. ASSERT_TRUE inside a void helper
    // returns only from the helper, so the test itself goes on after a failure here.
    static void writeLog(const QString& text) {
        const QString log = ErrorLog::url();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(log).absolutePath()));
        QFile out(log);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
    }

    // Each call builds a new view, and the old one is destroyed. Its report comes from the
    // catalogue and the log as they stand at that moment.
    ReportProblemView& open() {
        view = std::make_unique<ReportProblemView>(*catalog);
        view->show();
        return *view;
    }

    // Finds a child widget by object name. If none is found, it records a failure that names the
    // widget and returns null.
    template <typename T> T* part(const char* name) const {
        T* found = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString shown() const { return part<QPlainTextEdit>("report")->toPlainText(); }
    QString copyLabel() const { return part<QPushButton>("copy")->text(); }
};

} // namespace

TEST_F(ReportProblemViewTest, theSwitchShowsOrHidesTheNamesAtOnceNumberingFromOne) {
    open();
    EXPECT_TRUE(part<QCheckBox>("hideNames")->isChecked());
    EXPECT_EQ(part<QCheckBox>("hideNames")->text(),
              "Hide the names of this Mac, drives, libraries, folders and files");
    EXPECT_TRUE(shown().contains("Names hidden: yes\n"));
    // The drive and the quoted name are each numbered from 1 in their own series.
    EXPECT_TRUE(shown().contains("eject: <drive-1> could not be ejected. \u201C<name-1>\u201D is open."));
    EXPECT_FALSE(shown().contains("Archive SSD"));
    // With no note typed, the report opens with the heading and a placeholder line.
    EXPECT_TRUE(shown().startsWith("What happened\n-------------\n(nothing written)\n\n"));

    // A new quoted name now comes first: a hider kept from before would number it 2.
    writeLog("2026-01-05T10:00:00Z ERROR eject: \u201CB\u201D and Archive SSD.\n"
             "2026-01-05T10:00:01Z ERROR eject: \u201CA\u201D is open.\n");
    // Turning the switch off and then on rebuilds the report from the rewritten log. B is now met
    // first and gets <name-1>, A gets <name-2>, and the drive stays <drive-1>.
    part<QCheckBox>("hideNames")->click();
    EXPECT_TRUE(shown().contains("Names hidden: no\n"));
    EXPECT_TRUE(shown().contains("eject: \u201CB\u201D and Archive SSD."));
    part<QCheckBox>("hideNames")->click();
    EXPECT_TRUE(shown().contains("Names hidden: yes\n"));
    EXPECT_TRUE(shown().contains("eject: \u201C<name-1>\u201D and <drive-1>.\n"));
    EXPECT_TRUE(shown().contains("eject: \u201C<name-2>\u201D is open.\n"));
    // The text on screen is the same as report(), the text the copy and email paths use.
    EXPECT_EQ(shown(), view->report());
}

TEST_F(ReportProblemViewTest, theLengthFollowsEveryKeystroke) {
    open();
    auto* note = part<QPlainTextEdit>("note");
    auto* length = part<QLabel>("length");
    // The label is already set before any key is pressed.
    EXPECT_EQ(length->text(), ReportProblemView::lengthText(shown()));
    for (const QString& key :
         {QStringLiteral("I"), QStringLiteral("t"), QStringLiteral("!"), QStringLiteral("x")}) {
        const QString before = length->text();
        QTest::keyClicks(note, key);
        // The label must change after every single key, so it cannot wait for focus to leave the
        // note.
        EXPECT_NE(length->text(), before);
        // The count covers the whole report, not only the note, and it counts grapheme clusters.
        EXPECT_EQ(length->text(), QString::number(Graphemes::count(shown())) + " characters");
    }
    // The typed note replaces the placeholder under the heading.
    EXPECT_TRUE(shown().startsWith("What happened\n-------------\nIt!x\n\n"));
    // A letter with a combining accent is one character.
    EXPECT_EQ(ReportProblemView::lengthText("e\u0301"), "1 characters");
}

TEST_F(ReportProblemViewTest, copyPutsTheShownTextOnTheClipboardUntilTheReportChanges) {
    open();
    EXPECT_EQ(copyLabel(), "Copy");
    part<QPushButton>("copy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shown());
    EXPECT_EQ(copyLabel(), "Copied");
    QTest::keyClicks(part<QPlainTextEdit>("note"), "x");
    // Any edit to the report sets the button back to "Copy".
    EXPECT_EQ(copyLabel(), "Copy");

    part<QPushButton>("copy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shown());
    EXPECT_TRUE(shown().contains("\nx\n"));
    part<QCheckBox>("hideNames")->click();
    // Toggling name hiding changes the report too, so the label resets again.
    EXPECT_EQ(copyLabel(), "Copy");
}

TEST_F(ReportProblemViewTest, withoutAComposeServiceTheReportGoesOnTheClipboardAndTheMailLinkOpens) {
    // This system has no compose service; one that declines the text is treated alike.
    auto declining = std::make_shared<test::FakeMailComposer>();
    declining->accepts = false;
    // The same checks run twice: once with the platform's own mail service, and once with a fake
    // that refuses the message.
    for (const std::shared_ptr<platform::MailComposer>& mail :
         {platform::Services::system().mail, std::shared_ptr<platform::MailComposer>(declining)}) {
        // The mail override lasts only for this pass of the loop.
        platform::ScopedServices mailScope(test::FakeMailComposer::services(mail));
        // The file manager and the clipboard belong to the fixture, so they are reset before each
        // pass.
        files->openedUrls.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        open();
        QTest::keyClicks(part<QPlainTextEdit>("note"), "It froze");
        part<QPushButton>("email")->click();

        EXPECT_EQ(QGuiApplication::clipboard()->text(), view->report());
        ASSERT_EQ(files->openedUrls.size(), 1);
        const QUrl link = files->openedUrls.first();
        EXPECT_EQ(link.scheme(), "mailto");
        // In a mailto URL, the path holds the recipient address.
        EXPECT_EQ(link.path(), QString::fromUtf16(ProblemReport::supportAddress));
        const QUrlQuery query(link);
        // FullyDecoded makes percent-encoding in the query irrelevant to the comparison.
        EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), ProblemReport::emailSubject());
        EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded),
                  "(The report is on the clipboard: paste it here with Command-V.)");
        // The email path fills the clipboard, but it leaves the copy button's label alone.
        EXPECT_EQ(copyLabel(), "Copy");
    }
}

TEST_F(ReportProblemViewTest, aComposeServiceGetsTheWholeReportAndTheClipboardStaysAlone) {
    auto mail = std::make_shared<test::FakeMailComposer>();
    platform::ScopedServices mailScope(test::FakeMailComposer::services(mail));
    open();
    QTest::keyClicks(part<QPlainTextEdit>("note"), "It froze");
    // Email is the dialog's default button, so the Return check below shows that the note box
    // keeps the key for itself.
    EXPECT_TRUE(part<QPushButton>("email")->isDefault());
    part<QPushButton>("email")->click();

    ASSERT_EQ(mail->messages.size(), 1);
    EXPECT_EQ(mail->messages.first().recipients,
              QStringList{QString::fromUtf16(ProblemReport::supportAddress)});
    EXPECT_EQ(mail->messages.first().subject, ProblemReport::emailSubject());
    EXPECT_EQ(mail->messages.first().body, view->report());
    EXPECT_TRUE(mail->messages.first().body.contains("It froze"));
    // The clipboard still holds the fixture's "before", so the compose path never writes to it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    // No mailto fallback is opened when a compose service takes the message.
    EXPECT_TRUE(files->openedUrls.isEmpty());

    // Return in the note box starts a new line; it sends nothing.
    QTest::keyClick(part<QPlainTextEdit>("note"), Qt::Key_Return);
    EXPECT_EQ(mail->messages.size(), 1);
    EXPECT_EQ(part<QPlainTextEdit>("note")->toPlainText(), "It froze\n");
}

TEST_F(ReportProblemViewTest, showLogFileCreatesTheMissingLogAndShowsIt) {
    // Without a log file, the report's log section reads "(empty)".
    QFile::remove(ErrorLog::url());
    open();
    EXPECT_TRUE(shown().contains("--------------------------------\n(empty)\n"));
    EXPECT_EQ(part<QPushButton>("showLog")->toolTip(), "Show Tovlin's error log in Finder");
    part<QPushButton>("showLog")->click();
    // The click creates the log file, then reveals exactly that path and nothing else.
    EXPECT_TRUE(QFileInfo::exists(ErrorLog::url()));
    EXPECT_EQ(files->revealed, QStringList{ErrorLog::url()});
}
