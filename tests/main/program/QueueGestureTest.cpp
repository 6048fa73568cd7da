// The pattern editor with the program's own timings against the simulator
// paced at 9600 baud: a name committed with Enter, then a click on another
// pattern's start-mode button, both reach the controller in that order; the
// same for a new segment row typed, then a click on a segment's wait switch.

#include "EntryButtonSweep.h"
#include "FirstEntryFate.h"
#include "FullQueue.h"
#include "MessageBoxes.h"
#include "MyText.h"
#include "ProgramFixture.h"
#include "ProgramModel.h"
#include "frmQZ415Prg_PTN.h"
#include "frmQZ415Prg_SEG.h"
#include "frmQZ415Prg_Managemen.h"
#include "frmQZ415_P_Recv.h"
#include "frmQZ415_P_Send.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

using testsupport::waitFor;
namespace PM = ProgramModel;

class QueueGesture : public ProgramFixture {
public:
    // The pattern editor with pattern 1 chosen; the segment editor with pattern 1 chosen.
    std::unique_ptr<QDialog> openPatternEditor()
    {
        auto w = openWindow<frmQZ415Prg_PTN>();
        click(w->sprdPattern, 2, 1);
        return w;
    }
    std::unique_ptr<QDialog> openSegmentEditor()
    {
        auto w = openWindow<frmQZ415Prg_SEG>();
        click(w->sprdPattern, 1, 1);
        EXPECT_TRUE(waitFor([&] { return w->sprdSegment->isEnabled(); }, kWait));
        return w;
    }

protected:
    // `fill` prepares the controller before the store takes its patterns.
    void startPaced(const std::function<void(SimDevice&)>& fill = {},
                    const LinkEngine::Timings& t = programTimings())
    {
        startPacedLink({1}, t);
        if (fill)
            fill(dev());
        ctx = std::make_unique<ProgramContext>(store, *engine, *common);
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
        // Everything counts as fetched: the controller's factory state is all zeros, like the empty store.
        engine->NameReceived.fill(true);
        engine->PatternReceived.fill(true);
        store.setPatternsWhole(true);
        for (int p = 1; p <= ParameterStore::Patterns; ++p)
            for (int k = 1; k <= ParameterStore::PatternItems; ++k)
                store.sprdPD.setText(k, p, QString::number(dev().patternItem(p, k)));
        for (int p = 1; p <= ParameterStore::Patterns; ++p)
            for (int seg = 1; seg <= dev().patternItem(p, PM::ItemSegCount); ++seg)
                for (int k = 1; k <= PM::SegmentItems; ++k)
                    store.sprdSD.setText(PM::sdColumn(seg, k), p, QString::number(dev().segmentItem(p, seg, k)));
    }
};

TEST_F(QueueGesture, ANameThenAClickInAnotherPatternBothReachTheController)
{
    startPaced();
    auto w = openWindow<frmQZ415Prg_PTN>();
    typeIn(w->sprdPattern, 1, 5, QStringLiteral("NEW NAME"));
    click(w->sprdPattern, 11, 6); // start mode of pattern 6
    ASSERT_TRUE(waitFor([&] { return dev().patternItem(6, 7) == 1; }, kWait));
    ASSERT_TRUE(waitFor([&] { return dev().text(16).startsWith("NEW NAME"); }, kWait));
    ASSERT_TRUE(idle());
    const QList<QByteArray> frames = requestFrames();
    QList<QByteArray> heads;
    for (const QByteArray& f : frames)
        heads.append(f.mid(4, f.mid(4, 3) == "WPD" || f.mid(4, 3) == "RPD" ? 13 : 8));
    EXPECT_EQ(heads, (QList<QByteArray>{"WTD,0016", "RTD,0016", "WPD,0006,0007", "RPD,0006,0007"}));
}

