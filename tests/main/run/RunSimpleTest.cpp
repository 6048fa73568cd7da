// The single run screen driven offscreen with the store filled as the engine
// fills it: the requests every command and entry posts, the redraw of the
// three views, the entry boxes being typed in, the live graph's samples, and
// the rulings on the pattern name, the device shown and committed entries.

#include "BackColor.h"
#include "ChartView.h"
#include "Cp949.h"
#include "DataLogger.h"
#include "DeviceList.h"
#include "ErrLog.h"
#include "GradientLabel.h"
#include "IconButton.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "RequestSteps.h"
#include "LiveGraph.h"
#include "MessageBoxes.h"
#include "MyCheck.h"
#include "MyText.h"
#include "ParameterStore.h"
#include "ShellLauncher.h"
#include "SpreadWidget.h"
#include "QuietLine.h"
#include "TestSupport.h"
#include "frmQZ415_RunSimple.h"
#include "mdlQZ415_Common.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using Bytes = std::array<quint8, 2>;

// Each test gets a fresh fixture: new temporary folder, store, device list, history and engine, so
// nothing carries over between tests. The window is built only by open(), which lets a test fill
// the store first; the window's own first redraw then already sees those values.
class RunSimple : public ::testing::Test {
protected:
    // The temporary folder serves as the application folder for every part built below. Tests copy
    // icons and a program file into it and read the error log back from it.
    QTemporaryDir dir;
    ParameterStore store;
    DeviceList devices;
    HistoryWriter history{dir.path()};
    // An open line: a post while the port is closed is refused.
    QuietLine line;
    // Members are built in the order they are declared. So the folder, store, device list and
    // history exist before the engine is built with them, and the engine exists before the common
    // module.
    LinkEngine engine{dir.path(), store, devices, history};
    mdlQZ415_Common common{dir.path(), store, engine};
    DataLogger logger{dir.path()};
    // Replaced on each open(), so one test can build a fresh window more than once
    // (ClosingWhileRunningAsksFirst does).
    std::unique_ptr<frmQZ415_RunSimple> w;
    // The fixed time both clocks return. Tests move it by hand; adding 5 seconds gives the
    // 10:20:35 graph label.
    QDateTime now{QDate(2026, 3, 4), QTime(10, 20, 30)};

