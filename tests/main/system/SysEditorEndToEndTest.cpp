// The system editors against the controller simulator: the real engine and
// port on a pseudo-terminal, each editor opened as the System menu does. An
// entry goes out as the WUP (or WTD) frames on the wire, and after the
// read-back the editor shows what the controller holds.

#include "Frame.h"
#include "MyText.h"
#include "Qz415Simulator.h"
#include "RequestSteps.h"
#include "SimLinkFixture.h"
#include "PointerClicks.h"
#include "SysEditorKit.h"
#include "TestSupport.h"
#include "AccessibleNames.h"
#include "frmQZ415SYS_Alarm.h"
#include "frmQZ415SYS_Comm.h"
#include "frmQZ415SYS_DI.h"
#include "frmQZ415SYS_DO.h"
#include "frmQZ415SYS_ETC.h"
#include "frmQZ415SYS_Inner.h"
#include "frmQZ415SYS_PID.h"
#include "frmQZ415SYS_Sensor.h"
#include "mdlQZ415_Common.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <functional>
#include <memory>

using testsupport::hex;
using testsupport::two;
using testsupport::waitFor;

namespace {

constexpr int kWait = 30000;
constexpr int kSlowRead = 150; // ms before a full read's reply is read

class SysEditorEndToEnd : public SimLinkFixture {
protected:
    // longWaitMs: the wait before a write's or a full read's reply is read.
    void start(int longWaitMs = 5)
    {
        startSim();
        setDevices({1});
        LinkEngine::Timings t;
        t.sendTickMs = 5;
        t.pollWaitMs = 5;
        t.longWaitMs = longWaitMs;
        t.replyTimeoutMs = kLongReplyMs;
        makeSteppedEngine(t);
        openPort(sim->linkPath());
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
    }
    SysEditorContext context() { return SysEditorContext{*engine, store, dir.path()}; }
    // The write frames received (WUP, and the text writes WTD).
    QList<QByteArray> writes() const
    {
        QList<QByteArray> out;
        for (const QByteArray& f : sim->receivedFrames())
            if (f.mid(4, 3) == "WUP" || f.mid(4, 3) == "WTD")
                out.append(f);
        return out;
    }
    // The editor, opened as the System menu item does.
    template <class Editor>
    std::unique_ptr<Editor> openEditor()
    {
        engine->RefreshRequested = true;
        auto editor = std::make_unique<Editor>(context());
        editor->show();
        return editor;
    }
    // What the controller does once it has taken a write frame: its own
    // change of the value, before the engine can read anything back.
    using Change = std::function<void(SimDevice&, const QByteArray& frame)>;
    // It took the word into user parameter n and then holds `held` there.
    static Change holds(int n, quint16 held)
    {
        return [n, held](SimDevice& dev, const QByteArray& frame) {
            EXPECT_EQ(dev.userParam(n), Frame::wordAt(frame, 13)) << "parameter " << n;
            dev.setUserParam(n, held);
        };
    }
    // It took the 29 bytes into text n and then holds `held` there.
    static Change holdsText(int n, const QByteArray& held)
    {
        return [n, held](SimDevice& dev, const QByteArray& frame) {
            EXPECT_EQ(dev.text(n), frame.mid(13, Frame::TextFieldBytes)) << "text " << n;
            dev.setText(n, held);
        };
    }
    // An entry made by `act` reaches the wire as exactly `frames`; after the
    // last one the controller makes its change, and after the read-back
    // shown() is `expect`.
    void roundTrip(const char* what, const std::function<void()>& act, const QList<QByteArray>& frames,
                   const Change& change, const std::function<QString()>& shown, const char* expect)
    {
        SCOPED_TRACE(what);
        ASSERT_FALSE(frames.isEmpty());
        auto changed = std::make_shared<bool>(false);
        auto connection = std::make_shared<QMetaObject::Connection>();
        SimDevice* dev = sim->device(1);
        const QByteArray last = frames.last();
        // Queued: it runs once the simulator has taken the frame and answered it.
        *connection = QObject::connect(
            sim.get(), &Qz415Simulator::frameReceived, sim.get(),
            [=](const QByteArray& f) {
                if (f != last || *changed)
                    return;
                QObject::disconnect(*connection);
                change(*dev, f);
                *changed = true;
            },
            Qt::QueuedConnection);
        sim->clearReceivedFrames();
        act();
        ASSERT_TRUE(waitFor([&] { return writes().size() >= frames.size(); }, kWait)) << writes().size();
        ASSERT_EQ(writes(), frames);
        ASSERT_TRUE(waitFor([&] { return *changed; }, kWait));
        EXPECT_TRUE(waitFor([&] { return shown() == QString::fromUtf8(expect); }, kWait))
            << shown().toStdString() << " instead of " << expect;
    }
};

// The entries of the editor tests, as a user makes them.
struct Entry : syskit::EditorTest {
    using EditorTest::clickCell;
    using EditorTest::editCell;
    using EditorTest::enter;
    using EditorTest::goToCell;
    using EditorTest::type;
};
// A word as a write carries it, high byte first.
QByteArray word(int w)
{
    return two(w / 256, w % 256);
}
// A choice in a list, as the user makes it.
void choose(QComboBox* list, const char* item)
{
    const int i = list->findText(QString::fromUtf8(item));
    ASSERT_GE(i, 0) << item;
    list->setCurrentIndex(i);
    emit list->activated(i);
}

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

// A screen reader or an input tool sets a box's text through the
// accessibility interface; the editor redraws meanwhile; Enter writes it.
TEST_F(SysEditorEndToEnd, ATextSetThroughTheAccessibilityInterfaceIsWritten)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(83, 20000); // 100.00
    dev.setRunParam(15, 2);
    auto editor = openEditor<frmQZ415SYS_Sensor>();
    MyText* box = editor->txtTempSV_Range[1];
    ASSERT_TRUE(waitFor([&] { return box->text() == QStringLiteral("100.00"); }, kWait)) << box->text().toStdString();
    sim->clearReceivedFrames();
    box->lineEdit()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testsupport::setTextAccessibly(box, QStringLiteral("150.5")));
    editor->redraw();
    EXPECT_EQ(box->text(), QStringLiteral("150.5"));
    QTest::keyClick(editor->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !writes().isEmpty(); }, kWait));
    EXPECT_EQ(writes(), QList<QByteArray>{Frame::WUP(1, 83, word(25050))});
    EXPECT_TRUE(waitFor([&] { return dev.userParam(83) == 25050; }, kWait));
}

} // namespace