// Pattern 3 of three segments with a wait range: 25.5 typed into new row 5
// and Enter (the cell stays current), then 대기 of segment 1 clicked at once.
// The append (the count, then segments 4 and 5) goes out before the switch
// write, and the controller holds five segments with segment 1 waiting.
TEST_F(QueueGesture, ANewSegmentRowThenAWaitClickBothReachTheController)
{
    startPaced([](SimDevice& d) {
        d.setPatternItem(3, PM::ItemSegCount, 3);
        d.setPatternItem(3, PM::ItemWaitTemp, 10);
        for (int seg = 1; seg <= 3; ++seg)
            d.setSegmentItem(3, seg, PM::SegTemp, 12000);
    });

    auto w = openWindow<frmQZ415Prg_SEG>();
    click(w->sprdPattern, 1, 3);
    ASSERT_TRUE(waitFor([&] { return w->sprdSegment->isEnabled() && w->lblSegCount->text() == "3"; }, kWait));
    ASSERT_TRUE(idle());
    sim->clearReceivedFrames();

    typeIn(w->sprdSegment, 1, 5, QStringLiteral("25.5"));
    click(w->sprdSegment, 5, 1); // 대기 of segment 1
    ASSERT_TRUE(waitFor([&] { return dev().segmentItem(3, 1, PM::SegSwitches) == 256; }, kWait));
    ASSERT_TRUE(waitFor([&] { return dev().patternItem(3, PM::ItemSegCount) == 5; }, kWait));
    ASSERT_TRUE(idle());
    QList<QByteArray> heads;
    for (const QByteArray& f : requestFrames())
        if (f.mid(4, 1) == "W")
            heads.append(f.mid(4, f.mid(4, 3) == "WPD" ? 13 : 18));
    EXPECT_EQ(heads, (QList<QByteArray>{"WPD,0003,0001", "WSD,0003,0004,0000", "WSD,0003,0005,0000",
                                        "WSD,0003,0001,0003"}));
    EXPECT_EQ(dev().segmentItem(3, 4, PM::SegTemp), 12550);
    EXPECT_EQ(dev().segmentItem(3, 5, PM::SegTemp), 12550);
}

// The entry-then-button sweep over the pattern management window: a target
// pattern typed (its entry left open), then 패턴 복사 pressed with the mouse
// and with Alt+P; the copy goes to the pattern typed. The segment editor's
// only push button is 닫기 (closing commits): its entry followed by a click on
// a button cell is the gesture above.
TEST_F(QueueGesture, ManagementCopiesToTheTargetTypedBeforeTheButton)
{
    startPaced([](SimDevice& d) {
        d.setPatternItem(3, PM::ItemSegCount, 2);
        for (int seg = 1; seg <= 2; ++seg)
            d.setSegmentItem(3, seg, PM::SegTemp, 12000);
    });
    auto w = openWindow<frmQZ415Prg_Managemen>();
    MessageBoxes::TestAnswers answers;
    testsupport::typeIntoBox(w->txtSource_Pattern, QStringLiteral("3"));
    QTest::keyClick(w->txtSource_Pattern->lineEdit(), Qt::Key_Return);
    const int targets[] = {7, 8};
    const testsupport::SweepLink link{[&] { return sim->receivedFrames(); }, [&] { return idle(20000); }, 20000};
    testsupport::sweepEntryThenButton(
        {{"pattern management",
          [&](int pass) { testsupport::typeIntoBox(w->txtTarget_Pattern, QString::number(targets[pass])); },
          [&](int pass) { return QByteArray("\x02" "001WPD,") + Frame::digits(targets[pass], 4); },
          [&](int) { return w->btnCopy[0]; }, QByteArray(),
          [&](int pass) { return dev().patternItem(targets[pass], PM::ItemSegCount) == 2; }}},
        link);
    EXPECT_EQ(answers.asked.size(), 2u);
}

