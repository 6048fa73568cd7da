// The sensor editor with the program's own timings against the simulator
// paced at 9600 baud: a filter value typed, then a button of another row
// clicked with the mouse; both writes reach the controller, in that order.

#include "Frame.h"
#include "MyText.h"
#include "OptionButtons.h"
#include "SimLinkFixture.h"
#include "SysEditorFrame.h"
#include "TestSupport.h"
#include "frmQZ415SYS_Sensor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using testsupport::two;
using testsupport::waitFor;

constexpr int kWait = 60000;

class SysQueueGesture : public SimLinkFixture {};

TEST_F(SysQueueGesture, AFilterTypedThenAButtonClickedBothReachTheController)
{
    startPacedLink({1});
    SimDevice* dev = sim->device(1);
    dev->setUserParam(25, 10); // input 1 filter
    dev->setUserParam(82, 1);  // A/T buttons shown
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));

    engine->RefreshRequested = true; // as the System menu item does
    frmQZ415SYS_Sensor editor(SysEditorContext{*engine, store, dir.path()});
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_TRUE(waitFor([&] { return editor.txtLPF1->text() == QStringLiteral("10"); }, kWait))
        << editor.txtLPF1->text().toStdString();
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty(); }, kWait));

    const qsizetype from = sim->receivedFrames().size();
    editor.txtLPF1->setFocus();
    editor.txtLPF1->lineEdit()->selectAll();
    QTest::keyClicks(editor.txtLPF1->lineEdit(), QStringLiteral("30"));
    QTest::mouseClick(editor.btnAT_Button->button(1), Qt::LeftButton); // 해제
    ASSERT_TRUE(waitFor([&] { return dev->userParam(82) == 0; }, kWait));
    ASSERT_TRUE(waitFor([&] { return dev->userParam(25) == 30; }, kWait));
    QList<QByteArray> writes;
    for (const QByteArray& f : sim->receivedFrames().mid(from))
        if (f.mid(4, 3) == "WUP")
            writes.append(f);
    EXPECT_EQ(writes, (QList<QByteArray>{Frame::WUP(1, 25, two(0, 30)), Frame::WUP(1, 82, two(0, 0))}));
}

} // namespace