namespace {

// Zone boundaries that pass a neighbour clamp to it, both ways; a gain, the
// zone finder and a PID cell.
TEST_F(SysEditorEndToEnd, PidEditor)
{
    start();
    SimDevice& dev = *sim->device(1);
    const int temp[4] = {1250, 1500, 1800, 2000}; // 25.0, 50.0, 80.0, 100.0 ℃
    const int humi[4] = {200, 400, 600, 800};     // 20.0 .. 80.0 %
    for (int k = 0; k < 4; ++k) {
        dev.setUserParam(239 + k, quint16(temp[k]));
        dev.setUserParam(243 + k, quint16(humi[k]));
    }
    dev.setUserParam(60, 100);
    dev.setUserParam(74, 0);
    dev.setUserParam(281, 500); // zone 3, temperature P

    auto w = openEditor<frmQZ415SYS_PID>();
    ASSERT_TRUE(waitFor([&] { return w->txtTempZone[3]->text() == QStringLiteral("100.0"); }, kWait));
    EXPECT_EQ(w->txtHumiZone[0]->text(), QStringLiteral("20.0"));
    EXPECT_EQ(w->sprdPID->spread().text(1, 3), QStringLiteral("5.00"));
    EXPECT_EQ(w->btnPIDZone_Finder->chosen(), 0);

    auto text = [](MyText* box) { return [box] { return box->text(); }; };
    auto entry = [](MyText* box, const char* typed, const char* shown) {
        return [box, typed, shown] {
            Entry::enter(box, QString::fromUtf8(typed));
            EXPECT_EQ(box->text(), QString::fromUtf8(shown)) << typed;
        };
    };
    roundTrip("T.AT GAIN 1.25", entry(w->txtT_AT_Gain, "1.25", "1.25"), {Frame::WUP(1, 60, word(125))},
              holds(60, 150), text(w->txtT_AT_Gain), "1.50");
    roundTrip("boundary 2 below boundary 1 (25.0)", entry(w->txtTempZone[1], "10", "25.0"),
              {Frame::WUP(1, 240, word(1250))}, holds(240, 1600), text(w->txtTempZone[1]), "60.0");
    roundTrip("boundary 2 above boundary 3 (80.0)", entry(w->txtTempZone[1], "95", "80.0"),
              {Frame::WUP(1, 240, word(1800))}, holds(240, 1700), text(w->txtTempZone[1]), "70.0");
    roundTrip("humidity boundary 4 above 100", entry(w->txtHumiZone[3], "120", "100.0"),
              {Frame::WUP(1, 246, word(1000))}, holds(246, 900), text(w->txtHumiZone[3]), "90.0");
    roundTrip(
        "zone finder MANUAL", [&] { w->btnPIDZone_Finder->button(1)->click(); }, {Frame::WUP(1, 74, word(1))},
        holds(74, 0), [&] { return QString::number(w->btnPIDZone_Finder->chosen()); }, "0");
    roundTrip(
        "zone 3 temperature P 12.34",
        [&] {
            Entry::editCell(w->sprdPID, 1, 3, QStringLiteral("12.34"));
            Entry::goToCell(w->sprdPID, 2, 3);
        },
        {Frame::WUP(1, 281, word(1234))}, holds(281, 999), [&] { return w->sprdPID->spread().text(1, 3); }, "9.99");
}

// The packed words (action bit and wait, edge and input of a mode) and a
// name of more than 29 bytes, cut to 29 at a whole character.
TEST_F(SysEditorEndToEnd, DiEditor)
{
    // A full read slower than the refresh timer (50 ms), as on a real line:
    // the names arrive first, the parameters after them.
    start(kSlowRead);
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(158, 8 * 256 + 3); // RUN/STOP: rising edge of input 3
    dev.setUserParam(159, 8 * 256 + 4); // STEP: rising edge of input 4
    dev.setUserParam(161, 8 * 256 + 10);
    dev.setUserParam(162, 8 * 256 + 15);
    dev.setText(1, "DOOR");

    auto w = openEditor<frmQZ415SYS_DI>();
    auto cell = [&](int col, int row) { return w->sprdDI->spread().text(col, row); };
    ASSERT_TRUE(waitFor([&] { return cell(1, 1) == QStringLiteral("DOOR") && cell(3, 2) == QStringLiteral("15"); },
                        kWait))
        << cell(1, 1).toStdString() << " " << cell(3, 2).toStdString();
    EXPECT_TRUE(w->taken(3));
    EXPECT_TRUE(w->ticked(2, 2));

    // "on 30": the action button green, wait 30.
    auto input = [&](int r) {
        return [&, r] {
            const bool on = w->sprdDI->spread().backColor(2, r) == OptionButtons::chosenColor();
            return QStringLiteral("%1 %2").arg(QLatin1String(on ? "on" : "off"), cell(3, r));
        };
    };
    roundTrip(
        "action of input 2 off", [&] { Entry::clickCell(w->sprdDI, 2, 2); }, {Frame::WUP(1, 162, word(0))},
        holds(162, 8 * 256 + 30), input(2), "on 30");
    roundTrip(
        "wait of input 1",
        [&] {
            Entry::editCell(w->sprdDI, 3, 1, QStringLiteral("20"));
            Entry::goToCell(w->sprdDI, 3, 2);
        },
        {Frame::WUP(1, 161, two(8, 20))}, holds(161, 5), input(1), "off 5");
    roundTrip(
        "falling edge of STEP", [&] { Entry::clickCell(w->sprdDI_State, 3, 2); }, {Frame::WUP(1, 159, two(0, 4))},
        holds(159, 8 * 256 + 7),
        [&] {
            return QStringLiteral("%1 %2 %3")
                .arg(w->sprdDI_State->spread().text(1, 2), QLatin1String(w->ticked(2, 2) ? "rising" : "falling"),
                     QLatin1String(w->taken(7) ? "taken" : "free"));
        },
        "7 rising taken");
    // 30 bytes typed; the 29 of "챔버 도어 열림 감지 센서 입력" go out.
    const QByteArray name29 = hex("c3 a8 b9 f6 20 b5 b5 be ee 20 bf ad b8 b2 20 b0 a8 c1 f6 20 bc be bc ad 20 c0 d4 b7 c2");
    roundTrip(
        "name of input 6",
        [&] {
            Entry::editCell(w->sprdDI, 1, 6, QStringLiteral("챔버 도어 열림 감지 센서 입력1"));
            Entry::goToCell(w->sprdDI, 3, 6);
        },
        {Frame::WTD(1, 6, name29)}, holdsText(6, "HEATER 6"), [&] { return cell(1, 6); }, "HEATER 6");
}

// The lists and boxes write into the block of the link shown.
// Double-clicks in 시스템 경보 설정: one on alarm 1's code cell (its second
// click lands on a picture of the picker it opened), one on a picture that
// lies over an activation button. Only the type chosen goes out.
TEST_F(SysEditorEndToEnd, AlarmCodeDoubleClicksWriteOnlyTheChosenType)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(87, 0);
    dev.setUserParam(89, 3);
    dev.setUserParam(97, 5);
    auto w = openEditor<frmQZ415SYS_Alarm>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(waitFor([&] { return w->sprdSystem->spread().text(3, 3) == QStringLiteral("5"); }, kWait));
    sim->clearReceivedFrames();