// The pattern editor in the sweep: a name typed into the grid, its editor
// left open, then 세그먼트 설정 (no access key) pressed at once. The name goes
// out while the segment editor it opens is shown; the sweep closes that.
TEST_F(QueueGesture, PatternEditorSendsATypedNameBeforeOpeningTheSegmentEditor)
{
    startPaced();
    auto w = openWindow<frmQZ415Prg_PTN>();
    click(w->sprdPattern, 11, 5); // pattern 5 chosen
    ASSERT_TRUE(idle());
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* seg = qobject_cast<frmQZ415Prg_SEG*>(QApplication::activeModalWidget()))
            if (seg->isVisible())
                seg->reject();
    });
    closer.start(200);
    const testsupport::SweepLink link{[&] { return sim->receivedFrames(); }, [&] { return idle(20000); }, 20000};
    testsupport::sweepEntryThenButton(
        {{"pattern editor", [&](int) { testsupport::typeIntoCell(w->sprdPattern, 1, 5, QStringLiteral("SWEPT")); },
          [&](int) { return QByteArray("\x02" "001WTD,0016"); }, [&](int) { return w->btnGo_Segment; }, QByteArray(),
          [&](int) { return dev().text(16).startsWith("SWEPT"); }}},
        link);
}

// 24 entries of another window wait (as a settings editor closed at once
// leaves them) while a transfer window is opened and closed, or its receive
// is started and stopped: the transfer's stop abandons only the transfer, and
// every entry reaches the controller.
TEST_F(QueueGesture, ATransferWindowClosedOrStoppedLeavesOtherEntriesToGoOut)
{
    startPaced();
    struct Case {
        const char* what;
        std::function<void()> gesture;
    };
    const Case cases[] = {
        {"파라메터 수신 opened and closed",
         [&] {
             frmQZ415_P_Recv w(*ctx);
             w.show();
             QTest::mouseClick(w.btnClose, Qt::LeftButton);
         }},
        {"파라메터 송신 opened and closed",
         [&] {
             frmQZ415_P_Send w(*ctx);
             w.show();
             QTest::mouseClick(w.btnClose, Qt::LeftButton);
         }},
        {"수신, then 수신 중지",
         [&] {
             frmQZ415_P_Recv w(*ctx);
             w.show();
             QTest::mouseClick(w.btnRecvALL, Qt::LeftButton);
             QTest::mouseClick(w.btnRecvStop, Qt::LeftButton);
             QTest::mouseClick(w.btnClose, Qt::LeftButton);
         }},
    };
    int base = 100;
    for (const Case& c : cases) {
        ASSERT_TRUE(idle()) << c.what;
        for (int i = 0; i < 24; ++i)
            ASSERT_TRUE(engine->post(LinkRequest::userWrite(30 + i, base + i))) << c.what;
        c.gesture();
        ASSERT_TRUE(idle()) << c.what;
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(dev().userParam(30 + i), base + i) << c.what << " " << i;
        base += 100;
    }
}


// A slow controller with 64 requests waiting; the names of patterns 5 to 10
// typed at a person's pace. A name the queue takes reaches the controller; a
// refused one is told in the pattern editor, and neither its cell nor the
// store (which the pattern cache is saved from) keeps it.
TEST_F(QueueGesture, ANameRefusedAtAFullQueueIsToldInTheEditorAndNotKept)
{
    startPaced([](SimDevice& d) {
        for (int p = 5; p <= 10; ++p)
            d.setText(p + 11, "OLD" + QByteArray::number(p));
    });
    for (int p = 5; p <= 10; ++p)
        store.sprdTD.setText(1, p + 11, QStringLiteral("OLD%1").arg(p));
    auto w = openWindow<frmQZ415Prg_PTN>();
    FullQueue full(*engine, 103);
    for (int p = 5; p <= 10; ++p) {
        typeIn(w->sprdPattern, 1, p, QStringLiteral("NEW%1").arg(p));
        moveTo(w->sprdPattern, 1, p + 1);
        QTest::qWait(350);
    }
    full.stop();
    ASSERT_TRUE(idle(4 * kWait));
    ASSERT_TRUE(pollsWentOn());
    QCoreApplication::processEvents();
    EXPECT_FALSE(full.refused.isEmpty());
    const QString said = full.said(w->windowTitle());
    for (int p = 5; p <= 10; ++p) {
        const QString name = QString::fromLatin1(dev().text(p + 11)).section(QChar(0), 0, 0);
        if (full.refused.contains(p + 11)) {
            EXPECT_TRUE(said.contains(QStringLiteral("패턴 %1 이름").arg(p))) << p << said.toStdString();
            EXPECT_TRUE(name.startsWith(QStringLiteral("OLD"))) << p;
        } else {
            EXPECT_EQ(name, QStringLiteral("NEW%1").arg(p)) << p;
        }
        EXPECT_EQ(w->sprdPattern->spread().text(1, p), QString::fromLatin1(dev().text(p + 11)).section(QChar(0), 0, 0)) << p;
        EXPECT_EQ(store.sprdTD.text(1, p + 11), w->sprdPattern->spread().text(1, p)) << p;
    }
}

