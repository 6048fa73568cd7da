// Run and save settings, the value-entry dialog, the multi run grid, the
// date-time window and the screen reader against the store alone: what they
// show, what they stage and post, and the rulings on their faults.

#include "AccessibleNames.h"
#include "Cp949.h"
#include "CutTexts.h"
#include "KeyboardSweep.h"
#include "BackColor.h"
#include "GradientLabel.h"
#include "DataLogger.h"
#include "DeviceList.h"
#include "ErrLog.h"
#include "FaultInjection.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "RequestSteps.h"
#include "MessageBoxes.h"
#include "MyText.h"
#include "ParameterStore.h"
#include "SpreadWidget.h"
#include "QuietLine.h"
#include "TestSupport.h"
#include "WholeFile.h"
#include "frmQZ415Func_GrpSave.h"
#include "frmQZ415Func_Run.h"
#include "frmQZ415Online_DateTime.h"
#include "frmQZ415Online_Screen.h"
#include "frmQZ415_DataInput.h"
#include "frmQZ415_History.h"
#include "frmQZ415_RunMulti.h"
#include "frmQZ415_RunSimple.h"
#include "frmQZ415_Set_DSave.h"
#include "frmSelectFolder.h"
#include "mdlQZ415_Common.h"

#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

using Bytes = std::array<quint8, 2>;
// Tests the run and save settings windows, the value-entry dialog, the multi run grid, the
// date-time window and the screen reader against a ParameterStore and LinkEngine built in a
// temporary folder. Each test fills store grids through the fixture's helpers, opens a window on a
// RunContext, and acts on it by clicks, keys or direct handler calls. It then reads back the
// engine's last waiting request (code, index, device, data) and the store. clearSlot empties the
// waiting requests before an action, so lastWaiting shows only that action's post; a lastWaiting
// code of 0 is read as nothing posted. A button counts as chosen when its back color equals
// kGreen.
const QColor kGreen(0, 255, 0);

// Fixture shared by every test here. Members are built in declaration order, so dir must stay
// first: history, engine, common and logger all take dir.path(), and engine and common hold the
// store, devices and history declared above them.
class RunWindows : public ::testing::Test {
protected:
    // Each test gets a fresh folder, so files written by HistoryWriter, DataLogger, ErrLog and the
    // screen copy never carry over between tests.
    QTemporaryDir dir;
    ParameterStore store;
    DeviceList devices;
    HistoryWriter history{dir.path()};
    // An open line: a post while the port is closed is refused.
    QuietLine line;
    // The engine reads the store, the device list and the history writer, so those members must be
    // declared before it.
    LinkEngine engine{dir.path(), store, devices, history};
    // Built after the engine it is given; screenBmpPath and the Err.LOG location used by the
    // screen-reader tests hang off this folder.
    mdlQZ415_Common common{dir.path(), store, engine};
    DataLogger logger{dir.path()};
    // The engine the windows post to carries out every request code.
    RequestSteps* steps = RequestSteps::install(engine, common);