    // One device, id 1, online, with the run grids rebuilt from the list. CurrentDevice 1 and two
    // decimal places are why an untouched store shows temperatures as "-100.00".
    void SetUp() override
    {
        RequestSteps::install(engine, common); // the engine the window posts to knows every request
        // Giving the engine this port lets a test close it later through line.port.
        engine.setPort(&line.port);
        DeviceList::RunMode mode;
        mode.devices.append({1, QStringLiteral("1"), QString()});
        devices.apply(mode, store.sprdStatus);
        devices.DeviceOnline[0] = true;
        store.rebuildRunGrids(devices);
        engine.CurrentDevice = 1;
        engine.DecimalPlaces = 2;
    }
    // Pins both clocks to `now` and stops the display and graph timers, so redraws and samples
    // happen only when a test calls them. clearWaiting drops what the constructor's redraw posted,
    // so a later check sees only the test's own action.
    void open()
    {
        w = std::make_unique<frmQZ415_RunSimple>(RunContext{dir.path(), store, devices, engine, common, logger});
        w->clock = [this] { return now; };
        w->graph().clock = [this] { return now; };
        w->tmrDisp->stop();
        w->tmrDispGraph->stop();
        engine.clearWaiting();
    }
    // Shows the window as the active one, so that boxes take the focus.
    void showActive()
    {
        w->show();
        w->activateWindow();
        // ASSERT inside a void helper only returns from the helper; the calling test goes on after
        // a failure.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    // Writes the value as decimal text into column 1 of the given row of the reply grid sprdRCV;
    // rrp does the same for sprdRRP.
    void rcv(int row, qint64 v) { store.sprdRCV.setText(1, row, QString::number(v)); }
    void rrp(int row, qint64 v) { store.sprdRRP.setText(1, row, QString::number(v)); }
    // After this, lastWaiting().code reads 0 until the next post; every test uses code 0 to mean
    // "nothing was posted".
    void clearSlot()
    {
        engine.clearWaiting();
    }
    // Types into a box as a user does and confirms with Enter.
    void enter(MyText* box, const QString& text)
    {
        // Focus comes first because Return commits only what was typed into the focused box.
        box->setFocus();
        box->lineEdit()->selectAll();
        // An empty entry is made by deleting the selection, since keyClicks with an empty string
        // types nothing.
        if (text.isEmpty())
            QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        else
            QTest::keyClicks(box->lineEdit(), text); // the first key replaces the selection
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    // Compares the code, index and both data bytes of the last posted request; `what` labels the
    // failing case.
    void expectPosted(int code, int index, Bytes data, const std::string& what)
    {
        EXPECT_EQ(engine.lastWaiting().code, code) << what;
        EXPECT_EQ(engine.lastWaiting().index, index) << what;
        EXPECT_EQ(engine.lastWaiting().data, data) << what;
    }
};

// ---------------------------------------------------------------------------
// Commands and entries: the request each one posts.

TEST_F(RunSimple, EveryCommandPostsItsRequest)
{
    open();
    // lit fills the store before the redraw, so the button shows the lit state when it is clicked.
    struct Case {
        const char* name;
        std::function<void()> lit; // store state before the redraw
        // A pointer to member lets one table drive different buttons; it is applied as
        // (w.get()->*c.button).
        QPushButton* frmQZ415_RunSimple::*button;
        int code, index;
        Bytes data;
    };
    // Run always posts 1 at index 1 and stop posts 0 there. Step, hold, T.AT and H.AT post 1 when
    // their item reads 0 and 0 when lit. Hold's item lit with 2 posts 0 too.
    const Case cases[] = {
        {"run", {}, &frmQZ415_RunSimple::btnRun, 101, 1, {0, 1}},
        {"run while running", [&] { rrp(1, 1); }, &frmQZ415_RunSimple::btnRun, 101, 1, {0, 1}},
        {"stop", [&] { rrp(1, 1); }, &frmQZ415_RunSimple::btnStop, 101, 1, {0, 0}},
        {"step off", {}, &frmQZ415_RunSimple::btnStep, 101, 2, {0, 1}},
        {"step lit", [&] { rrp(2, 1); }, &frmQZ415_RunSimple::btnStep, 101, 2, {0, 0}},
        {"hold off", {}, &frmQZ415_RunSimple::btnHold, 101, 3, {0, 1}},
        {"hold lit", [&] { rrp(3, 2); }, &frmQZ415_RunSimple::btnHold, 101, 3, {0, 0}},
        {"T.AT off", {}, &frmQZ415_RunSimple::btnTAT, 101, 4, {0, 1}},
        {"T.AT lit", [&] { rrp(4, 1); }, &frmQZ415_RunSimple::btnTAT, 101, 4, {0, 0}},
        {"H.AT off", {}, &frmQZ415_RunSimple::btnHAT, 101, 5, {0, 1}},
        {"H.AT lit", [&] { rrp(5, 1); }, &frmQZ415_RunSimple::btnHAT, 101, 5, {0, 0}},
    };
    for (const Case& c : cases) {
        // Items 1 to 9 are reset so a lit item from the previous case cannot change this one.
        for (int r = 1; r <= 9; ++r)
            rrp(r, 0);
        if (c.lit)
            c.lit();
        // The toggles read the state as last drawn, so each case redraws before clicking (the last
        // block relies on this).
        w->RefreshDisplay();
        // Cleared after the redraw so the redraw's own requests are not taken for the click's.
        clearSlot();
        (w.get()->*c.button)->click();
        expectPosted(c.code, c.index, c.data, c.name);
    }
    // The run-method buttons send their index, even for the active method.
    rcv(13, 1);
    // With row 13 at 1 the second method is the active one, and its button still posts its index.
    w->RefreshDisplay();
    for (int i : {0, 1}) {
        clearSlot();
        w->btnRunMode[size_t(i)]->click();
        expectPosted(102, 1, Bytes{0, quint8(i)}, "run mode");
    }
    // A toggle pressed twice before the next poll posts the same value again.
    rrp(2, 1);
    // Step is drawn lit, so the first click posts 0. With no redraw in between, the second click
    // reads the same drawn state and posts 0 again.
    w->RefreshDisplay();
    w->btnStep->click();
    clearSlot();
    w->btnStep->click();
    expectPosted(101, 2, {0, 0}, "step again");
}

TEST_F(RunSimple, EveryEntryPostsItsWord)
{
    rcv(13, 1); // fixed run: every box is enabled
    rcv(1, 15000); // T.SV 50.00: no case enters the value shown
    rrp(1, 1);
    // The window is shown active because typed keys go only to a box that holds the focus.
    open();
    showActive();
    struct Case {
        MyText* frmQZ415_RunSimple::*box;
        int tab;
        const char* typed;
        int index;
        Bytes data;
        const char* shown;
    };
    // Each word is data[0]*256 + data[1]. T.SV 25.5 posts 49*256+6 = 12550, the raw value
    // RedrawsValuesFromTheStore draws as 25.5; -100 posts 0 and 200 posts 30000. Entries past 200
    // or below -100 are clamped and the box shows the clamp. H.SV has one decimal: 100 posts 1000,
    // and 55.55 posts 556. PID 2.5 posts 2 but 3.5 posts 4, so halves go to the even number.
    const Case cases[] = {
        {&frmQZ415_RunSimple::txtTSV, 1, "25.5", 12, {49, 6}, "25.5"},
        {&frmQZ415_RunSimple::txtTSV, 1, "-100", 12, {0, 0}, "-100"},
        {&frmQZ415_RunSimple::txtTSV, 1, "200", 12, {117, 48}, "200"},
        {&frmQZ415_RunSimple::txtTSV, 1, "250", 12, {117, 48}, "200"},
        {&frmQZ415_RunSimple::txtTSV, 1, "-150", 12, {0, 0}, "-100"},
        {&frmQZ415_RunSimple::txtHSV, 1, "100", 13, {3, 232}, "100"},
        {&frmQZ415_RunSimple::txtHSV, 1, "55.55", 13, {2, 44}, "55.6"}, // rounded to one decimal
        {&frmQZ415_RunSimple::txtPID_T, 1, "2.5", 6, {0, 2}, "2.5"},
        {&frmQZ415_RunSimple::txtPID_H, 1, "3.5", 7, {0, 4}, "3.5"},
        {&frmQZ415_RunSimple::txtPID_H, 1, "17", 7, {0, 16}, "16"},
        {&frmQZ415_RunSimple::txtS_PTN, 0, "300", 8, {1, 44}, "300"},
        {&frmQZ415_RunSimple::txtS_PTN, 0, "0", 8, {0, 1}, "1"},
        {&frmQZ415_RunSimple::txtS_SEG, 0, "100", 9, {0, 100}, "100"},
    };
    for (const Case& c : cases) {
        MyText* box = w.get()->*c.box;
        // Row 13 is set to the case's tab, so the shown tab holds the box being typed into.
        rcv(13, c.tab);
        w->RefreshDisplay();
        clearSlot();
        enter(box, QString::fromUtf8(c.typed));
        // Labels a failure with the box's object name and the typed text.
        const std::string what = box->objectName().toStdString() + " " + c.typed;
        expectPosted(101, c.index, c.data, what);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.shown)) << what;
    }
}