// Two entries on one cell: the first written, refused at a full queue, or
// given up by a controller that takes no writes while it waits; the second,
// typed at once after it (after the queue drained, when the first was
// refused), committed by Return or by leaving the cell. The second is
// written: the controller holds it, the cell shows it, the pattern cache
// holds it, and the editor opened again shows it.
struct SecondEntryCell {
    const char* what;
    std::function<std::unique_ptr<QDialog>(QueueGesture&)> open;
    std::function<SpreadWidget*(QDialog*)> grid;
    int col, row;
    QString first, second; // typed
    QString shown;         // the second as the cell shows it
    std::function<QString(SimDevice&)> held;
    std::function<QString(const QString& folder)> cached;
};

class SecondEntry : public QueueGesture {
protected:
    using Fate = FirstEntryFate::Fate;
    void run(const SecondEntryCell& cell)
    {
        for (Fate first : FirstEntryFate::All) {
            for (const bool byReturn : {true, false}) {
                const std::string what
                    = std::string(cell.what) + ", " + FirstEntryFate::name(first) + (byReturn ? ", Return" : ", left");
                runOne(cell, first, byReturn, what);
                TearDown();
                for (const char* suffix : {"PD", "SD", "TD"})
                    QFile::remove(dir.filePath(QStringLiteral("LastPData_1.%1").arg(QLatin1String(suffix))));
            }
        }
    }

private:
    void runOne(const SecondEntryCell& cell, Fate first, bool byReturn, const std::string& what)
    {
        startPaced(
            [](SimDevice& d) {
                d.setPatternItem(1, PM::ItemSegCount, 3);
                d.setPatternItem(1, PM::repeatItem(1, 3), 2);
                for (int seg = 1; seg <= 3; ++seg)
                    d.setSegmentItem(1, seg, PM::SegTemp, 13000);
                d.setText(PM::nameRow(1), "OLD1");
            },
            programTimings(600));
        store.sprdTD.setText(1, PM::nameRow(1), QStringLiteral("OLD1"));
        std::unique_ptr<QDialog> w = cell.open(*this);
        SpreadWidget* grid = cell.grid(w.get());
        ASSERT_TRUE(idle()) << what;
        auto fate = std::make_unique<FirstEntryFate>(*engine, *sim, first, [](const LinkRequest& r) {
            return r.code == 201 || r.code == 202 || r.code == 103;
        });
        typeIn(grid, cell.col, cell.row, cell.first);
        fate->aboutToCommit();
        moveTo(grid, cell.col, cell.row + 1);
        ASSERT_TRUE(fate->firstEnded([&] { return idle(4 * kWait); }, kWait)) << what;
        typeIn(grid, cell.col, cell.row, cell.second);
        if (byReturn)
            QTest::keyClick(grid->dataView(), Qt::Key_Return);
        else
            click(grid, cell.col, cell.row + 1);
        ASSERT_TRUE(fate->bothEnded(4 * kWait)) << what;
        ASSERT_TRUE(idle(4 * kWait)) << what;
        QTest::qWait(200);
        QCoreApplication::processEvents();
        {
            SCOPED_TRACE(what);
            fate->expectOutcomes();
        }
        EXPECT_EQ(cell.held(dev()), cell.second) << what;
        EXPECT_EQ(grid->spread().text(cell.col, cell.row), cell.shown) << what;
        EXPECT_TRUE(waitFor([&] { return cell.cached(dir.path()) == cell.held(dev()); }, kWait))
            << what << ": " << cell.cached(dir.path()).toStdString();
        w->reject();
        w.reset();
        QTest::qWait(200);
        w = cell.open(*this);
        QCoreApplication::processEvents();
        EXPECT_EQ(cell.grid(w.get())->spread().text(cell.col, cell.row), cell.shown) << what;
        w.reset();
        fate.reset();
    }
};

