// About box: its size and texts, and the home-page link.

#include "AccessibleNames.h"
#include "KeyboardSweep.h"
#include "CutTexts.h"
#include "ShellLauncher.h"
#include "frmQZ415_About.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

// Builds the about dialog and checks its fixed size, its texts, the underlined home-page caption,
// the picture and the close button. A second test swaps the shell starter for a recorder to see
// what clicks on the caption launch. A third runs the keyboard sweep. Each test makes its own
// dialog. The starter is reset to an empty function before any assertion, so a failed ASSERT
// cannot return early and leave the recorder in place.
TEST(About, SizeTextsAndClose)
{
    frmQZ415_About dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("대하여"));
    EXPECT_EQ(dlg.size(), QSize(563, 528));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_EQ(dlg.Label1->text(),
              QStringLiteral("이 프로그램은 버전2.1.1으로 수정, 보완되는 버전은 홈페이지를 통해 확인할 수 있습니다. "));
    EXPECT_EQ(dlg.lblHomePage->text(), QString::fromLatin1(ShellLauncher::HomePageUrl));
    EXPECT_TRUE(dlg.lblHomePage->font().underline());
    ASSERT_FALSE(dlg.Image1->pixmap().isNull());
    EXPECT_EQ(dlg.btnClose->text(), QStringLiteral("닫기[&C]"));
    // The helper checks below need the dialog shown; each passes only when its helper returns
    // empty text.
    dlg.show();
    EXPECT_EQ(testsupport::unnamedControls(&dlg), "");
    EXPECT_EQ(testsupport::cutTexts(&dlg), "");
    EXPECT_EQ(testsupport::largerThan(&dlg, 1280, 720), "");
    dlg.btnClose->click();
    EXPECT_FALSE(dlg.isVisible());
}

TEST(About, TheLinkOpensOnlyTheHomePage)
{
    struct Call {
        QString program;
        QStringList args;
    };
    std::vector<Call> calls;
    // The recorder ignores the third argument and returns true, as if every launch succeeded.
    ShellLauncher::setStarter([&](const QString& program, const QStringList& args, const QString&) {
        calls.push_back({program, args});
        return true;
    });
    frmQZ415_About dlg;
    dlg.show();
    QTest::mouseClick(dlg.lblHomePage, Qt::LeftButton);
    // A changed caption does not change what opens.
    dlg.lblHomePage->setText(QStringLiteral("/usr/bin/xterm"));
    QTest::mouseClick(dlg.lblHomePage, Qt::LeftButton);
    ShellLauncher::setStarter({});

    // Two clicks give two launches, and both must be xdg-open with the fixed home-page URL,
    // whatever the caption showed.
    ASSERT_EQ(calls.size(), 2u);
    for (const Call& c : calls) {
        EXPECT_EQ(c.program, QStringLiteral("xdg-open"));
        EXPECT_EQ(c.args, QStringList{QString::fromLatin1(ShellLauncher::HomePageUrl)});
    }
}

// Keyboard sweep: no default button; keys set off nothing.
TEST(AboutDialog, KeyboardSweepFindsNothing)
{
    frmQZ415_About dlg;
    dlg.show();
    // The sweep sends keys, so the window must be active first; the ASSERT stops here if it never
    // becomes active.
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(testsupport::keyboardSweep(&dlg), "");
}