    syskit::Pointer onCell{syskit::cellOnScreen(w->sprdSystem, 3, 1), w.get()};
    QWidget* fixOn = w->btnAlarmActive->button(2);
    syskit::Pointer onButton{fixOn->mapToGlobal(fixOn->rect().center()), w.get()};
    int opened = 0;
    QObject::connect(w.get(), &frmQZ415SYS_Alarm::pickerOpening, [&](QDialog* d) {
        auto* picker = static_cast<frmSys_AlarmCode*>(d);
        ++opened;
        QTimer::singleShot(0, picker, [&, picker] {
            if (opened == 1) {
                syskit::pictureUnder(picker, 3, 3, onCell.global); // code 13
                onCell.click(120);                                 // the double-click's second click
                EXPECT_TRUE(picker->isVisible());
                picker->close();
            } else {
                syskit::pictureUnder(picker, 4, 1, onButton.global); // code 4
                onButton.time = QTest::lastMouseTimestamp + 1000;
                onButton.click(0);
                onButton.click(120);
            }
        });
    });
    onCell.click(0);
    Entry::clickCell(w->sprdSystem, 3, 3);
    ASSERT_EQ(opened, 2);
    ASSERT_TRUE(waitFor([&] { return w->sprdSystem->spread().text(3, 3) == QStringLiteral("4"); }, kWait));
    EXPECT_EQ(writes(), QList<QByteArray>{Frame::WUP(1, 97, word(4))});
    EXPECT_EQ(dev.userParam(89), 3);
    EXPECT_EQ(dev.userParam(87), 0);
}

// Double- and triple-clicks on alarm 3's code cell at a person's pace: the
// picker opens under the pointer after the first click, and the rest of the
// run, on a picture, chooses nothing. The next choice, for alarm 1, goes to
// parameter 89 alone.
TEST_F(SysEditorEndToEnd, AlarmCodeClickRunAtAPersonsPaceChoosesNothing)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(89, 3);
    dev.setUserParam(97, 5);
    auto w = openEditor<frmQZ415SYS_Alarm>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(waitFor([&] { return w->sprdSystem->spread().text(3, 3) == QStringLiteral("5"); }, kWait));
    sim->clearReceivedFrames();
    const QPoint cell = syskit::cellOnScreen(w->sprdSystem, 3, 3);
    for (const syskit::ClickRun& run : syskit::personsRuns()) {
        SCOPED_TRACE(syskit::describe(run));
        EXPECT_TRUE(syskit::pickerOutlivesAClickRun(cell, w.get(), 3, 4, run)); // code 18
    }
    // The next choice: alarm 1, code 7 by one click.
    syskit::Pointer onCell{syskit::cellOnScreen(w->sprdSystem, 3, 1), w.get()};
    QObject::connect(w.get(), &frmQZ415SYS_Alarm::pickerOpening, w.get(), [&](QDialog* d) {
        auto* picker = static_cast<frmSys_AlarmCode*>(d);
        QTimer::singleShot(0, picker, [&, picker] {
            syskit::pictureUnder(picker, 2, 2, onCell.global);
            onCell.time = QTest::lastMouseTimestamp + 1000;
            onCell.click(0);
        });
    });
    onCell.click(0);
    ASSERT_TRUE(waitFor([&] { return w->sprdSystem->spread().text(3, 1) == QStringLiteral("7"); }, kWait));
    EXPECT_EQ(writes(), QList<QByteArray>{Frame::WUP(1, 89, word(7))});
    EXPECT_EQ(dev.userParam(97), 5);
}