QString cachedCell(const QString& folder, const char* suffix, int cols, int rows, int col, int row)
{
    Spread grid(cols, rows);
    grid.loadGridFile(QDir(folder).filePath(QStringLiteral("LastPData_1.%1").arg(QLatin1String(suffix))));
    return grid.text(col, row);
}

TEST_F(SecondEntry, InAPatternEditorCell)
{
    const SecondEntryCell repeat{
        "repeat count",
        [](QueueGesture& t) { return t.openPatternEditor(); },
        [](QDialog* d) { return static_cast<frmQZ415Prg_PTN*>(d)->sprdRepeat; },
        3, 1, QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("5"),
        [](SimDevice& d) { return QString::number(d.patternItem(1, PM::repeatItem(1, 3))); },
        [](const QString& folder) {
            return cachedCell(folder, "PD", PM::PatternItems, PM::Patterns, PM::repeatItem(1, 3), 1);
        }};
    run(repeat);
}

TEST_F(SecondEntry, InAPatternAlarmSetValue)
{
    // Alarm 1 of pattern 1 is on the temperature channel: two decimals.
    const auto degrees = [](int word) { return QString::number((word - 30000) / 100.0, 'f', 2); };
    const SecondEntryCell setValue{
        "alarm set value",
        [](QueueGesture& t) { return t.openPatternEditor(); },
        [](QDialog* d) { return static_cast<frmQZ415Prg_PTN*>(d)->sprdAlarm; },
        4, 1, QStringLiteral("11.11"), QStringLiteral("12.34"), QStringLiteral("12.34"),
        [degrees](SimDevice& d) { return degrees(d.patternItem(1, PM::alarmSvItem(1))); },
        [degrees](const QString& folder) {
            const QString raw = cachedCell(folder, "PD", PM::PatternItems, PM::Patterns, PM::alarmSvItem(1), 1);
            return raw.isEmpty() ? raw : degrees(raw.toInt());
        }};
    run(setValue);
}

TEST_F(SecondEntry, InAPatternName)
{
    const SecondEntryCell name{
        "pattern name",
        [](QueueGesture& t) { return t.openPatternEditor(); },
        [](QDialog* d) { return static_cast<frmQZ415Prg_PTN*>(d)->sprdPattern; },
        1, 1, QStringLiteral("GU3"), QStringLiteral("GU4"), QStringLiteral("GU4"),
        [](SimDevice& d) { return QString::fromLatin1(d.text(PM::nameRow(1))).section(QChar(0), 0, 0); },
        [](const QString& folder) { return cachedCell(folder, "TD", 1, ParameterStore::Texts, 1, PM::nameRow(1)); }};
    run(name);
}

TEST_F(SecondEntry, InASegmentCell)
{
    const SecondEntryCell temperature{
        "segment temperature",
        [](QueueGesture& t) { return t.openSegmentEditor(); },
        [](QDialog* d) { return static_cast<frmQZ415Prg_SEG*>(d)->sprdSegment; },
        1, 1, QStringLiteral("33.3"), QStringLiteral("34.4"), QStringLiteral("34.40"),
        [](SimDevice& d) { return QString::number(d.segmentItem(1, 1, PM::SegTemp) / 100.0 - 100.0, 'f', 1); },
        [](const QString& folder) {
            const QString raw = cachedCell(folder, "SD", PM::SegmentItems * PM::Segments, PM::Patterns,
                                           PM::sdColumn(1, PM::SegTemp), 1);
            return raw.isEmpty() ? raw : QString::number(raw.toInt() / 100.0 - 100.0, 'f', 1);
        }};
    run(temperature);
}