    // The port is attached here rather than in a member initializer, so every test starts with the
    // engine talking to the open QuietLine port.
    void SetUp() override { engine.setPort(&line.port); }
    // Builds a fresh RunContext on each call; every window constructed in these tests takes one
    // and reads the fixture's store, devices, engine, common and logger through it.
    RunContext ctx() { return RunContext{dir.path(), store, devices, engine, common, logger}; }
    // Replaces the device list with the given device numbers, marks all of them online or offline
    // together, and resizes the store's run grids to match.
    void setDevices(const QList<int>& numbers, bool online = true)
    {
        DeviceList::RunMode mode;
        // Multi mode is chosen only when more than one number is given, so setDevices({1}) gives
        // the single-device run.
        mode.multi = numbers.size() > 1;
        for (int n : numbers)
            mode.devices.append({n, QString::number(n), QString()});
        // The list is applied before rebuildRunGrids, because the grids take their column count
        // from the device list.
        devices.apply(mode, store.sprdStatus);
        for (int i = 0; i < devices.count(); ++i)
            devices.DeviceOnline[i] = online;
        // Without this rebuild the store's run grids keep their old column count.
        // ShrunkListBoundsRedrawAndCommands depends on skipping it to get a list and grids of
        // different sizes.
        store.rebuildRunGrids(devices);
        // The first listed number becomes the current device; QList::value returns 0 for an empty
        // list.
        engine.CurrentDevice = numbers.value(0);
    }
    // Writes parameter n of device column 1 in sprdUP, the grid the settings windows read when
    // they are built.
    void up(int n, const QString& v) { store.sprdUP.setText(1, n, v); }
    // Empties the engine's waiting requests, so the next lastWaiting read shows only what the
    // following action posted.
    void clearSlot()
    {
        engine.clearWaiting();
    }
    // Asserts that the window became active. Key clicks need it, because they go to the focused
    // widget of the active window.
    static void showActive(QWidget* w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // Replaces the whole box text with the given text and ends the entry with Return. An empty
    // text is typed as Delete over the selection, so the box is left empty.
    static void enter(MyText* box, const QString& text)
    {
        box->setFocus();
        box->lineEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        else
            QTest::keyClicks(box->lineEdit(), text);
        // Return is what commits the entry; the values typed before it are not sent while the user
        // is still typing.
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    // Checks the engine's last waiting request against code, index and data. The label is streamed
    // into each failure so the failing case can be found.
    void expectPosted(int code, int index, Bytes data, const char* what)
    {
        EXPECT_EQ(engine.lastWaiting().code, code) << what;
        EXPECT_EQ(engine.lastWaiting().index, index) << what;
        EXPECT_EQ(engine.lastWaiting().data, data) << what;
    }
};

// Returns the index of the one button in the group whose back color is kGreen, or -1 when none is.
// A second green button after the first turns the result to -2, so a group with two lit buttons
// never matches a real index.
int chosen(const QVector<QPushButton*>& buttons)
{
    int found = -1;
    for (int i = 0; i < buttons.size(); ++i)
        if (BackColor::of(buttons[i]) == kGreen)
            found = found < 0 ? i : -2;
    return found;
}

// --- Run and save settings ---

TEST_F(RunWindows, RunSettingsShowTheStore)
{
    // One device, so the settings windows read and write store column 1.
    setDevices({1});
    struct Case {
        int param;
        QString value;
        int shown;
    };
    // Each case gives a stored value and the button index it should light. For example, param 1
    // lights index 1 for "1" and also for "7", and index 0 for "0" and for an empty cell. Param 6
    // "3" lights index 2, param 8 "0" lights index 1, and param 10 "1" lights index 0, so the
    // button index is not simply the stored value.
    const Case cases[] = {{1, "1", 1}, {1, "7", 1},  {1, "0", 0},  {1, "", 0},  {6, "3", 2},  {6, "1", 1},
                          {6, "0", 0}, {6, "", 0},   {7, "2", 0},  {8, "0", 1}, {9, "", 1},   {10, "1", 0}};
    for (const Case& c : cases) {
        up(c.param, c.value);
        // A new window for each case, because the store is read when the window is built.
        frmQZ415Func_Run w(ctx());
        EXPECT_EQ(chosen(w.buttons(c.param)), c.shown) << c.param << " " << c.value.toStdString();
        if (c.param == 1) {
            // Box 4 is enabled only when param 1 lights its second button.
            EXPECT_EQ(w.box(4)->isEnabled(), c.shown == 1);
        }
    }
    up(4, "125");
    up(2, "12");
    up(11, "30");
    frmQZ415Func_Run w(ctx());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("운전설정"));
    // The stored word 125 is shown with one decimal, as 12.5. Boxes 2 and 11 show their words
    // unscaled.
    EXPECT_EQ(w.box(4)->text(), QStringLiteral("12.5"));
    EXPECT_EQ(w.box(2)->text(), QStringLiteral("12"));
    EXPECT_EQ(w.box(11)->text(), QStringLiteral("30"));
    // While the window is open, the engine is flagged as having a settings form open and refreshes
    // through this window's timer; closing the window clears the flag.
    EXPECT_TRUE(engine.SettingsFormOpen);
    EXPECT_EQ(engine.ActiveRefreshTimer, &w.tmrRefresh);
    w.close();
    EXPECT_FALSE(engine.SettingsFormOpen);

    up(77, "5");
    up(76, "60");
    frmQZ415Func_GrpSave g(ctx());
    EXPECT_EQ(g.windowTitle(), QStringLiteral("그래프/저장 설정"));
    // Stored "5" for param 77 lights the fourth of its buttons.
    EXPECT_EQ(chosen(g.buttons(77)), 3);
    EXPECT_EQ(g.box(76)->text(), QStringLiteral("60"));
}

TEST_F(RunWindows, ButtonGroupsWriteAndPost)
{
    setDevices({1});
    frmQZ415Func_Run w(ctx());
    struct Case {
        int param, index, value;
    };
    // The posted value is not the button index: param 9 posts 0 for index 1 and 1 for index 0, and
    // param 10 posts 1 for index 0.
    for (const Case& c : {Case{9, 1, 0}, Case{9, 0, 1}, Case{6, 0, 0}, Case{6, 2, 2}, Case{1, 1, 1}, Case{10, 0, 1}}) {
        clearSlot();
        QTest::mouseClick(w.buttons(c.param)[c.index], Qt::LeftButton);
        // Every group click posts request 102 with the parameter as index and the value in the low
        // byte. The same value is written to the store as text and lights the clicked button.
        expectPosted(102, c.param, {0, quint8(c.value)}, "click");
        EXPECT_EQ(store.shown(StoreGrid::UP, 1, c.param), QString::number(c.value));
        EXPECT_EQ(chosen(w.buttons(c.param)), c.index);
    }
    frmQZ415Func_GrpSave g(ctx());
    // The third button of param 77 posts value 2.
    QTest::mouseClick(g.buttons(77)[2], Qt::LeftButton); // "FIX ON"
    expectPosted(102, 77, {0, 2}, "FIX ON");
}

// The store keeps the word that was sent, an entry without a number sends
// nothing, and a redraw never rewrites the box being typed in.
TEST_F(RunWindows, EntriesClampCommitAndKeepTheSentWord)
{
    setDevices({1});
    // Param 1 at "1" enables box 4, so the rate entries below are accepted.
    up(1, "1");
    frmQZ415Func_Run w(ctx());
    showActive(&w);
    struct Case {
        int param;
        QString typed;
        QString stored;
        Bytes data;
    };
    // Box 4 and box 5 store ten times the typed value: 12.5 becomes 125 and 6000.0 becomes 60000.
    // The word is posted high byte first, so 60000 is 234 × 256 + 96 and 9999 is 39 × 256 + 15.
    // The 0.05 case stores 0 and the 0.25 case stores 2, as the expected cells state.
    const Case cases[] = {
        {4, "12.5", "125", {0, 125}},  {4, "12.3", "123", {0, 123}},  {2, "9999", "9999", {39, 15}},
        {5, "6000.0", "60000", {234, 96}}, {4, "0.05", "0", {0, 0}},   {5, "0.25", "2", {0, 2}},
        {11, "99", "99", {0, 99}},     {3, "59", "59", {0, 59}},
    };
    for (const Case& c : cases) {
        clearSlot();
        // A fresh slot for each case, so expectPosted sees this entry's request.
        enter(w.box(c.param), c.typed);
        expectPosted(102, c.param, c.data, c.typed.toUtf8().constData());
        EXPECT_EQ(store.shown(StoreGrid::UP, 1, c.param), c.stored) << c.typed.toStdString();
    }
    // Clamps when the entry ends, never while typed.
    MyText* rate = w.box(4);
    rate->setFocus();
    rate->lineEdit()->selectAll();
    QTest::keyClicks(rate->lineEdit(), QStringLiteral("-3"));
    EXPECT_EQ(rate->text(), QStringLiteral("-3"));
    QTest::keyClick(rate->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(rate->text(), QStringLiteral("0.0"));
    rate->lineEdit()->selectAll();
    QTest::keyClicks(rate->lineEdit(), QStringLiteral("7000"));
    EXPECT_EQ(rate->text(), QStringLiteral("7000"));
    QTest::keyClick(rate->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(rate->text(), QStringLiteral("6000.0"));

    // While typed, a redraw leaves the box alone. (With the port closed no
    // committed entry is held for its read-back.)
    line.port.setPortOpen(false);
    clearSlot();
    rate->lineEdit()->selectAll();
    QTest::keyClicks(rate->lineEdit(), QStringLiteral("4"));
    // The store changes under the box while "4" is still being typed; the refresh must not
    // overwrite the typed text.
    up(4, "77");
    w.tmrRefresh.start();
    // Gives the started refresh timer time to fire at least once before the box is checked.
    QTest::qWait(120);
    EXPECT_EQ(rate->text(), QStringLiteral("4"));
    EXPECT_EQ(engine.lastWaiting().code, 0);
    // An entry without a number sends nothing; the box shows the store again.
    rate->lineEdit()->clear();
    QTest::keyClick(rate->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(engine.lastWaiting().code, 0);
    EXPECT_EQ(rate->text(), QStringLiteral("7.7"));
    EXPECT_EQ(store.sprdUP.text(1, 4), QStringLiteral("77"));
    // The port is opened again, because later posts in this test would otherwise be refused.
    ASSERT_TRUE(line.port.setPortOpen(true));

    up(76, "60");
    frmQZ415Func_GrpSave g(ctx());
    showActive(&g);
    MyText* period = g.box(76);
    period->setFocus();
    period->lineEdit()->selectAll();
    QTest::keyClick(period->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(period->text(), QString());
    // In the save window an emptied period box becomes the lowest value, 1, on Return. A typed 999
    // is brought down to the highest, 360.
    QTest::keyClick(period->lineEdit(), Qt::Key_Return); // emptied: the lowest value
    EXPECT_EQ(period->text(), QStringLiteral("1"));
    period->lineEdit()->selectAll();
    QTest::keyClicks(period->lineEdit(), QStringLiteral("999"));
    QTest::keyClick(period->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(period->text(), QStringLiteral("360"));
}

// A box entry not yet ended goes out when the window closes by its close
// event or Alt+C, as with a click on 닫기; Escape drops it.
TEST_F(RunWindows, ClosingSendsAPendingBoxEntryEscapeDropsIt)
{
    setDevices({1});
    up(1, "1");
    up(4, "10");
    struct Case {
        const char* typed;
        // Each case closes the window its own way: by close(), by Alt+C, or by Escape sent to the
        // focused box.
        std::function<void(QWidget&)> close;
        bool sent;
    };
    const Case cases[] = {
        {"7.5", [](QWidget& w) { w.close(); }, true},
        {"8.5", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_C, Qt::AltModifier); }, true},
        {"9.5", [](QWidget&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        // A new window for each case, since each case closes the one it opened.
        frmQZ415Func_Run w(ctx());
        showActive(&w);
        clearSlot();
        MyText* rate = w.box(4);
        rate->setFocus();
        rate->lineEdit()->selectAll();
        // The text is typed without Return, so it is still a pending entry when the window closes.
        QTest::keyClicks(rate->lineEdit(), QString::fromUtf8(c.typed));
        c.close(w);
        if (c.sent) {
            // Box 4 stores ten times the value, so 7.5 is expected as word 75 and 8.5 as 85, both
            // in the low byte.
            const int word = int(QString::fromUtf8(c.typed).toDouble() * 10);
            expectPosted(102, 4, {0, quint8(word)}, c.typed);
        } else {
            EXPECT_EQ(engine.lastWaiting().code, 0) << c.typed;
        }
        // QTRY_VERIFY keeps processing events until the window hides or the macro times out, so a
        // close that finishes on a later event still passes.
        QTRY_VERIFY(!w.isVisible());
    }
}

// A value pasted over the same value shown is an entry and is sent; Enter
// again with nothing typed since sends nothing, in the run screen and the
// settings windows alike.
TEST_F(RunWindows, APastedEntryIsSentOnceEvenWhenItEqualsTheValueShown)
{
    setDevices({1});
    up(1, "1");
    up(2, "17");
    up(76, "60");
    // These store values give each box below a starting text equal to the value about to be
    // pasted. The simple run window's PID box shows sprdRRP row 6 and posts request 101.
    store.sprdRCV.setText(1, 13, QStringLiteral("1"));
    store.sprdRRP.setText(1, 6, QStringLiteral("3"));
    // The three windows live together, and each case shows one of them and hides it again
    // afterwards.
    frmQZ415Func_Run run(ctx());
    frmQZ415Func_GrpSave save(ctx());
    frmQZ415_RunSimple simple(ctx());
    struct Case {
        QWidget* window;
        MyText* box;
        const char* pasted;
        int code, index;
        Bytes data;
    };
    const Case cases[] = {{&run, run.box(2), "17", 102, 2, {0, 17}},
                          {&save, save.box(76), "60", 102, 76, {0, 60}},
                          {&simple, simple.txtPID_T, "3", 101, 6, {0, 3}}};
    for (const Case& c : cases) {
        // Guards the test's premise: the paste only counts if the box already shows the same text.
        ASSERT_EQ(c.box->text(), QString::fromLatin1(c.pasted));
        showActive(c.window);
        clearSlot();
        c.box->setFocus();
        // Return with no typing since the window opened is not an entry and posts nothing.
        QTest::keyClick(c.box->lineEdit(), Qt::Key_Return); // nothing typed
        EXPECT_EQ(engine.lastWaiting().code, 0) << c.pasted;
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        c.box->lineEdit()->selectAll();
        // Ctrl+V over the selection replaces the text with the same characters; this still marks
        // an entry, and the next Return posts it.
        QTest::keyClick(c.box->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(c.box->lineEdit(), Qt::Key_Return);
        expectPosted(c.code, c.index, c.data, c.pasted);
        clearSlot();
        // A second Return, pressed after a 150 ms delay with nothing typed since the post, must
        // not post again.
        QTest::keyClick(c.box->lineEdit(), Qt::Key_Return, {}, 150);
        EXPECT_EQ(engine.lastWaiting().code, 0) << c.pasted;
        // Hidden so the next case's showActive activates a different window.
        c.window->hide();
    }
}

// --- Value-entry dialog ---

TEST_F(RunWindows, ValueEntryClampsAndEncodesByCaption)
{
    struct Case {
        QString item, typed, shown;
        std::optional<Bytes> value;
    };
    // Each case gives the caption, the typed text, the text shown while typing, and the encoded
    // value from OK; no value means nothing was accepted. 온도 SV is sent as value × 100 + 10000,
    // high byte first: 30 gives 50 × 256 + 200 = 13000, the upper clamp 200 gives 30000, and the
    // lower clamp -100 gives 0. 습도 SV is value × 10: 55.5 gives 555 and 55.55 rounds to 556. 시작
    // PTN clamps to 300, which is 1 × 256 + 44.
    const Case cases[] = {
        {"온도 SV", "30", "30", Bytes{50, 200}},    {"온도 SV", "300", "200", Bytes{117, 48}},
        {"습도 SV", "55.5", "55.5", Bytes{2, 43}},  {"시작 PTN", "400", "300", Bytes{1, 44}},
        {"습도 PID", "17", "16", Bytes{0, 16}},     {"시작 PTN", "", "", std::nullopt},
        // A decimal point is kept; whole-number items round half to even on OK.
        {"시작 SEG", "2.5", "2.5", Bytes{0, 2}},    {"시작 SEG", "3.5", "3.5", Bytes{0, 4}},
        {"시작 SEG", "12.5", "12.5", Bytes{0, 12}}, {"온도 PID", "1.5", "1.5", Bytes{0, 2}},
        {"시작 SEG", "100.5", "100", Bytes{0, 100}}, {"습도 SV", "55.55", "55.55", Bytes{2, 44}},
        // Below a lower bound above zero the text stays while typed, OK brings it up.
        {"시작 PTN", "-5", "-5", Bytes{0, 1}},      {"시작 SEG", "0", "0", Bytes{0, 1}},
        {"온도 PID", "07", "07", Bytes{0, 7}},      {"온도 PID", "0.4", "0.4", Bytes{0, 1}},
        {"온도 SV", "-150", "-100", Bytes{0, 0}},
    };
    for (const Case& c : cases) {
        // The device and the old value are passed as text; the old value is only shown, never
        // parsed.
        frmQZ415_DataInput d(c.item, "2", "25.00");
        showActive(&d);
        EXPECT_EQ(d.windowTitle(), c.item);
        EXPECT_EQ(d.lblOld->text(), QStringLiteral("25.00"));
        EXPECT_EQ(d.txtNew->text(), QString());
        d.txtNew->setFocus();
        // Upper bounds clamp while typing (300 shows as 200). Lower bounds above zero leave the
        // text as typed, and OK raises the value.
        QTest::keyClicks(d.txtNew->lineEdit(), c.typed);
        EXPECT_EQ(d.txtNew->text(), c.shown) << c.item.toStdString() << c.typed.toStdString();
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        // Whole-number captions round half to even on OK: 2.5 gives 2, 3.5 gives 4, 12.5 gives 12,
        // 1.5 gives 2. A lower bound of 1 turns -5, 0 and 0.4 into 1.
        EXPECT_EQ(d.MultiInputValue(), c.value) << c.item.toStdString() << c.typed.toStdString();
    }
    frmQZ415_DataInput d("온도 SV", "2", "25.00");
    // The dialog is not shown for the Cancel case; the typed 30 must still be discarded.
    QTest::keyClicks(d.txtNew->lineEdit(), QStringLiteral("30"));
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(d.MultiInputValue().has_value());
}

// --- Multi run grid ---

class MultiGrid : public RunWindows {
protected:
    // Held by unique_ptr so open() can replace an earlier window within the same test.
    std::unique_ptr<frmQZ415_RunMulti> w;
    void open()
    {
        w = std::make_unique<frmQZ415_RunMulti>(ctx());
        // The window's own timer is stopped so only the test's explicit redrawRows calls change
        // the rows, after the store has been set.
        w->Timer1.stop();
        w->redrawRows();
    }
    // Writes a value into device column dev of the store's sprdRCV grid, at the given row.
    void rcv(int dev, int row, qint64 v) { store.sprdRCV.setText(dev, row, QString::number(v)); }
    // Same as rcv, for the sprdRRP grid.
    void rrp(int dev, int row, qint64 v) { store.sprdRRP.setText(dev, row, QString::number(v)); }
    // Reads the multi grid's cell, column first, then row; data rows start at 1.
    QString cell(int col, int row) const { return w->sprdMulti->spread().text(col, row); }
};

// The window opens within the screen's free area and can be made smaller:
// at 1280 x 720 it fits whole with 닫기 in reach, the grid scrolls, and the
// data-save strip's columns fill it with no empty area right of 파일명.
TEST_F(MultiGrid, FitsTheScreenWithCloseInReachAndAFullStrip)
{
    // Twenty devices give more rows than fit, so the grid must scroll rather than grow the window
    // past the screen.
    setDevices({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    open();
    w->show();
    const QRect free = w->screen()->availableGeometry();
    EXPECT_LE(w->frameGeometry().width(), free.width());
    EXPECT_LE(w->frameGeometry().height(), free.height());
    // Different minimum and maximum sizes mean the window can be resized.
    EXPECT_NE(w->minimumSize(), w->maximumSize());

    // A 1264 × 680 client area.
    w->resize(1280 - 16, 720 - 40);
    // Delivers the pending layout requests now, so the geometry checked below is the one after the
    // resize.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(w->rect().contains(QRect(w->btnClose->mapTo(w.get(), QPoint()), w->btnClose->size())));
    EXPECT_TRUE(w->btnClose->isVisible());
    // Both the header view and the data view of the save strip must fill their viewport exactly,
    // with no horizontal scroll bar.
    for (QTableView* view : {w->sprdSaveCFG->headerView(), w->sprdSaveCFG->dataView()}) {
        int columns = 0;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            columns += view->isColumnHidden(c) ? 0 : view->columnWidth(c);
        EXPECT_EQ(columns, view->viewport()->width());
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    }
}

TEST_F(MultiGrid, RowsShowTheStoreInTheirFormats)
{
    setDevices({4, 9});
    // Device 9, in row 2, is listed but not linked.
    devices.DeviceOnline[1] = false;
    // 65535 in rows 2 and 5 is shown as dashes with each column's decimals: "---.--" for the
    // temperature PV and "---.-" for the humidity PV.
    rcv(1, 2, 65535);
    rcv(1, 5, 65535);
    // Expected cells: 12550 shows as 25.50, as (12550 - 10000) / 100. 655 shows as 65.5, 4567 as
    // 45.67 and 100 as 1.00. Rows 14 to 16 (12, 5, 7) show as 0012:05:07.
    rcv(1, 1, 12550);
    rcv(1, 4, 655);
    rcv(1, 3, 4567);
    rcv(1, 6, 100);
    rcv(1, 13, 1);
    rcv(1, 14, 12);
    rcv(1, 15, 5);
    rcv(1, 16, 7);
    rcv(1, 21, 33);
    rcv(1, 22, 4);
    // rrp rows 1 and 3 light RUN and HOLD (row 3 holds 2). Row 6 feeds the temperature PID cell
    // and row 8 the start pattern.
    rrp(1, 1, 1);
    rrp(1, 3, 2);
    rrp(1, 6, 3);
    rrp(1, 7, 4);
    rrp(1, 8, 21);
    rrp(1, 9, 2);
    rcv(2, 2, 5000);
    // DecimalPlaces is set to 0, yet the expected cells keep their two decimals, so these columns'
    // formats do not follow it.
    engine.DecimalPlaces = 0;
    open();
    using C = frmQZ415_RunMulti;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("멀티운전"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("4"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("9"));
    EXPECT_EQ(cell(C::ColLink, 1), QStringLiteral("양호"));
    EXPECT_EQ(w->sprdMulti->spread().backColor(C::ColLink, 2), QColor(255, 0, 0));
    EXPECT_EQ(cell(C::ColLink, 2), QStringLiteral("불량"));
    EXPECT_EQ(cell(C::ColTPV, 1), QStringLiteral("---.--"));
    EXPECT_EQ(cell(C::ColHPV, 1), QStringLiteral("---.-"));
    EXPECT_EQ(cell(C::ColTSV, 1), QStringLiteral("25.50"));
    EXPECT_EQ(cell(C::ColHSV, 1), QStringLiteral("65.5"));
    EXPECT_EQ(cell(C::ColTMV, 1), QStringLiteral("45.67"));
    EXPECT_EQ(cell(C::ColHMV, 1), QStringLiteral("1.00"));
    EXPECT_EQ(cell(C::ColRunTime, 1), QStringLiteral("0012:05:07"));
    EXPECT_EQ(cell(C::ColRunPtn, 1), QStringLiteral("33"));
    EXPECT_EQ(cell(C::ColRunSeg, 1), QStringLiteral("4"));
    EXPECT_EQ(cell(C::ColTPID, 1), QStringLiteral("3"));
    EXPECT_EQ(cell(C::ColStartPtn, 1), QStringLiteral("21"));
    // A run method of 1 lights the fixed-run button and not the program one.
    EXPECT_TRUE(w->lit(C::ColFixed, 1));
    EXPECT_FALSE(w->lit(C::ColProgram, 1));
    EXPECT_TRUE(w->lit(C::ColRun, 1));
    EXPECT_FALSE(w->lit(C::ColStop, 1));
    EXPECT_TRUE(w->lit(C::ColHold, 1));
    EXPECT_FALSE(w->lit(C::ColStep, 1));
    EXPECT_EQ(cell(C::ColProgram, 1), QStringLiteral("프로그램"));
    EXPECT_EQ(w->sprdMulti->spread().note(C::ColTSV, 1), QStringLiteral("클릭하면 데이터 수정 가능 (정치운전 중에만 가능)"));
    // Only linked rows get the cell note that says the set value can be edited.
    EXPECT_EQ(w->sprdMulti->spread().note(C::ColTSV, 2), QString());
    EXPECT_EQ(cell(C::ColTPV, 2), QString()); // not linked: not drawn
    EXPECT_EQ(w->sprdMulti->headerText(0, 2), QStringLiteral("PV"));
    EXPECT_EQ(w->sprdMulti->headerText(1, 2), QStringLiteral("온도"));

    // A run method outside 0 and 1 changes neither button.
    rcv(1, 13, 5);
    w->redrawRows();
    EXPECT_TRUE(w->lit(C::ColFixed, 1));
    EXPECT_EQ(w->sprdSaveCFG->spread().text(5, 1), QString()); // the strip is drawn 50 ms after the load
    // The save strip fills on a delay after the window loads, so the test first sees it empty and
    // then waits for the text, up to 5 seconds.
    EXPECT_TRUE(testsupport::waitFor([&] { return w->sprdSaveCFG->spread().text(5, 1) == QStringLiteral("QZ415"); },
                                     5000));
}

TEST_F(MultiGrid, ButtonCellsPostForTheRowsDevice)
{
    setDevices({1, 2, 3});
    // The current device is 1, yet the clicks below on row 2 must post for device 2.
    engine.CurrentDevice = 1;
    // With HOLD lit for device 2, a HOLD click posts 0.
    rrp(2, 3, 1); // HOLD of device 2 lit
    open();
    using C = frmQZ415_RunMulti;
    struct Case {
        int col, code, index;
        quint8 value;
    };
    // Each button column maps to a request code, index and value. Program and fixed share 311 at
    // index 1 with values 0 and 1, and run and stop share 312 in the same way. HOLD, STEP and the
    // two AT cells post at index 0.
    const Case cases[] = {{C::ColProgram, 311, 1, 0}, {C::ColFixed, 311, 1, 1}, {C::ColRun, 312, 1, 1},
                          {C::ColStop, 312, 1, 0},    {C::ColHold, 314, 0, 0},  {C::ColStep, 313, 0, 1},
                          {C::ColTAT, 315, 0, 1},     {C::ColHAT, 316, 0, 1}};
    for (const Case& c : cases) {
        clearSlot();
        // The signal is emitted directly, so the test needs no pixel position for the cell.
        emit w->sprdMulti->buttonClicked(c.col, 2);
        EXPECT_EQ(engine.lastWaiting().code, c.code) << c.col;
        EXPECT_EQ(engine.lastWaiting().device, 2) << c.col;
        EXPECT_EQ(engine.lastWaiting().index, c.index) << c.col;
        EXPECT_EQ(engine.lastWaiting().data, (Bytes{0, c.value})) << c.col;
    }
    // A row whose device is not linked, a header, another column: nothing.
    devices.DeviceOnline[2] = false;
    w->redrawRows();
    // An unlinked device's row, the header row and a value column all post nothing on a button
    // click.
    for (auto [col, row] : {std::pair{int(C::ColRun), 3}, std::pair{int(C::ColRun), 0}, std::pair{int(C::ColTPV), 1}}) {
        clearSlot();
        emit w->sprdMulti->buttonClicked(col, row);
        EXPECT_EQ(engine.lastWaiting().code, 0) << col << "," << row;
    }
}

TEST_F(MultiGrid, ValueCellsOpenTheDialogUnlessRefused)
{
    setDevices({1, 2});
    // Device 2 is in fixed run, where its set-value cells take an edit; 12500 shows as an old
    // value of 25.00.
    rcv(2, 13, 1); // fixed run
    rcv(2, 1, 12500);
    open();
    using C = frmQZ415_RunMulti;
    QStringList asked;
    std::optional<Bytes> answer = Bytes{50, 200};
    // Stands in for the dialog. It records the caption, device and old value it was asked with,
    // and returns the current answer, where an empty answer is a cancel.
    w->askValue = [&](const QString& item, const QString& device, const QString& old) {
        asked << item + "|" + device + "|" + old;
        return answer;
    };
    clearSlot();
    emit w->sprdMulti->cellClicked(C::ColTSV, 2);
    EXPECT_EQ(asked, QStringList{"온도 SV|2|25.00"});
    // The post is made 50 ms after the dialog answers, so nothing is waiting right after the
    // click.
    EXPECT_EQ(engine.lastWaiting().code, 0); // posted 50 ms after the dialog
    EXPECT_TRUE(testsupport::waitFor([&] { return !engine.waitingRequests().isEmpty(); }, 5000));
    EXPECT_EQ(engine.lastWaiting().code, 325);
    EXPECT_EQ(engine.lastWaiting().device, 2);
    // The answer's bytes are posted unchanged under request 325 for the clicked row's device.
    EXPECT_EQ(engine.lastWaiting().data, (Bytes{50, 200}));

    // Refusals: fixed run refuses the start pattern; program run refuses set values and PIDs.
    asked.clear();
    // In fixed run, the start-pattern cell opens no dialog.
    emit w->sprdMulti->cellClicked(C::ColStartPtn, 2);
    rcv(2, 13, 0);
    w->redrawRows();
    // Once the run method is 0 (program run), the set-value and PID cells open no dialog.
    emit w->sprdMulti->cellClicked(C::ColTSV, 2);
    emit w->sprdMulti->cellClicked(C::ColHPID, 2);
    EXPECT_TRUE(asked.isEmpty());
    rrp(2, 1, 1); // running refuses the start segment even in the program run
    w->redrawRows();
    emit w->sprdMulti->cellClicked(C::ColStartSeg, 2);
    EXPECT_TRUE(asked.isEmpty());
    rrp(2, 1, 0);
    w->redrawRows();
    // Stopped in program run, the start segment opens the dialog, which gives one ask.
    emit w->sprdMulti->cellClicked(C::ColStartSeg, 2);
    EXPECT_EQ(asked.size(), 1);

    // Cancel posts nothing.
    QTest::qWait(150);
    clearSlot();
    answer.reset();
    emit w->sprdMulti->cellClicked(C::ColStartPtn, 2);
    QTest::qWait(150);
    EXPECT_EQ(engine.lastWaiting().code, 0);
}

// Rows and store columns that are gone after the list shrinks are never
// read or written; a value confirmed for a device that left is not posted.
TEST_F(MultiGrid, ShrunkListBoundsRedrawAndCommands)
{
    setDevices({1, 2, 3});
    open();
    // Every dialog answers 5, so any delayed post would be visible.
    w->askValue = [](const QString&, const QString&, const QString&) { return std::optional<Bytes>(Bytes{0, 5}); };
    rcv(3, 13, 1);
    w->redrawRows();
    // Device 3 is in fixed run, so the PID click is accepted and its post is scheduled.
    emit w->sprdMulti->cellClicked(frmQZ415_RunMulti::ColTPID, 3); // device 3, posted in 50 ms
    DeviceList::RunMode mode;
    mode.multi = true;
    mode.devices.append({1, "1", {}});
    // The list shrinks to device 1 before the delayed post fires. The store's run grids are left
    // at three columns because rebuildRunGrids is not called.
    devices.apply(mode, store.sprdStatus); // the store's run grids still have three columns
    devices.DeviceOnline[0] = true;
    clearSlot();
    // Past the delay: the value confirmed for device 3 must not be posted now that device 3 has
    // left the list.
    QTest::qWait(150);
    EXPECT_EQ(engine.lastWaiting().code, 0);
    w->redrawRows();
    EXPECT_EQ(w->sprdMulti->spread().maxRows(), 1);
    // A click on the old row 3, beyond the one remaining row, posts nothing.
    emit w->sprdMulti->buttonClicked(frmQZ415_RunMulti::ColRun, 3);
    EXPECT_EQ(engine.lastWaiting().code, 0);
    // A list longer than the store's columns draws only rows that have one.
    setDevices({1, 2});
    // The store now has one column for a two-device list. Row 2 has no store column to read, so it
    // stays blank instead of being drawn.
    store.sprdRCV.setMaxCols(1);
    store.sprdRRP.setMaxCols(1);
    w->redrawRows();
    EXPECT_EQ(w->sprdMulti->spread().maxRows(), 2);
    EXPECT_EQ(w->sprdMulti->spread().text(frmQZ415_RunMulti::ColTPV, 2), QString());
}

// --- Date-time ---

TEST_F(RunWindows, DateTimeStagesAndPostsTheClockAndTheReservation)
{
    setDevices({1});
    frmQZ415Online_DateTime w(ctx());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("현재/예약 일시 설정"));
    EXPECT_TRUE(engine.SettingsFormOpen);
    // Only the clock grid follows the running time when the window opens; the reservation grid
    // does not.
    EXPECT_TRUE(w.following(1));
    EXPECT_FALSE(w.following(2));
    EXPECT_EQ(w.lblDT->text(), QString());

    w.sprdDT->spread().setText(1, 1, "2024-03-05");
    w.sprdDT->spread().setText(2, 1, "14:07:09");
    w.lblMsg->setText("old");
    // Handlers are called directly, so the test needs neither a shown window nor any clicks.
    w.btnSet_Click();
    QStringList staged;
    for (int r = 12; r <= 17; ++r)
        staged << store.sprdUP_DT.text(1, r);
    // The clock is staged in rows 12 to 17 of sprdUP_DT as plain numbers without leading zeros (03
    // becomes 3). It goes out as one request 104 covering those rows.
    EXPECT_EQ(staged, QStringList({"2024", "3", "5", "14", "7", "9"}));
    // A successful set clears the earlier message.
    EXPECT_EQ(w.lblMsg->text(), QString());
    EXPECT_EQ(engine.lastWaiting().code, 104);
    EXPECT_EQ(engine.lastWaiting().index, 12);
    EXPECT_EQ(engine.lastWaiting().endIndex, 17);

    clearSlot();
    w.sprdDT_Reserve->spread().setText(1, 1, "2024-03-05");
    w.sprdDT_Reserve->spread().setText(2, 1, "06:30");
    // Argument 0 is the reservation's set button. It stages rows 18 to 22 from the cells and
    // writes 1 into row 23.
    w.btnReserve_Set_Click(0);
    staged.clear();
    for (int r = 18; r <= 23; ++r)
        staged << store.sprdUP_DT.text(1, r);
    EXPECT_EQ(staged, QStringList({"2024", "3", "5", "6", "30", "1"}));
    EXPECT_EQ(engine.lastWaiting().index, 18);
    EXPECT_EQ(engine.lastWaiting().endIndex, 23);

    clearSlot();
    // Argument 1 writes only row 23 as 0; the staged date stays in place and the post covers row
    // 23 alone.
    w.btnReserve_Set_Click(1);
    EXPECT_EQ(store.sprdUP_DT.text(1, 23), QStringLiteral("0"));
    EXPECT_EQ(store.sprdUP_DT.text(1, 18), QStringLiteral("2024"));
    EXPECT_EQ(engine.lastWaiting().index, 23);
    EXPECT_EQ(engine.lastWaiting().endIndex, 23);
    EXPECT_EQ(engine.lastWaiting().code, 104);
    w.close();
    // Closing the window clears the engine's settings-form flag again.
    EXPECT_FALSE(engine.SettingsFormOpen);
}

// Texts are checked before they are read: nothing staged or posted.
TEST_F(RunWindows, DateTimeRefusesTextsThatAreNoDateOrTime)
{
    setDevices({1});
    frmQZ415Online_DateTime w(ctx());
    // Each pair is refused: a day that does not exist, a year of 1989, hour 24, empty texts, and a
    // date with no year.
    const QPair<QString, QString> clocks[] = {{"2024-02-30", "10:00:00"}, {"1989-12-31", "10:00:00"},
                                              {"2024-03-05", "24:00:00"}, {"", ""}, {"-00-00", "00:00:00"}};
    for (const auto& [date, time] : clocks) {
        clearSlot();
        // Row 12 is blanked first, so any staging from a refused text would show up in it.
        store.sprdUP_DT.setText(1, 12, QString());
        w.sprdDT->spread().setText(1, 1, date);
        w.sprdDT->spread().setText(2, 1, time);
        w.btnSet_Click();
        EXPECT_EQ(engine.lastWaiting().code, 0) << date.toStdString();
        EXPECT_EQ(store.sprdUP_DT.text(1, 12), QString());
        EXPECT_FALSE(w.lblMsg->text().isEmpty());
    }
    // The reservation set checks its texts in the same way before staging anything.
    w.sprdDT_Reserve->spread().setText(1, 1, "-00-00");
    w.sprdDT_Reserve->spread().setText(2, 1, "00:00");
    w.btnReserve_Set_Click(0);
    EXPECT_EQ(engine.lastWaiting().code, 0);
}

TEST_F(RunWindows, DateTimeShowsTheReservationTheControllerReports)
{
    setDevices({1});
    struct Case {
        // Written with up(), so the window reads the reservation from sprdUP rows 18 to 23; row 23
        // decides which button is lit.
        QStringList rows; // 18..23
        QString date, time;
        bool setLit;
    };
    const Case cases[] = {
        {{"2024", "3", "5", "6", "30", "1"}, "2024-03-05", "06:30", true},
        {{"2024", "12", "31", "23", "59", "2"}, "2024-12-31", "23:59", true},
        {{"", "", "", "", "", ""}, "", "", false},            // an empty store: no date
        {{"0", "0", "0", "0", "0", "0"}, "", "", false},      // a controller with no reservation
        {{"7", "3", "5", "6", "30", "0"}, "", "", false},     // not in the cells' range
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 6; ++k)
            up(18 + k, c.rows[k]);
        // A new window for each case, because the reservation is read when the window is built.
        frmQZ415Online_DateTime w(ctx());
        EXPECT_EQ(w.sprdDT_Reserve->spread().text(1, 1), c.date);
        EXPECT_EQ(w.sprdDT_Reserve->spread().text(2, 1), c.time);
        // Exactly one of the two reservation buttons is lit in every case.
        EXPECT_EQ(BackColor::of(w.btnReserve_Set[0]) == kGreen, c.setLit);
        EXPECT_EQ(BackColor::of(w.btnReserve_Set[1]) == kGreen, !c.setLit);
    }
}

// The run test reads the current device's column, not the first column.
TEST_F(RunWindows, DateTimeReservationRefusedWhileTheCurrentDeviceRuns)
{
    setDevices({1, 2});
    // Both lines write row 1 of sprdRRP, the running flag, one in each device's column.
    store.sprdRRP.setText(1, 1, "1"); // device 1 runs
    store.sprdRRP.setText(2, 1, "0"); // device 2 stopped
    engine.CurrentDevice = 2;
    frmQZ415Online_DateTime w(ctx());
    w.sprdDT_Reserve->spread().setText(1, 1, "2024-03-05");
    w.sprdDT_Reserve->spread().setText(2, 1, "06:30");
    w.btnReserve_Set_Click(0);
    // Current device 2 is stopped, so its reservation posts even though device 1 is running.
    EXPECT_EQ(engine.lastWaiting().code, 104);

    clearSlot();
    engine.CurrentDevice = 1;
    // With current device 1 running, both the set and the off buttons are refused, with a message
    // and no post.
    for (int i : {0, 1}) {
        w.btnReserve_Set_Click(i);
        EXPECT_EQ(engine.lastWaiting().code, 0);
        EXPECT_EQ(w.lblMsg->text(), QStringLiteral("운전 중에는 설정 불가."));
    }
    w.sprdDT->spread().setText(1, 1, "2024-03-05");
    w.sprdDT->spread().setText(2, 1, "14:07:09");
    w.btnSet_Click(); // the clock is never refused
    EXPECT_EQ(engine.lastWaiting().code, 104);
}

TEST_F(RunWindows, DateTimeClockFollowsUntilTheGridIsEntered)
{
    setDevices({1});
    // A fixed time, returned through the window's clock hook, so the shown text is known in
    // advance.
    QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9));
    frmQZ415Online_DateTime w(ctx());
    w.clock = [&] { return now; };
    showActive(&w);
    // On opening, focus goes to the close button rather than into a grid.
    EXPECT_TRUE(w.btnClose->hasFocus());
    // The label updates from a timer, so the test waits for it instead of reading it at once.
    EXPECT_TRUE(testsupport::waitFor([&] { return w.lblDT->text() == QStringLiteral("2024-03-05 14:07:09"); }, 5000));
    EXPECT_EQ(w.sprdDT->spread().text(2, 1), QStringLiteral("14:07:09"));
    // Putting focus in the clock grid stops it following, so the user's edits there are not
    // overwritten.
    w.sprdDT->dataView()->setFocus();
    EXPECT_FALSE(w.following(1));
    now = now.addSecs(5);
    // More than a second passes with the clock 5 seconds on, and the cell still keeps 14:07:09.
    QTest::qWait(1200);
    EXPECT_EQ(w.sprdDT->spread().text(2, 1), QStringLiteral("14:07:09"));
    // Copies the clock into the reservation grid, which shows only hours and minutes.
    QTest::mouseClick(w.btnSameDT2, Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitFor([&] { return w.sprdDT_Reserve->spread().text(2, 1) == QStringLiteral("14:07"); },
                                     5000));
}

// --- Screen reader ---

TEST_F(RunWindows, ScreenReaderStatesAndClosing)
{
    setDevices({1});
    frmQZ415Online_Screen w(ctx());
    showActive(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("현재화면 "));
    EXPECT_TRUE(w.btnRead->isEnabled());
    EXPECT_FALSE(w.btnSave->isEnabled());
    EXPECT_FALSE(w.btnStop->isEnabled());
    // While open, the window is the engine's step view, which receives showStepProgress calls.
    EXPECT_EQ(engine.stepView(), &w);

    QTest::mouseClick(w.btnRead, Qt::LeftButton);
    // A read posts request 11 and disables closing until the read ends.
    EXPECT_EQ(engine.lastWaiting().code, 11);
    EXPECT_TRUE(w.reading());
    EXPECT_FALSE(w.btnClose->isEnabled());
    EXPECT_EQ(w.lblMsg->text(), QStringLiteral("데이터 수신 중 ..."));
    w.showStepProgress(40);
    EXPECT_EQ(w.ProgressBar1->value(), 40);
    // Escape closes the window and takes its read with it, as 중지 does.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(engine.waitingRequests().isEmpty());
    EXPECT_EQ(w.lblMsg->text(), QStringLiteral("데이터 수신 중지."));

    showActive(&w);
    QTest::mouseClick(w.btnRead, Qt::LeftButton);
    ASSERT_TRUE(w.reading());
    w.showStepProgress(40);
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    // Stop removes the read from the waiting requests and leaves saving disabled, because no
    // picture was received.
    EXPECT_TRUE(engine.waitingRequests().isEmpty()); // the read is dropped
    EXPECT_EQ(w.lblMsg->text(), QStringLiteral("데이터 수신 중지."));
    EXPECT_FALSE(w.btnSave->isEnabled());
    // Once stopped, progress from a reply that arrives late is ignored and the bar keeps 40.
    w.showStepProgress(90); // a late reply's progress is not shown
    EXPECT_EQ(w.ProgressBar1->value(), 40);
    // close() returns true, so with no read running the close is accepted.
    EXPECT_TRUE(w.close());
}

// Save: cancel does nothing; an existing file is replaced only after asking;
// a copy that fails is told with its path, logged in Err.LOG, and DispScr.BMP stays as it was.
TEST_F(RunWindows, ScreenReaderSavesACopy)
{
    setDevices({1});
    const QByteArray bmp = "BM-picture-bytes";
    // The source picture that the save copies.
    ASSERT_TRUE(writeFile(common.screenBmpPath(), bmp));
    frmQZ415Online_Screen w(ctx());
    // Scripted answers for file and message dialogs. With no path queued, the file dialog is
    // cancelled; every dialog asked is recorded.
    MessageBoxes::TestAnswers answers;
    w.btnSave_Click(); // cancelled
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_TRUE(answers.asked[0].filter.contains(QStringLiteral("그림파일(*.BMP)")));

    const QString target = QDir(dir.path()).filePath("copy.bmp");
    // One queued path answers the next file dialog, so each save below queues its own path.
    answers.paths = {target};
    w.btnSave_Click();
    EXPECT_EQ(readFile(target), bmp);

    writeFile(target, "older");
    answers.asked.clear();
    // The copy target already exists, so the save asks a question first. A No answer leaves the
    // older file as it was.
    answers.answerYes = false;
    answers.paths = {target};
    w.btnSave_Click();
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(answers.asked[1].kind, MessageBoxes::Kind::Question);
    EXPECT_EQ(readFile(target), QByteArray("older"));
    answers.answerYes = true;
    answers.paths = {target};
    w.btnSave_Click();
    EXPECT_EQ(readFile(target), bmp);

    answers.asked.clear();
    const QString bad = QDir(dir.path()).filePath("no/such/folder/x.bmp");
    answers.paths = {bad};
    w.btnSave_Click();
    // A folder that does not exist: after the file dialog comes one warning naming the path, and
    // the source picture is unchanged.
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(answers.asked[1].kind, MessageBoxes::Kind::Warning);
    EXPECT_TRUE(answers.asked[1].text.contains(bad));
    EXPECT_EQ(readFile(common.screenBmpPath()), bmp);

    // A disk that fills while the copy is written: the earlier copy stays, the reason is told.
    writeFile(target, "older");
    answers.asked.clear();
    answers.paths = {target};
    {
        // For the lifetime of this scope, writes to copy.bmp fail with ENOSPC, so the copy fails
        // partway through writing.
        faultfs::Scope full({"write", "copy.bmp", "ENOSPC", 4});
        w.btnSave_Click();
    }
    // Three dialogs: the file dialog, the question about replacing the existing file, and the
    // failure message.
    ASSERT_EQ(answers.asked.size(), 3u);
    EXPECT_EQ(answers.asked[2].text, WholeFile::failureText(QStringLiteral("그림파일을 저장하지 못했습니다."), target,
                                                            QStringLiteral("No space left on device")));
    // The earlier copy survives the failed write, and no hidden dot-file is left in the folder.
    EXPECT_EQ(readFile(target), QByteArray("older"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")),
              QStringList());
    // Each failed copy is also a line of Err.LOG, with the file and the reason.
    const QString log = Cp949::decode(readFile(ErrLog::filePath(dir.path())));
    EXPECT_EQ(log.count(QStringLiteral("btnSave_Click")), 2) << log.toStdString();
    EXPECT_TRUE(log.contains(target + QStringLiteral(": No space left on device"))) << log.toStdString();
}

// The fixed-run time reads as one line: hours box, "시간", minutes box, "분";
// the four save actions stand left to right under "저장 동작" and its note.
TEST_F(RunWindows, FixedRunTimeOnOneLineAndSaveActionsUnderTheirLabel)
{
    // Finds the first visible label with exactly this text and returns its rectangle in the
    // window's coordinates. A missing label records a failure and gives an empty rectangle.
    const auto label = [](QWidget& w, const QString& text) {
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->text() == text && l->isVisible())
                return QRect(l->mapTo(&w, QPoint()), l->size());
        ADD_FAILURE() << text.toStdString();
        return QRect();
    };
    // A child's rectangle in the window's coordinates, so rectangles from different parents can be
    // compared.
    const auto at = [](QWidget& w, QWidget* c) { return QRect(c->mapTo(&w, QPoint()), c->size()); };

    frmQZ415Func_Run run(ctx());
    run.show();
    const QRect hours = at(run, run.box(2)), hoursUnit = label(run, "시간"), minutes = at(run, run.box(3));
    QRect minutesUnit;
    // "분" can appear more than once, so only the label whose rectangle crosses the minutes box's
    // band is taken.
    for (QLabel* l : run.findChildren<QLabel*>())
        if (l->text() == "분" && at(run, l).intersects(QRect(0, minutes.top(), run.width(), minutes.height())))
            minutesUnit = at(run, l);
    ASSERT_TRUE(minutesUnit.isValid());
    // The units and the minutes box share the hours box's line, with their centres at most 2
    // pixels apart, and are placed left to right.
    for (const QRect& r : {hoursUnit, minutes, minutesUnit})
        EXPECT_NEAR(r.center().y(), hours.center().y(), 2);
    EXPECT_LT(hours.right(), hoursUnit.left());
    EXPECT_LT(hoursUnit.right(), minutes.left());
    EXPECT_LT(minutes.right(), minutesUnit.left());

    frmQZ415Func_GrpSave save(ctx());
    save.show();
    const QRect title = label(save, "저장 동작"), note = label(save, "(날짜/시간/온습도SV,PV,MV)");
    EXPECT_LT(title.bottom(), note.top());
    // The four save actions sit below the note, each to the right of the one before, and all above
    // the period box.
    const QVector<QPushButton*> actions = save.buttons(77);
    ASSERT_EQ(actions.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(at(save, actions[i]).top(), note.bottom()) << i;
        if (i > 0) {
            EXPECT_LT(at(save, actions[i - 1]).right(), at(save, actions[i]).left()) << i;
        }
    }
    EXPECT_LT(at(save, actions[3]).bottom(), at(save, save.box(76)).top());
}

// Every control of each run window that a user can reach has a name a
// screen reader says.
TEST_F(RunWindows, EveryReachableControlHasAName)
{
    // Shows the window and returns the unnamed reachable controls as text; an empty string means
    // every control has a name.
    const auto unnamed = [](QWidget& w) {
        w.show();
        return testsupport::unnamedControls(&w);
    };
    frmQZ415_RunSimple simple(ctx());
    EXPECT_EQ(unnamed(simple), "");
    frmQZ415_RunMulti multi(ctx());
    EXPECT_EQ(unnamed(multi), "");
    frmQZ415Func_Run run(ctx());
    EXPECT_EQ(unnamed(run), "");
    frmQZ415Func_GrpSave save(ctx());
    EXPECT_EQ(unnamed(save), "");
    frmQZ415Online_DateTime clock(ctx());
    EXPECT_EQ(unnamed(clock), "");
    frmQZ415Online_Screen screen(ctx());
    EXPECT_EQ(unnamed(screen), "");
    frmQZ415_DataInput entry(QStringLiteral("온도 SV"), QStringLiteral("2"), QStringLiteral("25.00"));
    EXPECT_EQ(unnamed(entry), "");
    frmQZ415_Set_DSave dataSave(dir.path(), logger);
    EXPECT_EQ(unnamed(dataSave), "");
    frmQZ415_History history(dir.path());
    EXPECT_EQ(unnamed(history), "");
}

// Keyboard sweep of every run window: no push button is a default button
// (Enter would press it), Enter in each entry box stays in the box, a key
// typed on a cell that takes no entry and Space or a letter on a number cell
// change nothing and post nothing, a box holds the digits typed after a
// Backspace, and Tab reaches every control.
TEST_F(RunWindows, EnterInABoxAndKeysOnCellsThatTakeNoEntrySetOffNothing)
{
    setDevices({1});
    // typedDigits: the sweep of the number boxes' typing (Backspace then digits).
    const auto sweep = [this](QWidget& w, bool typedDigits = true) {
        showActive(&w);
        std::string out = testsupport::wheelAtOnceOverEveryList(&w);
        out += testsupport::defaultButtons(&w);
        // Enter in the boxes may post legitimately, so the slot is cleared before the keys that
        // must post nothing.
        out += testsupport::enterInEveryBox(&w);
        clearSlot();
        out += testsupport::keyOnEveryReadOnlyCell(&w);
        out += testsupport::junkOnEveryNumberCell(&w);
        out += testsupport::wheelOnEveryList(&w);
        // Anything still waiting after the read-only-cell, junk-key and wheel checks is reported
        // by its request code.
        if (!engine.waitingRequests().isEmpty())
            out += " posted " + std::to_string(engine.lastWaiting().code);
        if (typedDigits)
            out += testsupport::backspaceInEveryBox(&w);
        // Cleared before each of the remaining checks, so a post made by one check does not show
        // up in the next.
        clearSlot();
        out += testsupport::pointInEveryWholeNumberEntry(&w);
        clearSlot();
        out += testsupport::tabReachesEveryControl(&w);
        // Closed at the end, so the next window in the sweep can become the active one.
        w.close();
        return out;
    };
    frmQZ415_RunSimple simple(ctx());
    EXPECT_EQ(sweep(simple), "");
    frmQZ415_RunMulti multi(ctx());
    EXPECT_EQ(sweep(multi), "");
    frmQZ415Func_Run run(ctx());
    EXPECT_EQ(sweep(run), "");
    frmQZ415Func_GrpSave save(ctx());
    EXPECT_EQ(sweep(save), "");
    frmQZ415Online_DateTime clock(ctx());
    EXPECT_EQ(sweep(clock), "");
    frmQZ415Online_Screen screen(ctx());
    EXPECT_EQ(sweep(screen), "");
    frmQZ415_DataInput entry(QStringLiteral("온도 SV"), QStringLiteral("2"), QStringLiteral("25.00"));
    EXPECT_EQ(sweep(entry), "");
    frmQZ415_Set_DSave dataSave(dir.path(), logger);
    EXPECT_EQ(sweep(dataSave), "");
    frmQZ415_History history(dir.path());
    EXPECT_EQ(sweep(history), "");
    frmSelectFolder folders(dir.path());
    EXPECT_EQ(sweep(folders), "");
}

// Each run window opens within a small screen and shows its texts whole.
TEST_F(RunWindows, EachWindowFitsTheScreenAndShowsItsTextsWhole)
{
    const auto check = [](QWidget& w) {
        w.show();
        // Both helpers report problems as text, so an empty string means the window fits within
        // 1280 × 720 and no text is cut off.
        EXPECT_EQ(testsupport::largerThan(&w, 1280, 720), "");
        EXPECT_EQ(testsupport::cutTexts(&w), "");
    };
    frmQZ415_RunSimple simple(ctx());
    check(simple);
    frmQZ415_RunMulti multi(ctx());
    check(multi);
    frmQZ415Func_Run run(ctx());
    check(run);
    frmQZ415Func_GrpSave save(ctx());
    check(save);
    frmQZ415Online_DateTime clock(ctx());
    check(clock);
    frmQZ415Online_Screen screen(ctx());
    check(screen);
    frmQZ415_DataInput entry(QStringLiteral("온도 SV"), QStringLiteral("2"), QStringLiteral("25.00"));
    check(entry);
    frmQZ415_Set_DSave dataSave(dir.path(), logger);
    check(dataSave);
    frmQZ415_History history(dir.path());
    check(history);
    frmSelectFolder chooser(dir.path());
    check(chooser);
}

} // namespace