// Double- and triple-clicks on a picture that lies over the activation button
// "Prog ON" or over alarm 1's code cell: the first click chooses, and none of
// the rest of the run reaches the editor beneath (no activation written, no
// picker opened again).
TEST_F(SysEditorEndToEnd, AlarmPictureClickRunReachesNothingBeneath)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(87, 0);
    dev.setUserParam(89, 3);
    auto w = openEditor<frmQZ415SYS_Alarm>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(waitFor([&] { return !w->sprdSystem->spread().text(3, 3).isEmpty(); }, kWait));
    const QPoint code = syskit::cellOnScreen(w->sprdSystem, 3, 3);
    QWidget* progOn = w->btnAlarmActive->button(3);
    ASSERT_EQ(w->btnAlarmActive->button(3)->text(), QStringLiteral("Prog ON"));
    const struct {
        const char* what;
        QPoint beneath;
        std::vector<syskit::ClickRun> runs;
    } places[] = {{"over Prog ON", progOn->mapToGlobal(progOn->rect().center()), syskit::personsRuns()},
                  {"over alarm 1's code cell", syskit::cellOnScreen(w->sprdSystem, 3, 1),
                   syskit::personsTripleClicks()}};
    int picture = 5;
    for (const auto& place : places)
        for (const syskit::ClickRun& run : place.runs) {
            SCOPED_TRACE(place.what);
            SCOPED_TRACE(syskit::describe(run));
            sim->clearReceivedFrames();
            picture = (picture - 5) % 5 + 6; // codes 6 to 10 in turn: row 2 of the pictures
            EXPECT_FALSE(syskit::clickRunOnAPictureOver(code, place.beneath, w.get(), picture - 5, 2, run));
            EXPECT_EQ(syskit::shownPicker(), nullptr);
            ASSERT_TRUE(waitFor([&] { return dev.userParam(97) == picture; }, kWait));
            QTest::qWait(300); // a write set off by the rest of the run would follow
            EXPECT_EQ(writes(), QList<QByteArray>{Frame::WUP(1, 97, word(picture))});
        }
    EXPECT_EQ(dev.userParam(87), 0);
    EXPECT_EQ(dev.userParam(89), 3);
}

// A choosing double- or triple-click on a picture over "Prog ON" ("ALL ON"
// pressed) or over alarm 1's code cell, and at once Space, Return and a
// letter: the swallowed clicks moved no focus, so the keys go where the focus
// was before the run (the code grid) and only the type chosen goes out.
TEST_F(SysEditorEndToEnd, KeysAfterAChoosingClickRunGoWhereTheFocusWas)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(87, 0); // ALL ON
    dev.setUserParam(89, 3);
    auto w = openEditor<frmQZ415SYS_Alarm>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(waitFor([&] { return !w->sprdSystem->spread().text(3, 3).isEmpty(); }, kWait));
    const QPoint code = syskit::cellOnScreen(w->sprdSystem, 3, 3);
    QWidget* progOn = w->btnAlarmActive->button(3);
    ASSERT_EQ(w->btnAlarmActive->button(3)->text(), QStringLiteral("Prog ON"));
    const struct {
        const char* what;
        QPoint beneath;
    } places[] = {{"over Prog ON", progOn->mapToGlobal(progOn->rect().center())},
                  {"over alarm 1's code cell", syskit::cellOnScreen(w->sprdSystem, 3, 1)}};
    const syskit::ClickRun runs[] = {{2, 80, 200}, {3, 100, 150}};
    int picture = 8;
    for (const auto& place : places)
        for (const syskit::ClickRun& run : runs) {
            SCOPED_TRACE(place.what);
            SCOPED_TRACE(syskit::describe(run));
            sim->clearReceivedFrames();
            picture = picture % 10 + 1; // codes 9, 10, 1, 2: pictures 4, 5 of row 2, then 1, 2 of row 1
            const syskit::KeysAfterARun after = syskit::keysAfterAClickRunOnAPictureOver(
                code, place.beneath, w.get(), (picture - 1) % 5 + 1, (picture - 1) / 5 + 1, run);
            EXPECT_FALSE(after.reopened);
            ASSERT_NE(after.focusBefore, nullptr);
            EXPECT_EQ(after.focusAfter, after.focusBefore)
                << syskit::nameOf(after.focusAfter) << " instead of " << syskit::nameOf(after.focusBefore);
            ASSERT_TRUE(waitFor([&] { return dev.userParam(97) == picture; }, kWait));
            QTest::qWait(300); // a write set off by the keys would follow
            EXPECT_EQ(writes(), QList<QByteArray>{Frame::WUP(1, 97, word(picture))});
            EXPECT_EQ(dev.userParam(87), 0);
            EXPECT_EQ(dev.userParam(89), 3);
        }
}