// The pattern editor covered by the segment editor when an entry of its own
// ends unwritten: it shows the controller's value again at once, not only
// when it is on top again.
TEST_F(QueueGesture, ThePatternEditorUnderTheSegmentEditorShowsTheEndOfItsEntry)
{
    startPaced(
        [](SimDevice& d) {
            d.setPatternItem(1, PM::ItemSegCount, 3);
            d.setPatternItem(1, PM::repeatItem(1, 3), 2);
        },
        programTimings(600));
    auto w = openPatternEditor();
    auto* ptn = static_cast<frmQZ415Prg_PTN*>(w.get());
    ASSERT_TRUE(idle());
    QList<RequestOutcome> outcomes;
    QObject::connect(engine.get(), &LinkEngine::requestOutcome, [&](const LinkRequest& r, RequestOutcome o, const QString&) {
        if (r.code == 201)
            outcomes.append(o);
    });
    MessageBoxes::setHandler([](const MessageBoxes::Request&) { return MessageBoxes::Reply{}; });
    sim->setIgnoreWrites(true);
    typeIn(ptn->sprdRepeat, 3, 1, QStringLiteral("4"));
    moveTo(ptn->sprdRepeat, 3, 2);
    EXPECT_EQ(ptn->sprdRepeat->spread().text(3, 1), QStringLiteral("4"));
    QString shownUnder;
    bool segmentEditorWasOpen = false;
    QTimer::singleShot(0, [&] {
        auto* seg = qobject_cast<frmQZ415Prg_SEG*>(QApplication::activeModalWidget());
        segmentEditorWasOpen = seg != nullptr;
        if (!seg)
            return;
        EXPECT_TRUE(waitFor([&] { return !outcomes.isEmpty(); }, 4 * kWait));
        QTest::qWait(300);
        QCoreApplication::processEvents();
        shownUnder = ptn->sprdRepeat->spread().text(3, 1);
        seg->reject();
    });
    QTest::mouseClick(ptn->btnGo_Segment, Qt::LeftButton);
    sim->setIgnoreWrites(false);
    MessageBoxes::setHandler({});
    ASSERT_TRUE(segmentEditorWasOpen);
    EXPECT_EQ(outcomes, QList<RequestOutcome>{RequestOutcome::GivenUp});
    EXPECT_EQ(shownUnder, QStringLiteral("2"));
}