// The boxes keep what is typed and clamp when the entry ends: leaving the
// box, or Enter; an emptied box with a lower bound above 0 then takes it.
TEST_F(RunSimple, BoxesClampWhenTheEntryEnds)
{
    rcv(13, 1);
    open();
    showActive();
    w->txtTSV->setFocus();
    w->txtTSV->lineEdit()->selectAll();
    // Deleting leaves the box empty with nothing posted: the clamp waits for the entry to end.
    QTest::keyClick(w->txtTSV->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(w->txtTSV->text(), QString());
    QTest::keyClicks(w->txtTSV->lineEdit(), QStringLiteral("25"));
    QTest::keyClicks(w->txtTSV->lineEdit(), QStringLiteral("0"));
    // "250" is past the T.SV limit but is still shown as typed.
    EXPECT_EQ(w->txtTSV->text(), QStringLiteral("250"));
    EXPECT_EQ(engine.lastWaiting().code, 0); // nothing is sent before a commit
    // Moving the focus away ends the entry: 250 is clamped to 200 and posted as {117,48} at index
    // 12.
    w->txtPID_T->setFocus();             // leaving after an edit commits
    expectPosted(101, 12, {117, 48}, "left");
    EXPECT_EQ(w->txtTSV->text(), QStringLiteral("200"));
    w->txtPID_T->lineEdit()->selectAll();
    QTest::keyClick(w->txtPID_T->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(w->txtPID_T->text(), QString());
    // Return on the emptied PID box fills in its lower bound 1 and posts {0,1} at index 6.
    QTest::keyClick(w->txtPID_T->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(w->txtPID_T->text(), QStringLiteral("1"));
    expectPosted(101, 6, {0, 1}, "emptied");
}

// An empty or non-numeric box commits nothing and shows the stored value.
// A text the user did not type (set, then Enter) is no entry: Enter sends
// nothing.
TEST_F(RunSimple, EnterSendsOnlyTypedEntriesAndRefusesNoNumber)
{
    rcv(13, 1);
    // Raw 12550 is T.SV 25.50 at two decimals; the box is expected to fall back to this value.
    rcv(1, 12550);
    rrp(6, 3);
    open();
    showActive();
    w->txtTSV->setFocus();
    // The box already holds 25.50 from the constructor's redraw; each refused entry below must
    // restore it.
    w->RefreshDisplay();
    // None of these four texts gives a number to this box. Each one posts nothing and puts the
    // stored 25.50 back.
    for (const char* text : {"-", ".", "1e2", ""}) {
        clearSlot();
        w->txtTSV->lineEdit()->selectAll();
        QTest::keyClick(w->txtTSV->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(w->txtTSV->lineEdit(), QString::fromUtf8(text));
        QTest::keyClick(w->txtTSV->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(engine.lastWaiting().code, 0) << text;
        EXPECT_EQ(w->txtTSV->text(), QStringLiteral("25.50")) << text;
    }
    // Flag 0 belongs to txtTSV; the refused entries also end its editing state.
    EXPECT_FALSE(w->EditingFlag[0]);

    // setText is not typing, so the Return that follows posts nothing.
    w->txtTSV->setText(QStringLiteral("999"));
    QTest::keyClick(w->txtTSV->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(engine.lastWaiting().code, 0);
}

// ---------------------------------------------------------------------------
// Redraw from the store.

TEST_F(RunSimple, FirstRedrawBeforeAnyReply)
{
    // With the store empty, raw 0 draws T.SV and T.PV at the -100.00 lower end. H.SV stays at one
    // decimal ("0.0") even though DecimalPlaces is 2. Time fields are zero-padded.
    open();
    EXPECT_EQ(w->txtTSV->text(), QStringLiteral("-100.00"));
    EXPECT_EQ(w->lblSV_T->text(), QStringLiteral("-100.00"));
    EXPECT_EQ(w->lblTPV->text(), QStringLiteral("-100.00"));
    EXPECT_EQ(w->txtHSV->text(), QStringLiteral("0.0"));
    EXPECT_EQ(w->lblMV_T->text(), QStringLiteral("0.00"));
    EXPECT_EQ(w->lblMV_H->text(), QStringLiteral("0.00"));
    EXPECT_EQ(w->lblRunTime->text(), QStringLiteral("0000:00:00"));
    EXPECT_EQ(w->lblSeg_Time->text(), QStringLiteral("0000:00/0000:00"));
    EXPECT_EQ(w->lblPTN_SEG->text(), QStringLiteral("000:000"));
    EXPECT_EQ(w->lblPTN_RPT->text(), QStringLiteral("000/000"));
    EXPECT_EQ(w->lblSEG_RPT->text(), QStringLiteral("000/000"));
    // Mode 0 while stopped shows tab 0 and hides the set-value box, as the mode 0 stopped case of
    // VisibilityFollowsModeRunAndTheAtSetting also gives.
    EXPECT_EQ(w->shownTab(), 0);
    EXPECT_TRUE(w->txtTSV->isHidden());
    // Stopped lights stop, not run, and row 13 at 0 lights the first method button.
    EXPECT_TRUE(BackColor::isRed(w->btnStop));
    EXPECT_FALSE(BackColor::isRed(w->btnRun));
    EXPECT_TRUE(BackColor::isRed(w->btnRunMode[0]));
    EXPECT_EQ(w->shownView(), 0);
    EXPECT_TRUE(w->picStatus->isHidden());
    EXPECT_TRUE(w->picGraph->isHidden());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("단독운전"));
    // Building the window hands its refresh timer to the engine.
    EXPECT_EQ(engine.ActiveRefreshTimer.data(), w->tmrRefresh);
}

TEST_F(RunSimple, RedrawsValuesFromTheStore)
{
    // One decimal here: raw 12550 draws as 25.5 rather than 25.50.
    engine.DecimalPlaces = 1;
    rcv(1, 12550);  // 25.5
    rcv(2, 65535);  // no reading
    rcv(3, 1234);   // 12.34 %
    rcv(4, 505);    // 50.5
    rcv(5, 499);    // 49.9
    rcv(6, 5);      // 0.05 %
    // Rows 14 to 16 give "0012:05:09": hours padded to four digits, minutes and seconds to two.
    rcv(14, 12);
    rcv(15, 5);
    rcv(16, 9);
    rcv(17, 1);
    // Rows 17 to 20 give "0001:30/0002:00"; each side is a four-digit and a two-digit part.
    rcv(18, 30);
    rcv(19, 2);
    rcv(20, 0);
    // Rows 21 and 22 are the running pattern and segment, drawn plainly and as "005:012" in the
    // joined label.
    store.sprdRCV.setText(1, 21, QStringLiteral("5"));
    store.sprdRCV.setText(1, 22, QStringLiteral("12"));
    // Rows 23 to 26 draw as the padded pairs "001/003" and "010/099".
    rcv(23, 1);
    rcv(24, 3);
    rcv(25, 10);
    rcv(26, 99);
    // rrp rows 6 to 9 fill the PID and start-pattern boxes. PID T 3 shows "3" in its box and "03"
    // in its label.
    rrp(6, 3);
    rrp(7, 12);
    rrp(8, 7);
    rrp(9, 2);
    open();
    EXPECT_EQ(w->txtTSV->text(), QStringLiteral("25.5"));
    EXPECT_EQ(w->lblSV_T->text(), QStringLiteral("25.5"));
    EXPECT_EQ(w->lblG_SV_T->text(), QStringLiteral("25.5"));
    // 65535 draws as dashes in all three temperature PV labels, whatever the decimal setting.
    EXPECT_EQ(w->lblTPV->text(), QStringLiteral("---.--"));
    EXPECT_EQ(w->lblPV_T->text(), QStringLiteral("---.--"));
    EXPECT_EQ(w->lblG_PV_T->text(), QStringLiteral("---.--"));
    // MV always has two decimals: raw 1234 draws as 12.34 and raw 5 as 0.05.
    EXPECT_EQ(w->lblMV_T->text(), QStringLiteral("12.34"));
    EXPECT_EQ(w->txtHSV->text(), QStringLiteral("50.5"));
    EXPECT_EQ(w->lblG_SV_H->text(), QStringLiteral("50.5"));
    EXPECT_EQ(w->lblHPV->text(), QStringLiteral("49.9"));
    EXPECT_EQ(w->lblG_PV_H->text(), QStringLiteral("49.9"));
    EXPECT_EQ(w->lblMV_H->text(), QStringLiteral("0.05"));
    EXPECT_EQ(w->lblRunTime->text(), QStringLiteral("0012:05:09"));
    EXPECT_EQ(w->lblRunTime_STS->text(), QStringLiteral("0012:05:09"));
    EXPECT_EQ(w->lblSeg_Time->text(), QStringLiteral("0001:30/0002:00"));
    EXPECT_EQ(w->lblRunPTN->text(), QStringLiteral("5"));
    EXPECT_EQ(w->lblRunSEG->text(), QStringLiteral("12"));
    EXPECT_EQ(w->lblPTN_SEG->text(), QStringLiteral("005:012"));
    EXPECT_EQ(w->lblPTN_RPT->text(), QStringLiteral("001/003"));
    EXPECT_EQ(w->lblSEG_RPT->text(), QStringLiteral("010/099"));
    EXPECT_EQ(w->txtPID_T->text(), QStringLiteral("3"));
    EXPECT_EQ(w->lblPID_T->text(), QStringLiteral("03"));
    EXPECT_EQ(w->txtPID_H->text(), QStringLiteral("12"));
    EXPECT_EQ(w->lblPID_H->text(), QStringLiteral("12"));
    EXPECT_EQ(w->txtS_PTN->text(), QStringLiteral("7"));
    EXPECT_EQ(w->txtS_SEG->text(), QStringLiteral("2"));

    // Humidity without a reading shows the same dashes.
    rcv(5, 65535);
    // Only row 5 changed, so this redraw checks the humidity labels alone.
    w->RefreshDisplay();
    EXPECT_EQ(w->lblHPV->text(), QStringLiteral("---.--"));
    EXPECT_EQ(w->lblG_PV_H->text(), QStringLiteral("---.--"));
}

TEST_F(RunSimple, BitGridsAndSegmentState)
{
    open();
    // Gives one '1' or '0' per column of row 1, column 1 first. So 0x01 lights only the first
    // column and 0x80 only the last of eight.
    auto red = [](SpreadWidget* g) {
        QString s;
        for (int k = 1; k <= g->spread().maxCols(); ++k)
            s += g->spread().backColor(k, 1) == BackColor::Red ? u'1' : u'0';
        return s;
    };
    // Joins the first two cells of row 1 with '|', so "↓|" means the first column holds an arrow
    // and the second is empty.
    auto texts = [](SpreadWidget* g) { return g->spread().text(1, 1) + u'|' + g->spread().text(2, 1); };
    struct Case {
        int row;
        qint64 value;
        SpreadWidget* frmQZ415_RunSimple::*grid;
        const char* lit;
    };
    // The four-column sprdAS fits column k lit when bit k-1 or bit k+3 is set: 0x10 lights column
    // 1, 0x81 columns 1 and 4, 0x42 columns 2 and 3.
    const Case bits[] = {
        {7, 0x01, &frmQZ415_RunSimple::sprdIS, "10000000"}, {7, 0x80, &frmQZ415_RunSimple::sprdIS, "00000001"},
        {8, 0x05, &frmQZ415_RunSimple::sprdTS, "10100000"}, {12, 0xFF, &frmQZ415_RunSimple::sprdDI, "11111111"},
        {9, 0x10, &frmQZ415_RunSimple::sprdAS, "1000"},     {9, 0x81, &frmQZ415_RunSimple::sprdAS, "1001"},
        {9, 0x42, &frmQZ415_RunSimple::sprdAS, "0110"},
    };
    for (const Case& c : bits) {
        rcv(c.row, c.value);
        w->RefreshDisplay();
        EXPECT_EQ(red(w.get()->*c.grid), QString::fromLatin1(c.lit)) << c.row << " " << c.value;
    }
    // Column 8 of sprdIS carries the text "8".
    EXPECT_EQ(w->sprdIS->spread().text(8, 1), QStringLiteral("8"));

    struct State {
        qint64 value;
        const char* updn;
        const char* soak;
        const char* wait;
        const char* arrowT;
        const char* arrowH;
    };
    // Row 27 drives the segment grids and arrows. 0xA0 and 0x80 differ only in bit 5, which turns
    // the first-column arrow from ↑ to ↓. 0x0A draws ↓ in the second column and in the humidity
    // arrow. 0x11 fills both wait cells and 0x44 both soak cells. 0 clears everything.
    const State states[] = {
        {0xA0, "↓|", "|", "|", "↓", ""}, {0x80, "↑|", "|", "|", "↑", ""}, {0x11, "|", "|", "T|H", "", ""},
        {0x44, "|", "T|H", "|", "", ""},   {0x0A, "|↓", "|", "|", "", "↓"}, {0x00, "|", "|", "|", "", ""},
    };
    for (const State& s : states) {
        rcv(27, s.value);
        w->RefreshDisplay();
        EXPECT_EQ(texts(w->sprdUPDN), QString::fromUtf8(s.updn)) << s.value;
        EXPECT_EQ(texts(w->sprdSOAK), QString::fromUtf8(s.soak)) << s.value;
        EXPECT_EQ(texts(w->sprdWAIT), QString::fromUtf8(s.wait)) << s.value;
        EXPECT_EQ(w->lblUPDN_T->text(), QString::fromUtf8(s.arrowT)) << s.value;
        EXPECT_EQ(w->lblUPDN_H->text(), QString::fromUtf8(s.arrowH)) << s.value;
    }
}

// Items 1 to 5 are run, step, hold, T.AT and H.AT; T.AT at 2 lights its button just as 1 lights
// step's.
TEST_F(RunSimple, RunItemsLightTheButtons)
{
    open();
    rrp(1, 1);
    rrp(2, 1);
    rrp(3, 0);
    rrp(4, 2);
    rrp(5, 0);
    w->RefreshDisplay();
    EXPECT_TRUE(w->IsRunning);
    EXPECT_TRUE(BackColor::isRed(w->btnRun));
    EXPECT_FALSE(BackColor::isRed(w->btnStop));
    EXPECT_TRUE(BackColor::isRed(w->btnStep));
    EXPECT_FALSE(BackColor::isRed(w->btnHold));
    EXPECT_TRUE(BackColor::isRed(w->btnTAT));
    EXPECT_FALSE(BackColor::isRed(w->btnHAT));
    // Another value leaves run, stop and the running state as they were.
    rrp(1, 2);
    w->RefreshDisplay();
    EXPECT_TRUE(w->IsRunning);
    EXPECT_TRUE(BackColor::isRed(w->btnRun));
}

// The table's rules: the shown tab is 0 in mode 0 and 1 otherwise. Only the tab whose number
// equals the mode is enabled, so mode 2 enables neither. txtTSV is disabled in mode 0, and a
// stopped mode 0 hides the set values and run labels. In mode 1 the AT buttons show only when
// running with row 82 nonzero.
TEST_F(RunSimple, VisibilityFollowsModeRunAndTheAtSetting)
{
    open();
    struct Case {
        qint64 mode;
        bool running;
        qint64 up82;
        int tab;
        bool setValues, runLabels, at, boxesEnabled;
    };
    // Starting from all shown, so that "unchanged" shows as shown.
    const Case cases[] = {
        {0, true, 0, 0, true, true, true, false},    {0, false, 0, 0, false, false, true, false},
        {1, true, 0, 1, true, true, false, true},    {1, true, 1, 1, true, true, true, true},
        {1, false, 1, 1, true, true, false, true},   {2, false, 0, 1, true, true, true, true},
    };
    for (const Case& c : cases) {
        // Every widget is shown again first, so a widget the redraw leaves alone reads as shown.
        for (QWidget* wd : std::initializer_list<QWidget*>{w->lblTSV_T, w->txtTSV, w->lblHSV_T, w->txtHSV, w->lblRunPTN,
                                                            w->lblRunSEG, w->lblRunPTN_LBL, w->lblRunSEG_LBL,
                                                            w->btnStep, w->btnHold, w->btnTAT, w->btnHAT})
            wd->setVisible(true);
        rcv(13, c.mode);
        rrp(1, c.running ? 1 : 0);
        // The AT setting is row 82 of sprdUP.
        store.sprdUP.setText(1, 82, QString::number(c.up82));
        w->RefreshDisplay();
        const std::string what = std::to_string(c.mode) + (c.running ? " running" : " stopped") + " up82=" +
                                 std::to_string(c.up82);
        EXPECT_EQ(w->shownTab(), c.tab) << what;
        EXPECT_EQ(!w->txtTSV->isHidden(), c.setValues) << what;
        EXPECT_EQ(!w->lblHSV_T->isHidden(), c.setValues) << what;
        EXPECT_EQ(!w->lblRunPTN->isHidden(), c.runLabels) << what;
        EXPECT_EQ(!w->btnHold->isHidden(), c.runLabels) << what;
        EXPECT_EQ(!w->btnTAT->isHidden(), c.at) << what;
        EXPECT_EQ(!w->btnHAT->isHidden(), c.at) << what;
        EXPECT_EQ(w->txtTSV->isEnabled(), c.boxesEnabled) << what;
        EXPECT_EQ(w->SSTab1->isTabEnabled(0), c.mode == 0) << what;
        EXPECT_EQ(w->SSTab1->isTabEnabled(1), c.mode == 1) << what;
    }
}

TEST_F(RunSimple, ABoxBeingTypedInIsNotRewritten)
{
    rcv(13, 1);
    rcv(1, 12550);
    open();
    showActive();
    // The box got the focus and lost it without an entry: its flag stays
    // set and the redraw leaves the box alone until a commit in it.
    w->txtTSV->setFocus();
    // Taking the focus alone sets txtTSV's editing flag.
    EXPECT_TRUE(w->EditingFlag[0]);
    w->txtHSV->setFocus();
    // Raw 13000 is 30.00, which only the status label picks up.
    rcv(1, 13000);
    w->RefreshDisplay();
    EXPECT_TRUE(w->EditingFlag[0]);
    EXPECT_EQ(w->txtTSV->text(), QStringLiteral("25.50"));
    EXPECT_EQ(w->lblSV_T->text(), QStringLiteral("30.00")); // the status label goes on

    // Typing survives the redraw; the commit clears the flag and the next
    // redraw shows the store again. (With the port closed the entry is not
    // held for its read-back: the refusal is answered here.)
    MessageBoxes::TestAnswers answers;
    line.port.setPortOpen(false);
    w->txtTSV->setFocus();
    w->txtTSV->lineEdit()->selectAll();
    QTest::keyClicks(w->txtTSV->lineEdit(), QStringLiteral("35"));
    // A redraw in the middle of typing keeps "35" in the box.
    rcv(1, 14000);
    w->RefreshDisplay();
    EXPECT_EQ(w->txtTSV->text(), QStringLiteral("35"));
    QTest::keyClick(w->txtTSV->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(w->EditingFlag[0]);
    // Raw 13500 is 35.00; with the flag cleared the box follows the store again.
    rcv(1, 13500); // the device took the new value
    w->RefreshDisplay();
    EXPECT_EQ(w->txtTSV->text(), QStringLiteral("35.00"));
}

// Ruling: a pattern name is asked for only for patterns 1 to 300.
TEST_F(RunSimple, PatternNameRequests)
{
    // Row 16 of sprdTD holds pattern 5's name. The cases fit row = pattern + 11: 7 asks row 18, 12
    // asks 23, 300 asks 311.
    store.sprdTD.setText(1, 16, QStringLiteral("다섯째"));
    store.sprdTD.setText(1, 11, QStringLiteral("user text 3"));
    store.sprdRCV.setText(1, 21, QStringLiteral("5"));
    open(); // clears the slot after the load's redraw
    // LastNamePtn keeps the last pattern whose name was asked, so a redraw with the same pattern
    // posts nothing.
    EXPECT_EQ(w->LastNamePtn, 5);
    EXPECT_EQ(w->lblPTN_Name->text(), QStringLiteral("다섯째"));
    w->RefreshDisplay();
    EXPECT_EQ(engine.lastWaiting().code, 0); // the same pattern asks once

    struct Case {
        const char* running;
        qint64 start;
        int posted; // requested row; 0 = none
        const char* name;
    };
    // The running pattern is the text of rcv row 21 and the start pattern is rrp row 8. A running
    // value of "0" or "" falls back to the start pattern. 301, or 0 with no start pattern, asks
    // nothing and clears the label. Pattern 7 shows "" because row 18 is empty.
    const Case cases[] = {
        {"7", 0, 18, ""},      // a new pattern
        {"0", 5, 16, "다섯째"}, // running 0: the start pattern
        {"0", 0, 0, ""},       // nothing runs and no start pattern: no row 11
        {"301", 0, 0, ""},     // past the last pattern
        {"300", 0, 311, ""},
        {"", 5, 16, "다섯째"},
    };
    for (const Case& c : cases) {
        clearSlot();
        store.sprdRCV.setText(1, 21, QString::fromUtf8(c.running));
        rrp(8, c.start);
        w->RefreshDisplay();
        EXPECT_EQ(w->lblPTN_Name->text(), QString::fromUtf8(c.name)) << c.running << " " << c.start;
        EXPECT_EQ(engine.lastWaiting().code, c.posted ? 4 : 0) << c.running << " " << c.start;
        if (c.posted) {
            // A name request covers one row: index and endIndex are equal.
            EXPECT_EQ(engine.lastWaiting().index, c.posted);
            EXPECT_EQ(engine.lastWaiting().endIndex, c.posted);
        }
    }
}

TEST_F(RunSimple, NameFollowsTheStartPatternBeingTyped)
{
    open();
    showActive();
    w->txtS_PTN->setFocus();
    w->txtS_PTN->lineEdit()->selectAll();
    // "12" is typed but not confirmed.
    QTest::keyClicks(w->txtS_PTN->lineEdit(), QStringLiteral("12"));
    clearSlot();
    w->RefreshDisplay();
    EXPECT_EQ(engine.lastWaiting().code, 4);
    // Row 23 is 12 + 11: the name request follows the text being typed in the start box, not the
    // stored start pattern, and the typed text stays.
    EXPECT_EQ(engine.lastWaiting().index, 23);
    EXPECT_EQ(w->txtS_PTN->text(), QStringLiteral("12"));
}

// Ruling: the window shows and commands CurrentDevice only.
TEST_F(RunSimple, ADeviceNotInTheListIsShownNotLinkedAndGetsNothing)
{
    // Device 7 is not in the list, which holds only id 1.
    engine.CurrentDevice = 7;
    rrp(1, 1);
    rcv(1, 12550);
    store.sprdRCV.setText(1, 21, QStringLiteral("5"));
    clearSlot();
    // Built without open(), so the check below covers anything the constructor itself posts.
    w = std::make_unique<frmQZ415_RunSimple>(RunContext{dir.path(), store, devices, engine, common, logger});
    w->tmrDisp->stop();
    // DevIndex -1 marks the device as not found in the list.
    EXPECT_EQ(w->DevIndex, -1);
    EXPECT_EQ(engine.lastWaiting().code, 0);
    // The tick shows the link as bad and does not draw the store: txtTSV is not 25.50 and
    // IsRunning stays false even though run item 1 is 1.
    w->tmrDisp_Timer();
    EXPECT_EQ(w->Image1->toolTip(), QStringLiteral("통신상태 : 불량"));
    EXPECT_NE(w->txtTSV->text(), QStringLiteral("25.50"));
    EXPECT_FALSE(w->IsRunning);
    // Neither the run command nor a method button posts anything for a device not in the list.
    w->btnRun->click();
    w->btnRunMode[1]->click();
    EXPECT_EQ(engine.lastWaiting().code, 0);
}

TEST_F(RunSimple, LinkPictureAndItsMissingFile)
{
    // Puts the OK icon in the application folder, where the window looks for it.
    QFile::copy(QDir(testsupport::binDir()).filePath(QStringLiteral("Smile_OK.ico")),
                QDir(dir.path()).filePath(QStringLiteral("Smile_OK.ico")));
    open();
    w->tmrDisp_Timer();
    EXPECT_EQ(w->Image1->toolTip(), QStringLiteral("통신상태 : 양호"));
    EXPECT_FALSE(w->Image1->pixmap().isNull());
    // The date button shows the pinned clock as yyyy-MM-dd hh:mm:ss.
    EXPECT_EQ(w->btnDate->text(), QStringLiteral("2026-03-04 10:20:30"));
    // Smile_NG.ico is missing here: the window draws its own and goes on.
    devices.DeviceOnline[0] = false;
    rcv(1, 13000);
    w->tmrDisp_Timer();
    EXPECT_EQ(w->Image1->toolTip(), QStringLiteral("통신상태 : 불량"));
    EXPECT_FALSE(w->Image1->pixmap().isNull());
    // Stays at the value from open()'s redraw, though the store now holds 30.00.
    EXPECT_EQ(w->lblSV_T->text(), QStringLiteral("-100.00")); // not redrawn while not linked
    // open() stopped tmrDisp, so the tick has started it again even on the not-linked path.
    EXPECT_TRUE(w->tmrDisp->isActive());
}

TEST_F(RunSimple, ReservationBannerBlinks)
{
    open();
    engine.ReservationWaiting = true;
    // Rows 18 to 22 of sprdUP are year, month, day, hour and minute. They draw zero-padded as
    // "2026-03-09" and "07:05".
    store.sprdUP.setText(1, 18, QStringLiteral("2026"));
    store.sprdUP.setText(1, 19, QStringLiteral("3"));
    store.sprdUP.setText(1, 20, QStringLiteral("9"));
    store.sprdUP.setText(1, 21, QStringLiteral("7"));
    store.sprdUP.setText(1, 22, QStringLiteral("5"));
    w->RefreshDisplay();
    EXPECT_FALSE(w->picPreDate->isHidden());
    EXPECT_TRUE(w->tmrPreDate->isActive());
    EXPECT_EQ(w->lblPreDay->text(), QStringLiteral("2026-03-09"));
    EXPECT_EQ(w->lblPreTime->text(), QStringLiteral("07:05"));
    // The banner as drawn: red with white text, then button face with blue
    // text, never the navy window through it.
    auto backOfBanner = [&] {
        const QImage shot = w->grab().toImage();
        return QColor(shot.pixel(w->picPreDate->geometry().topRight() + QPoint(-3, 3)));
    };
    EXPECT_EQ(backOfBanner(), QColor(255, 0, 0));
    // Each blink tick swaps the banner between red and the palette's button face.
    w->tmrPreDate_Timer();
    EXPECT_FALSE(BackColor::isRed(w->picPreDate));
    EXPECT_EQ(backOfBanner(), QApplication::palette().color(QPalette::Button));
    w->tmrPreDate_Timer();
    EXPECT_TRUE(BackColor::isRed(w->picPreDate));
    EXPECT_EQ(backOfBanner(), QColor(255, 0, 0));
    // Clearing the reservation hides the banner and stops its blink timer on the next redraw.
    engine.ReservationWaiting = false;
    w->RefreshDisplay();
    EXPECT_TRUE(w->picPreDate->isHidden());
    EXPECT_FALSE(w->tmrPreDate->isActive());
}

TEST_F(RunSimple, ViewsAndTheDataSaveStrip)
{
    logger.SaveDataOn = QStringLiteral("Yes");
    logger.SaveInterval = 5;
    logger.SaveIntervalUnit = QStringLiteral("초");
    logger.SaveFolder = QStringLiteral("/data/run");
    logger.SaveFilePrefix = QStringLiteral("CH1");
    open();
    // The logger's five settings fill columns 1 to 5 of the strip's row 1.
    const Spread& s = w->sprdSaveCFG->spread();
    EXPECT_EQ(s.text(1, 1), QStringLiteral("Yes"));
    EXPECT_EQ(s.text(2, 1), QStringLiteral("5"));
    EXPECT_EQ(s.text(3, 1), QStringLiteral("초"));
    EXPECT_EQ(s.text(4, 1), QStringLiteral("/data/run"));
    EXPECT_EQ(s.text(5, 1), QStringLiteral("CH1"));
    EXPECT_EQ(w->sprdSaveCFG->headerText(0, 2), QStringLiteral("저장주기"));
    // The data-save dialog's OK redraws the strip through tmrRefresh_CFG.
    int opened = 0;
    // Stands in for the dialog: it changes a setting and starts tmrRefresh_CFG, as the dialog's OK
    // would.
    w->openDataSaveSettings = [&](frmQZ415_RunSimple& win) {
        ++opened;
        logger.SaveDataOn = QStringLiteral("No");
        win.tmrRefresh_CFG->start();
    };
    w->btnMdyCFG->click();
    EXPECT_EQ(opened, 1);
    // Waits up to 5000 ms for the timer tick to redraw the strip, after which the timer is no
    // longer active.
    EXPECT_TRUE(testsupport::waitFor([&] { return s.text(1, 1) == QStringLiteral("No"); }, 5000));
    EXPECT_FALSE(w->tmrRefresh_CFG->isActive());

    // Clicking the view already selected twice gives the same state each time. The selected button
    // is magenta and the others pale.
    for (int twice = 0; twice < 2; ++twice) {
        w->btnSelectView[1]->click();
        EXPECT_FALSE(w->picStatus->isHidden());
        EXPECT_TRUE(w->picGraph->isHidden());
        EXPECT_TRUE(w->lblUPDN_T->isHidden());
        EXPECT_EQ(BackColor::of(w->btnSelectView[1]), QColor(255, 0, 255));
        EXPECT_EQ(BackColor::of(w->btnSelectView[0]), QColor(255, 192, 255));
    }
    // View 2 is the graph; view 0 hides it and shows the humidity arrow again, which view 1 had
    // hidden along with the temperature arrow.
    w->btnSelectView[2]->click();
    EXPECT_TRUE(w->picStatus->isHidden());
    EXPECT_FALSE(w->picGraph->isHidden());
    w->btnSelectView[0]->click();
    EXPECT_TRUE(w->picGraph->isHidden());
    EXPECT_FALSE(w->lblUPDN_H->isHidden());
}

TEST_F(RunSimple, GraphViewerStartsPlotwise)
{
    QStringList started;
    // Records the program and working folder instead of starting a process.
    ShellLauncher::setStarter([&](const QString& program, const QStringList&, const QString& workDir) {
        started << program << workDir;
        return true;
    });
    QFile plotwise(QDir(dir.path()).filePath(QStringLiteral("Plotwise")));
    ASSERT_TRUE(plotwise.open(QIODevice::WriteOnly));
    // The file is made executable by its owner so the window finds a program it can start.
    plotwise.setPermissions(plotwise.permissions() | QFileDevice::ExeOwner);
    plotwise.close();
    open();
    w->btnGrpView->click();
    // Restored right after the click so later tests get the normal starter.
    ShellLauncher::setStarter({});
    EXPECT_EQ(started, QStringList({plotwise.fileName(), dir.path()}));
}

TEST_F(RunSimple, ClosingWhileRunningAsksFirst)
{
    rrp(1, 1);
    open();
    showActive();
    // Answers the close question in place of the user; No first.
    MessageBoxes::TestAnswers answers;
    answers.answerYes = false;
    w->btnClose->click();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].title, QStringLiteral("확인"));
    EXPECT_EQ(answers.asked[0].text, QStringLiteral("이 화면을 닫으면 현재 표시되던 그래프 데이터는 소실됩니다.\n"
                                                    "그래도 화면을 닫겠습니까?"));
    // Answering No keeps the window open; Yes closes it.
    EXPECT_TRUE(w->isVisible());
    answers.answerYes = true;
    w->btnClose->click();
    EXPECT_FALSE(w->isVisible());

    // A stopped run closes without asking: the count of questions stays at 2.
    rrp(1, 0);
    open();
    showActive();
    w->btnClose->click();
    EXPECT_EQ(answers.asked.size(), 2u);
    EXPECT_FALSE(w->isVisible());
}

// ---------------------------------------------------------------------------
// Live graph.

TEST_F(RunSimple, GraphSamplesWhileRunning)
{
    // In the chart T.SV 12500 is 25.0, T.PV 12000 is 20.0, H.SV 500 is 50.0 and H.PV 480 is 48.0.
    // Series 0 to 3 hold T.SV, H.SV, T.PV and H.PV.
    rcv(1, 12500);
    rcv(2, 12000);
    rcv(4, 500);
    rcv(5, 480);
    open();
    LiveGraph& g = w->graph();
    // Stopped: no points, however many samples are due.
    w->GraphTickDue = true;
    w->tmrDisp_Timer();
    EXPECT_EQ(g.pointCount(), 0);
    EXPECT_EQ(w->Sec_Count, 0);

    // Run start: the due sample sets points 0 and 1 at once.
    rrp(1, 1);
    // The first sample of a run writes two points: the first labeled one second before now
    // (10:20:29) and the second at now.
    w->tmrDisp_Timer();
    EXPECT_EQ(w->Sec_Count, 1);
    ASSERT_EQ(g.pointCount(), 2);
    EXPECT_EQ(g.timeLabel(0), QStringLiteral("10:20:29"));
    EXPECT_EQ(g.timeLabel(1), QStringLiteral("10:20:30"));
    for (int p : {0, 1}) {
        EXPECT_EQ(g.value(0, p), 25.0);
        EXPECT_EQ(g.value(1, p), 50.0);
        EXPECT_EQ(g.value(2, p), 20.0);
        EXPECT_EQ(g.value(3, p), 48.0);
    }
    // No sample due: no point.
    w->tmrDisp_Timer();
    EXPECT_EQ(g.pointCount(), 2);

    // A present value without a reading is a gap in that series only.
    rcv(2, 65535);
    now = now.addSecs(5);
    w->GraphTickDue = true;
    w->tmrDisp_Timer();
    ASSERT_EQ(g.pointCount(), 3);
    EXPECT_EQ(g.value(2, 2), std::nullopt);
    EXPECT_EQ(g.value(0, 2), 25.0);
    EXPECT_EQ(g.timeLabel(2), QStringLiteral("10:20:35"));
    // The gap stays out of the axis range and breaks the line.
    g.chart()->shownPoints(2);
    // The gap does not stretch the left axis; series 2 draws only points 0 and 1; the bottom axis
    // ends at point 2.
    EXPECT_LT(g.chart()->axisMax(ChartView::Left), 100);
    EXPECT_EQ(g.chart()->shownPoints(2).size(), 2);
    EXPECT_EQ(g.chart()->axisMax(ChartView::Bottom), 2);

    // Link lost: no points and the count kept; back again: numbering goes on.
    devices.DeviceOnline[0] = false;
    w->GraphTickDue = true;
    w->tmrDisp_Timer();
    EXPECT_EQ(g.pointCount(), 3);
    EXPECT_EQ(w->Sec_Count, 2);
    devices.DeviceOnline[0] = true;
    w->tmrDisp_Timer();
    EXPECT_EQ(w->Sec_Count, 3);
    EXPECT_EQ(g.pointCount(), 4);

    // Stopped: the count drops, the picture stays; the next run starts anew.
    rrp(1, 0);
    w->tmrDisp_Timer();
    EXPECT_EQ(w->Sec_Count, 0);
    EXPECT_EQ(g.pointCount(), 4);
    rrp(1, 1);
    w->GraphTickDue = true;
    w->tmrDisp_Timer();
    EXPECT_EQ(w->Sec_Count, 1);
    EXPECT_EQ(g.pointCount(), 2);
}

TEST_F(RunSimple, GraphPeriodBox)
{
    open();
    showActive();
    // Called directly to select view 2, the graph view that holds the interval box.
    w->btnSelectView_Click(2); // the graph view, where the box is
    EXPECT_EQ(w->txtGrpInterval->text(), QStringLiteral("5"));
    EXPECT_EQ(w->tmrDispGraph->interval(), 5000);
    struct Case {
        const char* typed;
        const char* shown;
        int ms;
    };
    // Entries are clamped to 1 to 60 seconds; the timer interval is the value times 1000. 1.5
    // stays 1.5 at 1500 ms, and an empty box takes the lower bound 1.
    const Case cases[] = {{"0", "1", 1000}, {"75", "60", 60000}, {"1.5", "1.5", 1500}, {"", "1", 1000}};
    for (const Case& c : cases) {
        enter(w->txtGrpInterval, QString::fromUtf8(c.typed));
        EXPECT_EQ(w->txtGrpInterval->text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(w->tmrDispGraph->interval(), c.ms) << c.typed;
    }
}

TEST_F(RunSimple, AFailingSampleIsLoggedTwice)
{
    rcv(1, 12500);
    rcv(4, 500);
    rrp(1, 1);
    open();
    w->GraphTickDue = true;
    // The first sample gives points 0 and 1, so the direct call below writes point 2 with
    // Sec_Count 2.
    w->tmrDisp_Timer();
    // A caption that is no number and no dashes cannot be charted.
    w->lblPV_H->setText(QStringLiteral("abc"));
    w->graph().Disp_Graph(2);
    // The error log is CP949 text with CRLF line ends.
    const QString log = Cp949::decode(testsupport::readFile(ErrLog::filePath(dir.path())));
    const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",Disp_Graph")));
    // The second line lists the counter and the four captions as they read: T.PV is -100.00
    // because row 2 was never set.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",[Sec_Count=2][TSV=25.00][HSV=50.0][TPV=-100.00][HPV=abc]")))
        << lines[1].toStdString();
    // The failed sample still adds point 2, with H.PV (series 3) empty and the others charted.
    EXPECT_EQ(w->graph().pointCount(), 3);
    EXPECT_EQ(w->graph().value(3, 2), std::nullopt);
    EXPECT_EQ(w->graph().value(0, 2), 25.0);
}

} // namespace