TEST_F(SysEditorEndToEnd, CommEditor)
{
    start();
    SimDevice& dev = *sim->device(1);
    const int rs232[7] = {0, 8, 0, 1, 8, 100, 1};
    const int rs485[7] = {1, 4, 0, 1, 8, 200, 2};
    for (int i = 0; i < 7; ++i) {
        dev.setUserParam(169 + i, quint16(rs232[i]));
        dev.setUserParam(176 + i, quint16(rs485[i]));
    }
    auto w = openEditor<frmQZ415SYS_Comm>();
    ASSERT_TRUE(waitFor([&] { return w->txtResTime->text() == QStringLiteral("100"); }, kWait));
    EXPECT_EQ(w->cmbBaud->currentText(), QStringLiteral("115200"));

    auto text = [](auto* control) { return [control] { return control->currentText(); }; };
    roundTrip(
        "RS232 speed 9600", [&] { choose(w->cmbBaud, "9600"); }, {Frame::WUP(1, 170, word(4))}, holds(170, 2),
        text(w->cmbBaud), "2400");
    roundTrip(
        "RS232 response time 1200",
        [&] {
            Entry::enter(w->txtResTime, QStringLiteral("1200"));
            EXPECT_EQ(w->txtResTime->text(), QStringLiteral("1000"));
        },
        {Frame::WUP(1, 174, word(1000))}, holds(174, 300), [&] { return w->txtResTime->text(); }, "300");
    roundTrip(
        "keys typed on the lists, then the device number",
        [&] {
            w->cmbBaud->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(w->cmbBaud, QStringLiteral("12"));
            QTest::keyClick(w->cmbBaud, Qt::Key_Tab);
            w->cmbCommType->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w->cmbCommType, Qt::Key_End);
            QTest::keyClick(w->cmbCommType, Qt::Key_Backspace);
            QTest::keyClick(w->cmbCommType, Qt::Key_Tab);
            Entry::enter(w->txtMC_No, QStringLiteral("7"));
        },
        {Frame::WUP(1, 175, word(7))}, holds(175, 7), [&] { return w->txtMC_No->text(); }, "7");
    roundTrip(
        "RS485 parity EVEN",
        [&] {
            choose(w->cmbCommType, "RS485"); // writes nothing
            EXPECT_EQ(w->cmbBaud->currentText(), QStringLiteral("9600"));
            choose(w->cmbParity, "EVEN");
        },
        {Frame::WUP(1, 178, word(2))}, holds(178, 1), text(w->cmbParity), "ODD");
    roundTrip(
        "RS485 device number", [&] { Entry::enter(w->txtMC_No, QStringLiteral("25")); },
        {Frame::WUP(1, 182, word(25))}, holds(182, 30), [&] { return w->txtMC_No->text(); }, "30");
}

// The language, an information line through the text requests, and the
// controller's password: an edit writes the four digit codes, a commit
// without an edit writes nothing.
TEST_F(SysEditorEndToEnd, EtcEditor)
{
    // A full read slower than the refresh timer (50 ms), as on a real line:
    // the names arrive first, the parameters after them.
    start(kSlowRead);
    SimDevice& dev = *sim->device(1);
    for (int i = 0; i < 4; ++i)
        dev.setUserParam(253 + i, quint16('1' + i)); // "1234"
    dev.setText(9, "LINE 1");

    engine->protocol().WriteLogOn = true; // the trace, which must hide the password
    auto w = openEditor<frmQZ415SYS_ETC>();
    ASSERT_TRUE(waitFor(
        [&] { return w->txtUserInfo[0]->text() == QStringLiteral("LINE 1") && w->txtUserPass->text() == "1234"; },
        kWait))
        << w->txtUserInfo[0]->text().toStdString() << " " << w->txtUserPass->text().toStdString();

    roundTrip(
        "language ENG", [&] { w->btnLanguage->button(1)->click(); }, {Frame::WUP(1, 79, word(1))}, holds(79, 0),
        [&] { return QString::number(w->btnLanguage->chosen()); }, "0");
    // "사용자 정보 둘째 줄": 19 bytes, zeros after it.
    roundTrip(
        "information line 2",
        [&] { Entry::enter(w->txtUserInfo[1], QStringLiteral("사용자 정보 둘째 줄")); },
        {Frame::WTD(1, 10, hex("bb e7 bf eb c0 da 20 c1 a4 ba b8 20 b5 d1 c2 b0 20 c1 d9"))},
        holdsText(10, "INFO 2"), [&] { return w->txtUserInfo[1]->text(); }, "INFO 2");
    // Entered while a full read is under way, which must not undo the entry
    // in the store before it is sent. The password write fires no refresh:
    // the box keeps the entry while the controller holds 5679.
    roundTrip(
        "password 5678",
        [&] {
            ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().contains(Frame::RUP(1, 0)); }, kWait));
            Entry::enter(w->txtUserPass, QStringLiteral("5678"));
        },
        {Frame::WUP(1, 253, word('5')), Frame::WUP(1, 254, word('6')), Frame::WUP(1, 255, word('7')),
         Frame::WUP(1, 256, word('8'))},
        holds(256, '9'), [&] { return w->txtUserPass->text(); }, "5678");
    ASSERT_TRUE(waitFor([&] { return store.sprdUP.text(1, 256) == QStringLiteral("57"); }, kWait));
    // The trace shows the four words sent as "*".
    const QString trace = QString::fromLatin1(testsupport::readFile(dir.filePath(QStringLiteral("CommData.Mon"))));
    for (int i = 0; i < 4; ++i) {
        const QString head = QStringLiteral("02,48,48,49,87,85,80,44,48,50,53,%1,44,").arg(51 + i); // "WUP,025n,"
        EXPECT_TRUE(trace.contains(head + QStringLiteral("*,*,03,13,10,"))) << i;
        EXPECT_FALSE(trace.contains(head + QStringLiteral("00,%1,").arg(int("5678"[i])))) << i;
    }
    roundTrip(
        "password committed without an edit",
        [&] {
            // Posts nothing, though the controller's password differs from the box's.
            Entry::enter(w->txtUserPass, QString());
            EXPECT_EQ(engine->lastWaiting().code, 0);
            w->btnLanguage->button(1)->click();
        },
        {Frame::WUP(1, 79, word(1))}, holds(79, 1), [&] { return w->txtUserPass->text(); }, "5679");
}

