// A system editor against the controller simulator: the real engine and
// port on a pseudo-terminal, the editor opened as the System menu does. An
// entry goes out as the WUP frame on the wire, and after the read-back the
// editor shows what the controller holds.

#include "Frame.h"
#include "MyText.h"
#include "Qz415Simulator.h"
#include "RequestSteps.h"
#include "SimLinkFixture.h"
#include "TestSupport.h"
#include "frmQZ415SYS_Sensor.h"
#include "mdlQZ415_Common.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testsupport::waitFor;

namespace {

constexpr int kWait = 30000;

class SysEditorEndToEnd : public SimLinkFixture {
protected:
    std::unique_ptr<mdlQZ415_Common> common;

    void start()
    {
        startSim();
        setDevices({1});
        LinkEngine::Timings t;
        t.sendTickMs = 5;
        t.pollWaitMs = 5;
        t.longWaitMs = 5;
        t.replyTimeoutMs = 400;
        engine = std::make_unique<LinkEngine>(dir.path(), store, devices, history, t);
        common = std::make_unique<mdlQZ415_Common>(dir.path(), store, *engine);
        RequestSteps::install(*engine, *common);
        openPort(sim->linkPath());
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
    }
    SysEditorContext context() { return SysEditorContext{*engine, store, dir.path()}; }
    QList<QByteArray> writes() const
    {
        QList<QByteArray> out;
        for (const QByteArray& f : sim->receivedFrames())
            if (f.mid(4, 3) == "WUP")
                out.append(f);
        return out;
    }
};

TEST_F(SysEditorEndToEnd, AnEntryGoesOutAsWupAndIsShownAfterTheReadBack)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(83, 20000); // temperature set-value limit, high: 100.00
    dev.setRunParam(15, 2); // two decimals

    // As the System menu item does.
    engine->RefreshRequested = true;
    frmQZ415SYS_Sensor editor(context());
    editor.show();
    ASSERT_TRUE(waitFor([&] { return editor.txtTempSV_Range[1]->text() == QStringLiteral("100.00"); }, kWait))
        << editor.txtTempSV_Range[1]->text().toStdString();

    sim->clearReceivedFrames();
    editor.txtTempSV_Range[1]->setFocus();
    editor.txtTempSV_Range[1]->lineEdit()->selectAll();
    QTest::keyClicks(editor.txtTempSV_Range[1]->lineEdit(), QStringLiteral("150.5"));
    QTest::keyClick(editor.txtTempSV_Range[1]->lineEdit(), Qt::Key_Return);

    // 150.5 x 100 + 10000 = 25050 = [97, 218]
    ASSERT_TRUE(waitFor([&] { return !writes().isEmpty(); }, kWait));
    EXPECT_EQ(writes(), QList<QByteArray>{Frame::WUP(1, 83, QByteArray("\x61\xDA", 2))});
    ASSERT_TRUE(waitFor([&] { return dev.userParam(83) == 25050; }, kWait));

    // The controller limits the value on its own; the read-back shows it.
    dev.setUserParam(83, 30000);
    ASSERT_TRUE(waitFor([&] { return editor.txtTempSV_Range[1]->text() == QStringLiteral("200.00"); }, kWait))
        << editor.txtTempSV_Range[1]->text().toStdString();
    editor.close();
    EXPECT_FALSE(engine->SettingsFormOpen);
}

} // namespace