// An entry the controller does not take, in the pattern and segment
// editors: refused at a full queue, or given up by a controller that answers
// no writes. The user is told; the cell shows the controller's value again,
// also after the editor is closed and opened again, and the pattern cache
// holds the controller's value.
TEST_F(QueueGesture, AnEntryTheControllerDidNotTakeGoesBackToItsValue)
{
    struct Window {
        const char* what;
        int code;        // request the entry posts
        QString shown;   // the controller's value as the cell shows it
        std::function<std::unique_ptr<QDialog>()> open;
        std::function<SpreadWidget*(QDialog*)> grid;
        int col, row;
        QString typed;
        std::function<QString(const Spread& pd, const Spread& sd)> cached;
    };
    const Window windows[] = {
        {"pattern editor, repeat count", 201, QStringLiteral("2"),
         [this]() -> std::unique_ptr<QDialog> {
             auto w = openWindow<frmQZ415Prg_PTN>();
             click(w->sprdPattern, 2, 1);
             return w;
         },
         [](QDialog* d) { return static_cast<frmQZ415Prg_PTN*>(d)->sprdRepeat; }, 3, 1, QStringLiteral("4"),
         [](const Spread& pd, const Spread&) { return pd.text(PM::repeatItem(1, 3), 1); }},
        {"segment editor, a temperature", 202, QStringLiteral("30.00"),
         [this]() -> std::unique_ptr<QDialog> {
             auto w = openWindow<frmQZ415Prg_SEG>();
             click(w->sprdPattern, 1, 1);
             EXPECT_TRUE(waitFor([&] { return w->sprdSegment->isEnabled(); }, kWait));
             return w;
         },
         [](QDialog* d) { return static_cast<frmQZ415Prg_SEG*>(d)->sprdSegment; }, 1, 1, QStringLiteral("33.3"),
         [](const Spread&, const Spread& sd) { return sd.text(PM::sdColumn(1, PM::SegTemp), 1); }},
    };
    enum class Fault { FullQueue, NoWrites };
    for (const Window& win : windows) {
        for (Fault fault : {Fault::FullQueue, Fault::NoWrites}) {
            const std::string what = std::string(win.what) + (fault == Fault::FullQueue ? ", full queue" : ", no writes");
            startPaced(
                [](SimDevice& d) {
                    d.setPatternItem(1, PM::ItemSegCount, 3);
                    d.setPatternItem(1, PM::repeatItem(1, 3), 2);
                    for (int seg = 1; seg <= 3; ++seg)
                        d.setSegmentItem(1, seg, PM::SegTemp, 13000);
                },
                programTimings(700));
            auto w = win.open();
            SpreadWidget* grid = win.grid(w.get());
            ASSERT_TRUE(idle()) << what;
            QCoreApplication::processEvents();
            ASSERT_EQ(grid->spread().text(win.col, win.row), win.shown) << what;
            QList<RequestOutcome> outcomes;
            QObject::connect(engine.get(), &LinkEngine::requestOutcome,
                             [&](const LinkRequest& r, RequestOutcome o, const QString&) {
                                 if (r.code == win.code)
                                     outcomes.append(o);
                             });
            std::vector<MessageBoxes::Request> told;
            std::unique_ptr<FullQueue> full;
            if (fault == Fault::FullQueue) {
                full = std::make_unique<FullQueue>(*engine, win.code);
            } else {
                sim->setIgnoreWrites(true);
                MessageBoxes::setHandler([&](const MessageBoxes::Request& r) {
                    told.push_back(r);
                    return MessageBoxes::Reply{};
                });
            }
            typeIn(grid, win.col, win.row, win.typed);
            moveTo(grid, win.col, win.row + 1);
            ASSERT_TRUE(waitFor([&] { return !outcomes.isEmpty(); }, 4 * kWait)) << what;
            EXPECT_NE(outcomes.first(), RequestOutcome::Written) << what;
            if (full) {
                full->stop();
                told = full->told;
            }
            sim->setIgnoreWrites(false);
            ASSERT_TRUE(idle(4 * kWait)) << what;
            QTest::qWait(200);
            QCoreApplication::processEvents();
            if (full)
                told = full->told;
            EXPECT_EQ(told.size(), 1u) << what;
            EXPECT_EQ(grid->spread().text(win.col, win.row), win.shown) << what;
            // Closed and opened again: the cache it saved, then what it shows.
            w->reject();
            w.reset();
            QTest::qWait(200);
            Spread pd(ParameterStore::PatternItems, ParameterStore::Patterns);
            Spread sd(ParameterStore::SegmentItems * ParameterStore::Segments, ParameterStore::Patterns);
            ASSERT_TRUE(pd.loadGridFile(common->lastPDataPath("PD"))) << what;
            ASSERT_TRUE(sd.loadGridFile(common->lastPDataPath("SD"))) << what;
            const QString shownRaw = win.code == 201 ? QStringLiteral("2") : QStringLiteral("13000");
            EXPECT_EQ(win.cached(pd, sd), shownRaw) << what;
            w = win.open();
            grid = win.grid(w.get());
            QCoreApplication::processEvents();
            EXPECT_EQ(grid->spread().text(win.col, win.row), win.shown) << what;
            w.reset();
            full.reset();
            MessageBoxes::setHandler({});
            const QStringList cache = {common->lastPDataPath("PD"), common->lastPDataPath("SD"),
                                       common->lastPDataPath("TD")};
            TearDown();
            for (const QString& path : cache)
                QFile::remove(path);
        }
    }
}