// The output-signal grid: the assignment word from a row's Relay and O/C
// cells, the settings brought within their bounds before they are encoded.
TEST_F(SysEditorEndToEnd, DoEditor)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(104, 3 * 256 + 5);  // "I/S 1": Relay 5, O/C 3
    dev.setUserParam(150, 2 * 256 + 30); // "PROG. 종료": Relay 30, O/C 2
    dev.setUserParam(133, 3015);         // "온도상승구간": 15.0
    dev.setUserParam(137, 50);           // "온도하강구간": 50.0
    dev.setUserParam(139, 1250);         // "습도상승구간": 25.0
    dev.setUserParam(143, 1500);         // "습도하강구간": 50.0

    auto w = openEditor<frmQZ415SYS_DO>();
    auto text = [&](int col, int row) { return w->sprdDO->spread().text(col, row); };
    ASSERT_TRUE(waitFor([&] { return text(3, 27) == QStringLiteral("15.0"); }, kWait)) << text(3, 27).toStdString();
    EXPECT_EQ(text(1, 1), QStringLiteral("5"));
    EXPECT_EQ(text(2, 1), QStringLiteral("3"));
    EXPECT_EQ(text(3, 30), QStringLiteral("25.0"));

    struct Case {
        const char* what;
        int col, row;
        const char* typed;
        const char* checked; // the cell once written
        int param, sent, held;
        const char* shown; // after the read-back: "Relay/O/C", or the setting
    };
    const Case cases[] = {
        {"Relay of I/S 1", 1, 1, "6", "6", 104, 3 * 256 + 6, 3 * 256 + 7, "7/3"},
        {"O/C of 센서단선", 2, 21, "4", "4", 154, 4 * 256, 5 * 256 + 1, "1/5"},
        {"Relay of PROG. 종료", 1, 36, "7", "7", 150, 2 * 256 + 7, 2 * 256 + 7, "7/2"},
        {"O/C of T.RUN beyond 9", 2, 22, "12", "9", 152, 9 * 256, 8 * 256, "0/8"},
        {"Relay of HOLD beyond 99", 1, 26, "250", "99", 157, 99, 98, "98/0"},
        {"온도상승구간 -20.0", 3, 27, "-20.0", "-20.0", 133, 2980, 2990, "-10.0"},
        {"온도하강구간 below 0", 3, 29, "-5", "0.0", 137, 0, 12, "12.0"},
        {"습도상승구간 5.5", 3, 30, "5.5", "5.5", 139, 1055, 1100, "10.0"},
        {"습도하강구간 below -100", 3, 32, "-300", "-100.0", 143, 0, 1000, "0.0"},
        {"D/I ERROR beyond the word", 3, 33, "70000", "65535", 145, 65535, 600, "600"},
        {"PROG. 종료 beyond the word", 3, 36, "99999", "65535", 151, 65535, 65535, "65535"},
    };
    for (const Case& c : cases) {
        roundTrip(
            c.what,
            [&] {
                Entry::editCell(w->sprdDO, c.col, c.row, QString::fromUtf8(c.typed));
                Entry::goToCell(w->sprdDO, c.col == 1 ? 2 : 1, c.row);
                EXPECT_EQ(text(c.col, c.row), QString::fromUtf8(c.checked));
            },
            {Frame::WUP(1, c.param, word(c.sent))}, holds(c.param, quint16(c.held)),
            [&] { return c.col == 3 ? text(3, c.row) : text(1, c.row) + QLatin1Char('/') + text(2, c.row); },
            c.shown);
    }
}

// A click on a cell that takes no entry, digits and Tab: nothing is written
// (the keys once searched the column for a cell starting with the digit and
// edited another row's parameter there). Only the entry made afterwards goes
// out.
// Space, a letter or an emptied editor on a number cell writes nothing and
// the cell shows its value again; a box entry left pending goes out when the
// window is closed by its close event (the title bar), as a cell's does.
TEST_F(SysEditorEndToEnd, NoNumberOnACellWritesNothingAndClosingWritesAPendingBox)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(273, 123); // zone 2's P: 1.23
    dev.setUserParam(67, 100);  // H.AT gain 1.00
    auto w = openEditor<frmQZ415SYS_PID>();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_TRUE(waitFor([&] { return w->sprdPID->spread().text(1, 2) == QStringLiteral("1.23"); }, kWait))
        << w->sprdPID->spread().text(1, 2).toStdString();
    ASSERT_TRUE(waitFor([&] { return w->txtH_AT_Gain->text() == QStringLiteral("1.00"); }, kWait));
    QTableView* view = w->sprdPID->dataView();
    sim->clearReceivedFrames();
    for (const char* keys : {" ", "x", "empty"}) {
        Entry::clickCell(w->sprdPID, 1, 2);
        if (QString(keys) == "empty") {
            QTest::keyClick(view, Qt::Key_F2);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(view, keys);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(w->sprdPID->spread().text(1, 2), QStringLiteral("1.23")) << keys;
    }
    Entry::type(w->txtH_AT_Gain, QStringLiteral("1.5"));
    w->close();
    ASSERT_TRUE(waitFor([&] { return !writes().isEmpty(); }, kWait));
    EXPECT_EQ(writes(), QList<QByteArray>{Frame::WUP(1, 67, word(150))});
    EXPECT_EQ(dev.userParam(273), 123);
}

