// Every control of each system editor that a user can reach has a name a
// screen reader says.

#include "AccessibleNames.h"
#include "CutTexts.h"
#include "KeyboardSweep.h"
#include "SysEditorKit.h"
#include "frmQZ415SYS_Alarm.h"
#include "frmQZ415SYS_Comm.h"
#include "frmQZ415SYS_Control.h"
#include "frmQZ415SYS_DI.h"
#include "frmQZ415SYS_DO.h"
#include "frmQZ415SYS_ETC.h"
#include "frmQZ415SYS_Inner.h"
#include "frmQZ415SYS_PID.h"
#include "frmQZ415SYS_Sensor.h"

namespace {

class SysEditorNames : public syskit::EditorTest {
protected:
    template <class Editor>
    std::string unnamed()
    {
        Editor editor(context());
        editor.show();
        return testsupport::unnamedControls(&editor);
    }
};

// Keyboard sweep of every system editor: no default button, Enter in each
// box stays in the box, a key on each cell that takes no entry, Space or
// a letter on each number cell, the wheel over each list at once and without
// the focus the user gave it, and an emptied box change nothing and post nothing (an emptied box shows
// its stored value again), a box holds
// the digits typed after a Backspace, and Tab reaches every control.
TEST_F(SysEditorNames, EnterInABoxAndKeysOnCellsThatTakeNoEntrySetOffNothing)
{
    const auto sweep = [this](auto* tag) {
        std::remove_pointer_t<decltype(tag)> editor(context());
        editor.show();
        editor.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&editor));
        std::string out = testsupport::wheelAtOnceOverEveryList(&editor);
        out += testsupport::defaultButtons(&editor) + testsupport::enterInEveryBox(&editor);
        posted();
        out += testsupport::keyOnEveryReadOnlyCell(&editor);
        out += testsupport::junkOnEveryNumberCell(&editor);
        out += testsupport::wheelOnEveryList(&editor);
        out += testsupport::emptiedEveryBox(&editor);
        if (!link.waitingRequests().isEmpty())
            out += " posted " + std::to_string(link.lastWaiting().code);
        out += testsupport::backspaceInEveryBox(&editor);
        posted();
        out += testsupport::pointInEveryWholeNumberEntry(&editor, [this] { posted(); });
        out += testsupport::tabReachesEveryControl(&editor);
        EXPECT_EQ(out, "") << editor.windowTitle().toStdString();
    };
    sweep(static_cast<frmQZ415SYS_Sensor*>(nullptr));
    sweep(static_cast<frmQZ415SYS_Control*>(nullptr));
    sweep(static_cast<frmQZ415SYS_Inner*>(nullptr));
    sweep(static_cast<frmQZ415SYS_Alarm*>(nullptr));
    sweep(static_cast<frmQZ415SYS_PID*>(nullptr));
    sweep(static_cast<frmQZ415SYS_DI*>(nullptr));
    sweep(static_cast<frmQZ415SYS_DO*>(nullptr));
    sweep(static_cast<frmQZ415SYS_Comm*>(nullptr));
    sweep(static_cast<frmQZ415SYS_ETC*>(nullptr));
}

TEST_F(SysEditorNames, EveryReachableControlHasAName)
{
    EXPECT_EQ(unnamed<frmQZ415SYS_Sensor>(), "");
    EXPECT_EQ(unnamed<frmQZ415SYS_Control>(), "");
    EXPECT_EQ(unnamed<frmQZ415SYS_Inner>(), "");
    EXPECT_EQ(unnamed<frmQZ415SYS_Alarm>(), "");
    EXPECT_EQ(unnamed<frmQZ415SYS_PID>(), "");
    EXPECT_EQ(unnamed<frmQZ415SYS_DI>(), "");
    EXPECT_EQ(unnamed<frmQZ415SYS_DO>(), "");
    EXPECT_EQ(unnamed<frmQZ415SYS_Comm>(), "");
    EXPECT_EQ(unnamed<frmQZ415SYS_ETC>(), "");
}

// Each system editor opens within a small screen and shows its texts whole.
TEST_F(SysEditorNames, EachEditorFitsTheScreenAndShowsItsTextsWhole)
{
    const auto check = [this](auto* tag) {
        std::remove_pointer_t<decltype(tag)> editor(context());
        editor.show();
        EXPECT_EQ(testsupport::largerThan(&editor, 1280, 720), "");
        EXPECT_EQ(testsupport::cutTexts(&editor), "");
    };
    check(static_cast<frmQZ415SYS_Sensor*>(nullptr));
    check(static_cast<frmQZ415SYS_Control*>(nullptr));
    check(static_cast<frmQZ415SYS_Inner*>(nullptr));
    check(static_cast<frmQZ415SYS_Alarm*>(nullptr));
    check(static_cast<frmQZ415SYS_PID*>(nullptr));
    check(static_cast<frmQZ415SYS_DI*>(nullptr));
    check(static_cast<frmQZ415SYS_DO*>(nullptr));
    check(static_cast<frmQZ415SYS_Comm*>(nullptr));
    check(static_cast<frmQZ415SYS_ETC*>(nullptr));
}

} // namespace

namespace {

TEST_F(SysEditorNames, AButtonInARowSaysItsCaptionAndTheRowAsDescription)
{
    frmQZ415SYS_Sensor editor(context());
    editor.show();
    EXPECT_EQ(testsupport::spokenText(editor.btnWetTempADJ), QStringLiteral("보정초기화 건/습구 보정"));
}

} // namespace