// Pattern 1 holds three segments (125.00, 130.00, 135.00). 패턴 내용 초기화
// writes only its record (count 0); SEG 복사 of pattern 2's one segment into
// pattern 1's segment 3 then writes the count 3 and segment 3: the controller
// runs segments 1 and 2 with their old values. The program reads them back,
// so the segment editor and the pattern cache show what the controller will
// run; what is written stays as it was.
TEST_F(QueueGesture, AResetThenASegmentCopyShowsTheSegmentsTheControllerKept)
{
    startPaced([](SimDevice& d) {
        d.setPatternItem(1, PM::ItemSegCount, 3);
        for (int seg = 1; seg <= 3; ++seg)
            d.setSegmentItem(1, seg, PM::SegTemp, quint16(22500 + 500 * (seg - 1)));
        d.setPatternItem(2, PM::ItemSegCount, 1);
        d.setSegmentItem(2, 1, PM::SegTemp, 20000);
    });
    auto enter = [](MyText* box, const QString& text) {
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    };
    {
        auto w = openWindow<frmQZ415Prg_Managemen>();
        MessageBoxes::TestAnswers answers;
        enter(w->txtSource_Pattern, QStringLiteral("1"));
        QTest::mouseClick(w->btnInit_Pattern, Qt::LeftButton);
        ASSERT_TRUE(idle());
        ASSERT_EQ(dev().patternItem(1, PM::ItemSegCount), 0);
        // The reset writes the record alone: the segments stay as the controller holds them.
        ASSERT_EQ(store.sprdSD.text(PM::sdColumn(1, PM::SegTemp), 1), QString::number(22500));
        sim->clearReceivedFrames();
        enter(w->txtSource_Pattern, QStringLiteral("2"));
        enter(w->txtTarget_Pattern, QStringLiteral("1"));
        enter(w->txtSource_Seg1, QStringLiteral("1"));
        enter(w->txtSource_Seg2, QStringLiteral("1"));
        enter(w->txtTarget_Seg1, QStringLiteral("3"));
        QTest::mouseClick(w->btnCopy[1], Qt::LeftButton);
        ASSERT_TRUE(idle());
        ASSERT_TRUE(pollsWentOn());
        QList<QByteArray> writes;
        for (const QByteArray& f : requestFrames())
            if (f.mid(4, 1) == "W")
                writes.append(f.mid(4, f.mid(4, 3) == "WPD" ? 13 : 18));
        EXPECT_EQ(writes, (QList<QByteArray>{"WPD,0001,0001", "WSD,0001,0003,0000"}));
        w->reject();
    }
    QTest::qWait(200);
    const int temps[] = {22500, 23000, 20000};
    for (int seg = 1; seg <= 3; ++seg) {
        EXPECT_EQ(dev().segmentItem(1, seg, PM::SegTemp), temps[seg - 1]) << seg;
        EXPECT_EQ(store.sprdSD.text(PM::sdColumn(seg, PM::SegTemp), 1), QString::number(temps[seg - 1])) << seg;
    }
    Spread sd(ParameterStore::SegmentItems * ParameterStore::Segments, ParameterStore::Patterns);
    ASSERT_TRUE(sd.loadGridFile(common->lastPDataPath("SD")));
    for (int seg = 1; seg <= 3; ++seg)
        EXPECT_EQ(sd.text(PM::sdColumn(seg, PM::SegTemp), 1), QString::number(temps[seg - 1])) << seg;
    auto seg = openWindow<frmQZ415Prg_SEG>();
    click(seg->sprdPattern, 1, 1);
    ASSERT_TRUE(waitFor([&] { return seg->sprdSegment->isEnabled() && seg->lblSegCount->text() == "3"; }, kWait));
    QCoreApplication::processEvents();
    EXPECT_EQ(seg->sprdSegment->spread().text(1, 1), QStringLiteral("125.00"));
    EXPECT_EQ(seg->sprdSegment->spread().text(1, 2), QStringLiteral("130.00"));
    EXPECT_EQ(seg->sprdSegment->spread().text(1, 3), QStringLiteral("100.00"));
}

} // namespace