// "2.5", "5.5" and "1e2" in whole numbers, a cell (the wait of input 1) and a
// box (응답시간): a half goes out rounded to the even number, "1e2" is no
// number and writes nothing, and neither does an emptied box, which shows the
// stored value again. The entry after them goes out alone.
TEST_F(SysEditorEndToEnd, ADecimalInAWholeNumberIsRoundedNoNumberAndAnEmptiedBoxWriteNothing)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(161, 8 * 256 + 10);
    dev.setUserParam(174, 100);
    struct Case {
        const char* typed;
        int word; // -1: nothing written
        const char* shown;
    };
    const Case cases[] = {{"2.5", 2, "2"}, {"5.5", 6, "6"}, {"1e2", -1, "6"}, {"7", 7, "7"}};
    {
        auto w = openEditor<frmQZ415SYS_DI>();
        auto cell = [&] { return w->sprdDI->spread().text(3, 1); };
        ASSERT_TRUE(waitFor([&] { return cell() == QStringLiteral("10"); }, kWait));
        sim->clearReceivedFrames();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            Entry::editCell(w->sprdDI, 3, 1, QString::fromUtf8(c.typed));
            EXPECT_EQ(cell(), QString::fromUtf8(c.shown));
            Entry::goToCell(w->sprdDI, 3, 2);
            if (c.word < 0)
                continue;
            ASSERT_TRUE(waitFor([&] { return dev.userParam(161) == 8 * 256 + c.word; }, kWait));
            EXPECT_EQ(writes(), QList<QByteArray>{Frame::WUP(1, 161, two(8, c.word))});
            sim->clearReceivedFrames();
            Entry::goToCell(w->sprdDI, 3, 1);
        }
    }
    auto w = openEditor<frmQZ415SYS_Comm>();
    ASSERT_TRUE(waitFor([&] { return w->txtResTime->text() == QStringLiteral("100"); }, kWait));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    sim->clearReceivedFrames();
    const Case boxCases[] = {{"2.5", 2, "2"}, {"", -1, "2"}, {"1e2", -1, "2"}, {"5.5", 6, "6"}};
    for (const Case& c : boxCases) {
        SCOPED_TRACE(c.typed);
        Entry::type(w->txtResTime, QString::fromUtf8(c.typed));
        if (!*c.typed)
            QTest::keyClick(w->txtResTime->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(w->txtResTime->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(w->txtResTime->text(), QString::fromUtf8(c.shown));
        if (c.word < 0)
            continue;
        ASSERT_TRUE(waitFor([&] { return dev.userParam(174) == c.word; }, kWait));
        ASSERT_TRUE(waitFor([&] { return w->txtResTime->text() == QString::number(c.word); }, kWait));
        EXPECT_EQ(writes(), QList<QByteArray>{Frame::WUP(1, 174, word(c.word))});
        sim->clearReceivedFrames();
    }
}

TEST_F(SysEditorEndToEnd, KeysOnACellThatTakesNoEntryWriteNothing)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(158, 8 * 256 + 3); // input 3 drives RUN/STOP: its wait cell is fixed
    for (int r = 1; r <= 4; ++r)
        dev.setUserParam(160 + r, quint16(r)); // waits 1..4

    struct Case {
        const char* what;
        std::function<std::unique_ptr<SysEditorFrame>()> open;
        std::function<SpreadWidget*(SysEditorFrame&)> grid;
        int col, row;
        const char* keys;
        std::function<void(SysEditorFrame&)> entry; // the entry made afterwards
        QByteArray entryFrame;
        std::function<bool(SysEditorFrame&)> ready = [](SysEditorFrame&) { return true; };
    };
    const Case cases[] = {
        {"setting of I/S 5", [&] { return std::unique_ptr<SysEditorFrame>(openEditor<frmQZ415SYS_DO>()); },
         [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_DO&>(e).sprdDO; }, 3, 5, "05\t",
         [](SysEditorFrame& e) {
             auto* g = static_cast<frmQZ415SYS_DO&>(e).sprdDO;
             Entry::editCell(g, 1, 1, QStringLiteral("6"));
             Entry::goToCell(g, 2, 1);
         },
         Frame::WUP(1, 104, two(0, 6))},
        {"low of signal 2, which is OFF",
         [&] { return std::unique_ptr<SysEditorFrame>(openEditor<frmQZ415SYS_Inner>()); },
         [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_Inner&>(e).sprdIS; }, 8, 2, "12\t",
         [](SysEditorFrame& e) { Entry::clickCell(static_cast<frmQZ415SYS_Inner&>(e).sprdIS, 2, 1); },
         Frame::WUP(1, 183, two(0, 1))},
        {"wait of input 3, taken", [&] { return std::unique_ptr<SysEditorFrame>(openEditor<frmQZ415SYS_DI>()); },
         [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_DI&>(e).sprdDI; }, 3, 3, "07\t",
         [](SysEditorFrame& e) {
             auto* g = static_cast<frmQZ415SYS_DI&>(e).sprdDI;
             Entry::editCell(g, 3, 1, QStringLiteral("20"));
             Entry::goToCell(g, 1, 1);
         },
         Frame::WUP(1, 161, two(0, 20)), [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_DI&>(e).taken(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = c.open();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        SpreadWidget* grid = c.grid(*w);
        ASSERT_TRUE(waitFor([&] { return c.ready(*w); }, kWait));
        ASSERT_FALSE(grid->dataView()->model()->index(c.row - 1, grid->viewColumn(c.col)).flags() & Qt::ItemIsEditable);
        const QString before = grid->spread().text(c.col, c.row);
        sim->clearReceivedFrames();
        Entry::clickCell(grid, c.col, c.row);
        testsupport::typeKeys(grid->dataView(), c.keys);
        EXPECT_EQ(engine->lastWaiting().code, 0);
        EXPECT_EQ(grid->spread().text(c.col, c.row), before);
        c.entry(*w);
        ASSERT_TRUE(waitFor([&] { return !writes().isEmpty(); }, kWait));
        EXPECT_EQ(writes(), QList<QByteArray>{c.entryFrame});
        w->close();
    }
}

// Each grid of the D/I editor keeps its own changed cell: moving from one
// grid to the other writes the entry of the grid left (a mode word, a name),
// and closing right after typing writes the entry still open. A clicked edge
// box shows ticked at once.
TEST_F(SysEditorEndToEnd, DiEditorWritesOnLeavingEitherGridAndOnClosing)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(160, 5); // HOLD on input 5, falling edge
    auto w = openEditor<frmQZ415SYS_DI>();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_TRUE(waitFor([&] { return w->sprdDI_State->spread().text(1, 3) == QStringLiteral("5"); }, kWait));
    ASSERT_TRUE(waitFor([&] { return !engine->RefreshRequested && engine->waitingRequests().isEmpty(); }, kWait));
    sim->clearReceivedFrames();

    // 7 into HOLD's D/I No., a click into the input grid, Down, a click on
    // RUN/STOP's D/I No.
    Entry::clickCell(w->sprdDI_State, 1, 3);
    testsupport::typeKeys(w->sprdDI_State->dataView(), "7");
    Entry::clickCell(w->sprdDI, 3, 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    Entry::clickCell(w->sprdDI_State, 1, 1);
    ASSERT_TRUE(waitFor([&] { return dev.userParam(160) == 7; }, kWait)) << dev.userParam(160);
    EXPECT_EQ(writes(), QList<QByteArray>{Frame::WUP(1, 160, two(0, 7))});
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty(); }, kWait));

    // A name typed into the input grid, then a click into the mode grid.
    Entry::clickCell(w->sprdDI, 1, 2);
    testsupport::typeKeys(w->sprdDI->dataView(), "FAN");
    Entry::clickCell(w->sprdDI_State, 1, 2);
    ASSERT_TRUE(waitFor([&] { return dev.text(2).startsWith("FAN"); }, kWait)) << dev.text(2).toStdString();
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty(); }, kWait));

    // The rising edge of HOLD: ticked on the click, before any read-back.
    const QRect box = w->sprdDI_State->dataView()->visualRect(
        w->sprdDI_State->dataView()->model()->index(2, 2));
    QTest::mouseClick(w->sprdDI_State->dataView()->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(w->ticked(2, 3));
    EXPECT_EQ(w->sprdDI_State->cellPicture(2, 3).toImage().pixelColor(1, 1), QColor(0, 255, 0));
    ASSERT_TRUE(waitFor([&] { return dev.userParam(160) == 8 * 256 + 7; }, kWait)) << dev.userParam(160);
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty(); }, kWait));

    // 20 into the wait of input 1, and the window closed from its title bar
    // at once (the focus stays in the cell's editor).
    Entry::clickCell(w->sprdDI, 3, 1);
    testsupport::typeKeys(w->sprdDI->dataView(), "20");
    w->close();
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(waitFor([&] { return dev.userParam(161) == 20; }, kWait)) << dev.userParam(161);
}

// A controller whose password words hold no digit codes (0, as the
// simulator starts): a typed password is written all the same, padded to
// four digits.
TEST_F(SysEditorEndToEnd, PasswordIsWrittenOverWordsWithoutDigits)
{
    start();
    auto w = openEditor<frmQZ415SYS_ETC>();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_TRUE(waitFor([&] { return store.sprdUP.text(1, 256) == QStringLiteral("0"); }, kWait));
    EXPECT_EQ(w->txtUserPass->text(), QString());
    sim->clearReceivedFrames();
    Entry::enter(w->txtUserPass, QStringLiteral("12"));
    ASSERT_TRUE(waitFor([&] { return writes().size() >= 4; }, kWait)) << writes().size();
    EXPECT_EQ(writes(), (QList<QByteArray>{Frame::WUP(1, 253, word('0')), Frame::WUP(1, 254, word('0')),
                                           Frame::WUP(1, 255, word('1')), Frame::WUP(1, 256, word('2'))}));
    EXPECT_TRUE(waitFor([&] { return sim->device(1)->userParam(256) == '2'; }, kWait));
}

} // namespace
