// The pattern-fetch box and the pattern editor end to end: the real engine
// and port against the controller simulator on a pseudo-terminal; the frames
// the simulator receives are compared with the frames each edit must send,
// and the store, the grids and the files with what must be left.

#include "ErrLog.h"
#include "FaultInjection.h"
#include "MessageBoxes.h"
#include "PatternChart.h"
#include "ProgramFixture.h"
#include "../system/PointerClicks.h"
#include "ProgramModel.h"
#include "PushButtons.h"
#include "WholeFile.h"
#include "frmQZ415Prg_PTN.h"
#include "frmQZ415_PTN_Recv.h"
#include "frmSys_AlarmCode.h"
#include "ChartView.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::waitFor;
using testsupport::writeFile;
namespace PM = ProgramModel;

namespace {

// Pattern 1: two segments; pattern 3 a Korean name; pattern 5 a humidity
// alarm 2 of code 7 and a temperature alarm 1; pattern 40 fifty segments.
void fillController(SimDevice& d)
{
    d.setText(14, Cp949::field(QStringLiteral("패턴셋")));
    d.setPatternItem(1, 1, 2);
    d.setSegmentItem(1, 1, 1, 12500);
    d.setSegmentItem(1, 1, 2, 500);
    d.setSegmentItem(1, 1, 4, 30);
    d.setSegmentItem(1, 2, 1, 18000);
    d.setSegmentItem(1, 2, 2, 900);
    d.setSegmentItem(1, 2, 4, 256);
    d.setPatternItem(5, 1, 1);
    d.setPatternItem(5, 70, 3);
    d.setPatternItem(5, 73, 263);
    d.setPatternItem(5, 74, 31250);
    d.setPatternItem(40, 1, 50);
    for (int s = 1; s <= 50; ++s)
        d.setSegmentItem(40, s, 1, quint16(10000 + s));
}

int receivedNames(const LinkEngine& e) { return int(std::count(e.NameReceived.begin(), e.NameReceived.end(), true)); }
int receivedPatterns(const LinkEngine& e)
{
    return int(std::count(e.PatternReceived.begin(), e.PatternReceived.end(), true));
}

class PatternWindows : public ProgramFixture {
protected:
    QString inDir(const char* name) const { return QDir(dir.path()).filePath(QString::fromUtf8(name)); }
    // Fetches everything through a fetch box shown the way the windows show it.
    void fetchAll()
    {
        frmQZ415_PTN_Recv box(*ctx);
        EXPECT_EQ(box.exec(), QDialog::Accepted);
        ASSERT_TRUE(idle());
    }
    std::unique_ptr<frmQZ415Prg_PTN> openEditor() { return openWindow<frmQZ415Prg_PTN>(); }
};

// ---------------------------------------------------------------------------
// Fetch box

TEST_F(PatternWindows, FetchBoxBringsNamesThenPatternsAndClosesWithATimingLine)
{
    startLink(fillController);
    writeFile(inDir("WChkTime.INI"), "1\r\n");
    sim->clearReceivedFrames();
    fetchAll();

    const QList<QByteArray> f = requestFrames();
    ASSERT_GE(f.size(), 300 + 300 + 52);
    EXPECT_EQ(f[0], QByteArray("\x02" "001RTD,0012\x03\r\n"));
    EXPECT_EQ(f[299], Frame::RTD(1, 311));
    EXPECT_EQ(f.mid(300, 4), QList<QByteArray>({Frame::RPD(1, 1, 0), Frame::RSD(1, 1, 1, 0), Frame::RSD(1, 1, 2, 0),
                                                Frame::RPD(1, 2, 0)}));
    EXPECT_EQ(f.last(), Frame::RPD(1, 300, 0));
    EXPECT_EQ(store.sprdTD.text(1, 14), QStringLiteral("패턴셋"));
    EXPECT_EQ(store.sprdSD.text(PM::sdColumn(2, 1), 1), QStringLiteral("18000"));
    EXPECT_EQ(store.sprdSD.text(PM::sdColumn(50, 1), 40), QStringLiteral("10050"));
    EXPECT_EQ(receivedNames(*engine), 300);
    EXPECT_EQ(receivedPatterns(*engine), 300);
    EXPECT_FALSE(ctx->PtnFetchStopped);
    EXPECT_TRUE(QFile::exists(common->lastPDataPath("SD")));

    const QRegularExpression line(QStringLiteral(
        "^BAUD:115200\tSTART:\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tEND:\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\r\n$"));
    EXPECT_TRUE(line.match(QString::fromLatin1(readFile(inDir("PTN_PASS.TM")))).hasMatch());

    // Everything marked: the next box fetches nothing and closes at once,
    // with a second line.
    sim->clearReceivedFrames();
    fetchAll();
    EXPECT_TRUE(requestFrames().isEmpty());
    EXPECT_EQ(readFile(inDir("PTN_PASS.TM")).count("BAUD:"), 2);
}

TEST_F(PatternWindows, TimingLogSwitch)
{
    QTemporaryDir folder;
    const struct {
        const char* content;
        bool on;
    } cases[] = {{nullptr, false}, {"", false}, {"0\r\n", false}, {"abc\r\n", false}, {"1\r\n", true},
                 {"2.5\r\n0\r\n", true}, {"1e-400\r\n", false}};
    for (const auto& c : cases) {
        QFile::remove(QDir(folder.path()).filePath("WChkTime.INI"));
        if (c.content)
            writeFile(QDir(folder.path()).filePath("WChkTime.INI"), c.content);
        EXPECT_EQ(frmQZ415_PTN_Recv::TimingLogOn(folder.path()), c.on) << (c.content ? c.content : "missing");
    }
    frmQZ415_PTN_Recv::WriteTimingLog(folder.path(), "38400", QDateTime({2024, 5, 6}, {10, 0, 0}),
                                      QDateTime({2024, 5, 6}, {10, 3, 15}));
    EXPECT_EQ(readFile(QDir(folder.path()).filePath("PTN_PASS.TM")),
              QByteArray("BAUD:38400\tSTART:2024-05-06 10:00:00\tEND:2024-05-06 10:03:15\r\n"));
}

TEST_F(PatternWindows, FetchStoppedInTheNamesGoesOnWithTheFirstMissingName)
{
    startLink(fillController);
    {
        frmQZ415_PTN_Recv box(*ctx);
        box.show();
        ASSERT_TRUE(waitFor([&] { return receivedNames(*engine) >= 100; }, kWait));
        QTest::mouseClick(box.btnStop, Qt::LeftButton);
        EXPECT_FALSE(box.isVisible());
        EXPECT_TRUE(ctx->PtnFetchStopped);
        ASSERT_TRUE(idle());
    }
    ctx->PtnFetchStopped = false;
    const int kept = receivedNames(*engine);
    const int firstMissing = PM::FirstNameRow + kept;
    ASSERT_FALSE(engine->NameReceived[size_t(kept)]);
    // The store keeps what it holds until the replies replace it.
    store.sprdTD.setText(1, PM::FirstNameRow, QStringLiteral("KEPT"));
    store.sprdTD.setText(1, 311, QStringLiteral("STALE"));
    store.sprdTD.setText(1, 5, QStringLiteral("DI"));
    sim->clearReceivedFrames();
    {
        frmQZ415_PTN_Recv box(*ctx);
        EXPECT_EQ(store.sprdTD.text(1, 311), QStringLiteral("STALE"));
        EXPECT_EQ(store.sprdTD.text(1, PM::FirstNameRow), QStringLiteral("KEPT"));
        EXPECT_EQ(store.sprdTD.text(1, 5), QStringLiteral("DI"));
        EXPECT_EQ(box.exec(), QDialog::Accepted);
    }
    const QList<QByteArray> f = requestFrames();
    ASSERT_FALSE(f.isEmpty());
    EXPECT_EQ(f[0], Frame::RTD(1, firstMissing));
    EXPECT_EQ(f.count(Frame::RTD(1, PM::FirstNameRow)), 0);
    EXPECT_EQ(f[311 - firstMissing + 1], Frame::RPD(1, 1, 0));
    EXPECT_EQ(store.sprdTD.text(1, PM::FirstNameRow), QStringLiteral("KEPT"));
    EXPECT_EQ(receivedNames(*engine), 300);
}

TEST_F(PatternWindows, FetchStoppedInTheSegmentsFetchesThatPatternAgain)
{
    startLink(fillController);
    engine->NameReceived.fill(true);
    {
        frmQZ415_PTN_Recv box(*ctx);
        box.show();
        ASSERT_TRUE(waitFor([&] { return engine->PatternNo == 40 && engine->SegmentNo >= 10; }, kWait));
        QTest::mouseClick(box.btnStop, Qt::LeftButton);
        ASSERT_TRUE(idle());
    }
    ctx->PtnFetchStopped = false;
    EXPECT_EQ(receivedPatterns(*engine), 39);
    EXPECT_FALSE(engine->PatternReceived[39]);
    // The store keeps what it holds until the replies replace it.
    store.sprdPD.setText(2, 5, QStringLiteral("77"));
    store.sprdPD.setText(2, 41, QStringLiteral("99"));
    sim->clearReceivedFrames();
    frmQZ415_PTN_Recv box(*ctx);
    EXPECT_EQ(store.sprdPD.text(2, 5), QStringLiteral("77"));
    EXPECT_EQ(store.sprdPD.text(2, 41), QStringLiteral("99"));
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    const QList<QByteArray> f = requestFrames();
    ASSERT_FALSE(f.isEmpty());
    EXPECT_EQ(f[0], Frame::RPD(1, 40, 0));
    EXPECT_EQ(f[1], Frame::RSD(1, 40, 1, 0));
    EXPECT_EQ(store.sprdSD.text(PM::sdColumn(50, 1), 40), QStringLiteral("10050"));
    EXPECT_EQ(receivedPatterns(*engine), 300);
}

// ---------------------------------------------------------------------------
// Pattern editor

TEST_F(PatternWindows, EditorLoadsThroughTheFetchBoxAndShowsTheStore)
{
    startLink(fillController);
    auto w = openEditor();
    EXPECT_EQ(engine->ActiveFormName, QStringLiteral("frmQZ415Prg_PTN"));
    EXPECT_EQ(w->lblMC_No->text(), QStringLiteral("1"));
    EXPECT_FALSE(w->Frame1->isEnabled());
    const Spread& g = w->sprdPattern->spread();
    EXPECT_EQ(g.text(1, 3), QStringLiteral("패턴셋"));
    EXPECT_EQ(g.text(12, 1), QStringLiteral("0.0"));
    EXPECT_EQ(g.text(2, 1), QStringLiteral("±"));
    EXPECT_EQ(g.text(0, 0), QString());
    EXPECT_EQ(w->sprdPattern->headerText(0, 0), QStringLiteral("패턴번호"));
    EXPECT_EQ(w->sprdPattern->headerText(0, 2), QStringLiteral("대기동작"));
    EXPECT_EQ(w->sprdPattern->headerText(2, 7), QStringLiteral("분"));
    // The graph of no pattern: the origin alone.
    ASSERT_TRUE(waitFor([&] { return !w->tmrRegraph.isActive(); }, kWait));
    EXPECT_EQ(w->ChartFX1->points().temperature, QVector<QPointF>({{0, 0}}));
    EXPECT_EQ(w->ChartFX1->legend(0), QStringLiteral("온도SV"));
    EXPECT_EQ(w->ChartFX1->axisTitle(1), QStringLiteral("습도(%RH)"));

    // Choosing pattern 1: alarm and repeat grids, the graph of its segments.
    click(w->sprdPattern, 1, 1);
    EXPECT_EQ(w->lblPattern->text(), QStringLiteral("1"));
    EXPECT_TRUE(w->Frame1->isEnabled());
    EXPECT_TRUE(w->sprdRepeat->isEnabled());
    ASSERT_TRUE(waitFor([&] { return w->ChartFX1->points().temperature.size() == 3; }, kWait));
    EXPECT_EQ(w->ChartFX1->points().temperature, QVector<QPointF>({{0, 0}, {30, 25}, {90, 80}}));
    EXPECT_EQ(w->ChartFX1->points().humidity, QVector<QPointF>({{0, 0}, {30, 50}, {90, 90}}));
    // 3D changes the view only.
    w->btn3D->setChecked(true);
    EXPECT_TRUE(w->ChartFX1->is3D());
    EXPECT_EQ(w->ChartFX1->points().temperature, QVector<QPointF>({{0, 0}, {30, 25}, {90, 80}}));
    EXPECT_EQ(w->ChartFX1->chart()->points(0), QVector<QPointF>({{0, 0}, {30, 25}, {90, 80}}));
    EXPECT_TRUE(w->ChartFX1->chart()->isSeriesVisible(2)); // the depth behind the temperature line
    w->btn3D->setChecked(false);
    EXPECT_FALSE(w->ChartFX1->chart()->isSeriesVisible(2));
    EXPECT_EQ(w->ChartFX1->chart()->points(0), QVector<QPointF>({{0, 0}, {30, 25}, {90, 80}}));

    // Pattern 5: humidity alarm 2 of code 7 shows one decimal.
    click(w->sprdPattern, 1, 5);
    const Spread& a = w->sprdAlarm->spread();
    EXPECT_EQ(a.text(3, 2), QStringLiteral("7"));
    EXPECT_EQ(a.text(4, 2), QStringLiteral("12.5"));
    EXPECT_EQ(a.text(4, 1), QStringLiteral("0.00"));
    EXPECT_EQ(a.backColor(2, 2), QColor(0, 255, 0));
    EXPECT_EQ(a.backColor(1, 1), QColor(0, 255, 0));
    // A pattern of no segments: its repeat rows cannot be edited.
    click(w->sprdPattern, 1, 2);
    EXPECT_FALSE(w->sprdRepeat->isEnabled());

    // Closing saves the pattern cache.
    QFile::remove(common->lastPDataPath("PD"));
    w->close();
    EXPECT_TRUE(QFile::exists(common->lastPDataPath("PD")));
}

struct ItemEdit {
    const char* name;
    int col, row;
    const char* text;
    int item;
    int word;
    const char* shown; // after the read-back
};

TEST_F(PatternWindows, EditedItemsAreWrittenAndReadBack)
{
    startLink(fillController);
    auto w = openEditor();
    const ItemEdit edits[] = {
        {"start temperature", 12, 12, "25.5", 8, 1255, "25.5"},
        {"start humidity, 2 decimals rounded", 13, 4, "60.05", 9, 600, "60.0"},
        {"wait hours", 6, 3, "1", 4, 256, "1"},
        {"wait range", 3, 6, "2.5", 2, 25, "2.5"},
        {"repeat -1 is clamped", 8, 7, "-1", 5, 0, "0"},
        {"link 70000 is clamped", 9, 7, "70000", 6, 65535, "65535"},
        {"repeat is whole: rounded half to even", 8, 8, "2.5", 5, 2, "2"},
        {"start temperature above 200", 12, 9, "250", 8, 3000, "200.0"},
    };
    for (const ItemEdit& e : edits) {
        SCOPED_TRACE(e.name);
        typeIn(w->sprdPattern, e.col, e.row, QString::fromUtf8(e.text));
        EXPECT_TRUE(requestFrames().isEmpty()); // nothing before the cell is left
        moveTo(w->sprdPattern, 1, e.row);
        ASSERT_TRUE(sent(Frame::RPD(1, e.row, e.item)));
        EXPECT_EQ(requestFrames(), QList<QByteArray>({Frame::WPD(1, e.row, e.item, two(e.word / 256, e.word % 256)),
                                                      Frame::RPD(1, e.row, e.item)}));
        ASSERT_TRUE(idle());
        EXPECT_EQ(dev().patternItem(e.row, e.item), e.word);
        EXPECT_EQ(store.sprdPD.text(e.item, e.row), QString::number(e.word));
        ASSERT_TRUE(waitFor([&] { return w->sprdPattern->spread().text(e.col, e.row) == e.shown; }, kWait));
        sim->clearReceivedFrames();
    }
    // The bytes of the first write as they went on the line.
    EXPECT_EQ(Frame::WPD(1, 12, 8, two(4, 231)), QByteArray("\x02" "001WPD,0012,0008,\x04\xE7\x03\r\n", 23));

    // Minutes beside hours: item 4 = 1 x 256 + 30.
    typeIn(w->sprdPattern, 7, 3, "30");
    moveTo(w->sprdPattern, 1, 3);
    ASSERT_TRUE(sent(Frame::RPD(1, 3, 4)));
    EXPECT_EQ(requestFrames().first(), Frame::WPD(1, 3, 4, two(1, 30)));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().patternItem(3, 4), 286);
}

TEST_F(PatternWindows, LeavingACellWithoutAChangePostsNothing)
{
    startLink(fillController);
    auto w = openEditor();
    const QString before = w->sprdPattern->spread().text(12, 2);
    typeIn(w->sprdPattern, 12, 2, before); // the same text: no change
    moveTo(w->sprdPattern, 1, 2);
    moveTo(w->sprdPattern, 3, 2);
    moveTo(w->sprdPattern, 1, 2);
    ASSERT_TRUE(pollsWentOn());
    EXPECT_TRUE(requestFrames().isEmpty());
    EXPECT_EQ(engine->lastWaiting().code, 0);
}

// A value counts as changed when its word changes: "25.50" or "25.54" over
// the "25.5" the controller holds sends nothing; a new value goes out once.
TEST_F(PatternWindows, AnEntryOfTheSameWordIsNoChange)
{
    startLink(fillController);
    auto w = openEditor();
    typeIn(w->sprdPattern, 12, 12, "25.54");
    moveTo(w->sprdPattern, 1, 12);
    ASSERT_TRUE(sent(Frame::RPD(1, 12, 8)));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitFor([&] { return w->sprdPattern->spread().text(12, 12) == QStringLiteral("25.5"); }, kWait));
    sim->clearReceivedFrames();
    for (const char* same : {"25.50", "25.54", "25.5"}) {
        typeIn(w->sprdPattern, 12, 12, same);
        moveTo(w->sprdPattern, 1, 12);
        EXPECT_EQ(engine->lastWaiting().code, 0) << same;
    }
    typeIn(w->sprdPattern, 12, 12, "26");
    moveTo(w->sprdPattern, 1, 12);
    ASSERT_TRUE(sent(Frame::RPD(1, 12, 8)));
    EXPECT_EQ(requestFrames(), QList<QByteArray>({Frame::WPD(1, 12, 8, two(4, 236)), Frame::RPD(1, 12, 8)}));
}

TEST_F(PatternWindows, StartModeButtonPostsAtOnce)
{
    startLink(fillController);
    auto w = openEditor();
    click(w->sprdPattern, 11, 7);
    ASSERT_TRUE(sent(Frame::RPD(1, 7, 7)));
    EXPECT_EQ(requestFrames().first(), Frame::WPD(1, 7, 7, two(0, 1)));
    ASSERT_TRUE(waitFor([&] { return w->sprdPattern->spread().backColor(11, 7) == QColor(0, 255, 0); }, kWait));
    EXPECT_FALSE(w->sprdPattern->spread().backColor(10, 7).isValid());
    EXPECT_EQ(dev().patternItem(7, 7), 1);
}

TEST_F(PatternWindows, NamesAreWrittenReadBackAndCutAtAWholeCharacter)
{
    startLink(fillController);
    auto w = openEditor();
    const int patternNo = engine->PatternNo;
    // 15 Hangul syllables are 30 bytes: the 15th does not fit and is not split.
    const QString fifteen = QString(15, QChar(0xD55C));
    const QString fourteen = QString(14, QChar(0xD55C));
    typeIn(w->sprdPattern, 1, 9, fifteen);
    EXPECT_EQ(w->sprdPattern->spread().text(1, 9), fourteen);
    moveTo(w->sprdPattern, 3, 9);
    ASSERT_TRUE(sent(Frame::RTD(1, 20)));
    const QByteArray field = Cp949::field(fourteen);
    ASSERT_EQ(field.size(), 29);
    EXPECT_EQ(field.right(1), QByteArray(1, '\0'));
    EXPECT_EQ(requestFrames(), QList<QByteArray>({Frame::WTD(1, 20, field), Frame::RTD(1, 20)}));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().text(20), field);
    EXPECT_EQ(engine->PatternNo, patternNo);
    EXPECT_EQ(w->sprdPattern->spread().text(1, 9), fourteen);
}

// An entry brought to a bound shows the bound at once ("-3" repeats is 0,
// "-5" %RH is 0.0); typed again, it changes nothing, sends nothing and the
// cell still shows the stored value; keys that are no number likewise.
TEST_F(PatternWindows, ARefusedOrUnchangedEntryShowsTheStoredValue)
{
    startLink(fillController);
    auto w = openEditor();
    const Spread& g = w->sprdPattern->spread();
    for (int pass = 0; pass < 2; ++pass) {
        typeIn(w->sprdPattern, 8, 10, "-3");
        EXPECT_EQ(g.text(8, 10), QStringLiteral("0")) << pass;
        typeIn(w->sprdPattern, 13, 10, "-5");
        EXPECT_EQ(g.text(13, 10), QStringLiteral("0.0")) << pass;
        moveTo(w->sprdPattern, 1, 10);
        ASSERT_TRUE(idle());
        ASSERT_TRUE(pollsWentOn());
        if (pass == 0)
            sim->clearReceivedFrames();
    }
    QLineEdit* editor = startEdit(w->sprdPattern, 12, 10);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral(" x"));
    QTest::keyClick(editor, Qt::Key_Return);
    moveTo(w->sprdPattern, 1, 10);
    ASSERT_TRUE(pollsWentOn());
    EXPECT_TRUE(requestFrames().isEmpty());
    EXPECT_EQ(dev().patternItem(10, PM::ItemRepeat), 0);
}

// Pasted text: the tabs and line ends of a pasted name never reach the
// controller, and a spreadsheet block pasted into a number cell writes its
// first cell, which the cell shows.
TEST_F(PatternWindows, PastedTextsLoseControlCharactersAndABlockGivesItsFirstCell)
{
    startLink(fillController);
    auto w = openEditor();
    const auto paste = [&](int col, int row, const QString& clip) {
        QApplication::clipboard()->setText(clip);
        QLineEdit* editor = startEdit(w->sprdPattern, col, row);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        moveTo(w->sprdPattern, 3, row);
    };
    paste(1, 8, QStringLiteral("AB\tCD\r\nEF"));
    ASSERT_TRUE(sent(Frame::RTD(1, 19)));
    EXPECT_EQ(requestFrames(), QList<QByteArray>({Frame::WTD(1, 19, Cp949::field(QStringLiteral("ABCDEF"))),
                                                  Frame::RTD(1, 19)}));
    ASSERT_TRUE(idle());
    sim->clearReceivedFrames();

    paste(12, 8, QStringLiteral("12.5\t13\r\n14\t15\r\n"));
    ASSERT_TRUE(sent(Frame::RPD(1, 8, 8)));
    EXPECT_EQ(requestFrames().first(), Frame::WPD(1, 8, 8, two(1125 / 256, 1125 % 256)));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().patternItem(8, 8), 1125);
    ASSERT_TRUE(waitFor([&] { return w->sprdPattern->spread().text(12, 8) == QStringLiteral("12.5"); }, kWait));
}

TEST_F(PatternWindows, TheRedrawShowsTheRowThatWasWritten)
{
    startLink(fillController);
    auto w = openEditor();
    // Typed with two decimals, read back with one; meanwhile another pattern is chosen.
    typeIn(w->sprdPattern, 12, 12, "25.54");
    click(w->sprdPattern, 1, 20);
    EXPECT_EQ(w->lblPattern->text(), QStringLiteral("20"));
    ASSERT_TRUE(sent(Frame::RPD(1, 12, 8)));
    ASSERT_TRUE(waitFor([&] { return w->sprdPattern->spread().text(12, 12) == QStringLiteral("25.5"); }, kWait));
    EXPECT_EQ(w->sprdPattern->spread().text(12, 20), QStringLiteral("0.0"));
}

TEST_F(PatternWindows, AlarmChannelSetValueAndRepeatRows)
{
    startLink(fillController);
    auto w = openEditor();
    click(w->sprdPattern, 1, 5);

    // Humidity on row 1 (code 3): item 70 = 256 + 3; the buttons follow the read-back.
    click(w->sprdAlarm, 2, 1);
    ASSERT_TRUE(sent(Frame::RPD(1, 5, 70)));
    EXPECT_EQ(requestFrames().first(), Frame::WPD(1, 5, 70, two(1, 3)));
    ASSERT_TRUE(waitFor([&] { return w->sprdAlarm->spread().backColor(2, 1) == QColor(0, 255, 0); }, kWait));
    EXPECT_EQ(dev().patternItem(5, 70), 259);
    ASSERT_TRUE(idle());
    sim->clearReceivedFrames();

    // Set value 12.34 on temperature alarm 3: 31234 = [122, 2].
    typeIn(w->sprdAlarm, 4, 3, "12.34");
    moveTo(w->sprdAlarm, 5, 3);
    ASSERT_TRUE(sent(Frame::RPD(1, 5, 77)));
    EXPECT_EQ(requestFrames().first(), Frame::WPD(1, 5, 77, two(122, 2)));
    ASSERT_TRUE(idle());
    sim->clearReceivedFrames();

    // A negative hysteresis has no word: it is clamped to 0.0.
    typeIn(w->sprdAlarm, 5, 4, "-5");
    moveTo(w->sprdAlarm, 4, 4);
    ASSERT_TRUE(sent(Frame::RPD(1, 5, 81)));
    EXPECT_EQ(requestFrames().first(), Frame::WPD(1, 5, 81, two(0, 0)));
    ASSERT_TRUE(idle());
    sim->clearReceivedFrames();

    // Repeat row 2, count 300 is clamped to 255; the end segment takes no
    // decimal point: "2.5" is typed as 25.
    typeIn(w->sprdRepeat, 3, 2, "300");
    moveTo(w->sprdRepeat, 2, 2);
    ASSERT_TRUE(sent(Frame::RPD(1, 5, 15)));
    EXPECT_EQ(requestFrames().first(), Frame::WPD(1, 5, 15, two(0, 255)));
    ASSERT_TRUE(idle());
    sim->clearReceivedFrames();
    typeIn(w->sprdRepeat, 2, 2, "2.5");
    moveTo(w->sprdRepeat, 1, 2);
    ASSERT_TRUE(sent(Frame::RPD(1, 5, 14)));
    EXPECT_EQ(requestFrames().first(), Frame::WPD(1, 5, 14, two(0, 2)));
    ASSERT_TRUE(waitFor([&] { return w->sprdRepeat->spread().text(2, 2) == QStringLiteral("2"); }, kWait));
}

// Chooses in the alarm-type picker once it is up: a picture cell, or off (col 0).
void chooseInPicker(int col, int row)
{
    QTimer::singleShot(0, [col, row] {
        auto* picker = qobject_cast<frmSys_AlarmCode*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        if (col == 0)
            QTest::mouseClick(picker->btnAlarmOff, Qt::LeftButton);
        else
            ProgramFixture::click(picker->vaSpread1, col, row);
    });
}

TEST_F(PatternWindows, AlarmTypePickerPostsForTheChosenPatternAndKeepsTheChannel)
{
    startLink(fillController);
    auto w = openEditor();
    click(w->sprdPattern, 1, 5);
    // Alarm 2 holds 263 (humidity, type 7); type 1 keeps the humidity channel.
    chooseInPicker(1, 1);
    click(w->sprdAlarm, 3, 2);
    // The picker draws "01"; the redraw its entry sets off (at once or later) draws the number.
    EXPECT_EQ(PM::cellValue(w->sprdAlarm->spread().text(3, 2)), 1);
    EXPECT_EQ(store.shown(StoreGrid::PD, 73, 5), QStringLiteral("257"));
    ASSERT_TRUE(sent(Frame::RPD(1, 5, 73)));
    EXPECT_EQ(requestFrames(), QList<QByteArray>({Frame::WPD(1, 5, 73, two(1, 1)), Frame::RPD(1, 5, 73)}));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().patternItem(5, 73), 257);
    EXPECT_TRUE(waitFor([&] { return w->sprdAlarm->spread().text(3, 2) == QStringLiteral("1"); }, kWait));
    sim->clearReceivedFrames();

    // Off: the channel byte stays.
    chooseInPicker(0, 0);
    click(w->sprdAlarm, 3, 2);
    EXPECT_EQ(w->sprdAlarm->spread().text(3, 2), QStringLiteral("0"));
    ASSERT_TRUE(sent(Frame::RPD(1, 5, 73)));
    EXPECT_EQ(requestFrames().first(), Frame::WPD(1, 5, 73, two(1, 0)));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().patternItem(5, 73), 256);
    // The refresh after the read-back leaves the channel buttons as they were.
    EXPECT_EQ(w->sprdAlarm->spread().backColor(2, 2), QColor(0, 255, 0));
}

// "2.5", "5.5" and "1e2" in a whole-number cell (the minutes of the wait
// time): a half goes out rounded to the even number, "1e2" is no number,
// writes nothing and the cell shows the stored value.
TEST_F(PatternWindows, ADecimalInAWholeNumberCellIsRoundedAndNoNumberWritesNothing)
{
    startLink(fillController);
    auto w = openEditor();
    click(w->sprdPattern, 1, 5);
    ASSERT_TRUE(idle());
    const int hours = store.sprdPD.text(4, 5).toInt() / 256;
    const struct {
        const char* typed;
        int minutes; // -1: nothing written
        const char* shown;
    } cases[] = {{"2.5", 2, "2"}, {"5.5", 6, "6"}, {"1e2", -1, "6"}, {"7", 7, "7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        sim->clearReceivedFrames();
        typeIn(w->sprdPattern, 7, 5, QString::fromUtf8(c.typed));
        EXPECT_EQ(w->sprdPattern->spread().text(7, 5), QString::fromUtf8(c.shown));
        moveTo(w->sprdPattern, 6, 5);
        if (c.minutes < 0)
            continue;
        ASSERT_TRUE(sent(Frame::RPD(1, 5, 4)));
        EXPECT_EQ(requestFrames(), QList<QByteArray>({Frame::WPD(1, 5, 4, two(hours, c.minutes)), Frame::RPD(1, 5, 4)}));
        ASSERT_TRUE(idle());
    }
}

// The next entry after the gestures: the hysteresis of alarm 2, typed.
void typeHysteresisOfAlarm2(frmQZ415Prg_PTN* w)
{
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ProgramFixture::typeIn(w->sprdAlarm, 5, 2, "4.1");
    ProgramFixture::moveTo(w->sprdAlarm, 4, 2);
}

// Double- and triple-clicks on a code cell at a person's pace: the picker
// opens under the pointer after the first click, and the rest of the run, on
// a picture, chooses nothing. The next entry goes to the pattern chosen.
TEST_F(PatternWindows, ACodeCellClickRunAtAPersonsPaceChoosesNothing)
{
    startLink(fillController);
    auto w = openEditor();
    click(w->sprdPattern, 1, 5);
    ASSERT_TRUE(idle());
    sim->clearReceivedFrames();
    const QPoint cell = syskit::cellOnScreen(w->sprdAlarm, 3, 2);
    for (const syskit::ClickRun& run : syskit::personsRuns()) {
        SCOPED_TRACE(syskit::describe(run));
        EXPECT_TRUE(syskit::pickerOutlivesAClickRun(cell, w.get(), 1, 1, run));
    }
    EXPECT_EQ(w->lblPattern->text(), QStringLiteral("5"));
    typeHysteresisOfAlarm2(w.get());
    ASSERT_TRUE(sent(Frame::RPD(1, 5, 75)));
    EXPECT_EQ(requestFrames(), QList<QByteArray>({Frame::WPD(1, 5, 75, two(0, 41)), Frame::RPD(1, 5, 75)}));
}

// Double- and triple-clicks on a picture that lies over another pattern's row
// of the pattern grid (its start-mode button, a number cell) or over alarm 1's
// code cell: the first click chooses, and none of the rest of the run reaches
// the editor beneath. The next entry goes to the pattern chosen.
TEST_F(PatternWindows, APictureClickRunReachesNothingBeneath)
{
    startLink(fillController);
    auto w = openEditor();
    click(w->sprdPattern, 1, 5);
    ASSERT_TRUE(idle());
    const int channel = int(store.sprdPD.text(73, 5).toInt() / 256);
    const QPoint code = syskit::cellOnScreen(w->sprdAlarm, 3, 2);
    const struct {
        const char* what;
        QPoint beneath;
        std::vector<syskit::ClickRun> runs;
    } places[] = {
        {"over pattern 8's start mode S.SV", syskit::cellOnScreen(w->sprdPattern, 10, 8), syskit::personsRuns()},
        {"over pattern 4's wait minutes", syskit::cellOnScreen(w->sprdPattern, 7, 4), syskit::personsTripleClicks()},
        {"over alarm 1's code cell", syskit::cellOnScreen(w->sprdAlarm, 3, 1), syskit::personsTripleClicks()}};
    int picture = 0;
    for (const auto& place : places)
        for (const syskit::ClickRun& run : place.runs) {
            SCOPED_TRACE(place.what);
            SCOPED_TRACE(syskit::describe(run));
            sim->clearReceivedFrames();
            picture = picture % 5 + 1;
            EXPECT_FALSE(syskit::clickRunOnAPictureOver(code, place.beneath, w.get(), picture, 1, run));
            EXPECT_EQ(syskit::shownPicker(), nullptr);
            EXPECT_EQ(w->lblPattern->text(), QStringLiteral("5"));
            ASSERT_TRUE(sent(Frame::RPD(1, 5, 73)));
            ASSERT_TRUE(idle());
            EXPECT_EQ(requestFrames(),
                      QList<QByteArray>({Frame::WPD(1, 5, 73, two(channel, picture)), Frame::RPD(1, 5, 73)}));
        }
    sim->clearReceivedFrames();
    typeHysteresisOfAlarm2(w.get());
    ASSERT_TRUE(sent(Frame::RPD(1, 5, 75)));
    EXPECT_EQ(requestFrames(), QList<QByteArray>({Frame::WPD(1, 5, 75, two(0, 41)), Frame::RPD(1, 5, 75)}));
}

// A choosing double- or triple-click on a picture over pattern 8's start mode
// S.SV or over pattern 4's wait minutes, and at once Space, Return and a
// letter: the swallowed clicks moved no focus, so the keys go where the focus
// was before the run (the alarm grid); once the user leaves the editor's
// grids only the type chosen has gone out.
TEST_F(PatternWindows, KeysAfterAChoosingClickRunGoWhereTheFocusWas)
{
    startLink(fillController);
    auto w = openEditor();
    click(w->sprdPattern, 1, 5);
    ASSERT_TRUE(idle());
    const int channel = int(store.sprdPD.text(73, 5).toInt() / 256);
    const QPoint code = syskit::cellOnScreen(w->sprdAlarm, 3, 2);
    const struct {
        const char* what;
        QPoint beneath;
    } places[] = {{"over pattern 8's start mode S.SV", syskit::cellOnScreen(w->sprdPattern, 10, 8)},
                  {"over pattern 4's wait minutes", syskit::cellOnScreen(w->sprdPattern, 7, 4)}};
    const syskit::ClickRun runs[] = {{2, 80, 200}, {3, 100, 150}};
    int picture = 0;
    for (const auto& place : places)
        for (const syskit::ClickRun& run : runs) {
            SCOPED_TRACE(place.what);
            SCOPED_TRACE(syskit::describe(run));
            sim->clearReceivedFrames();
            picture = picture % 5 + 1;
            const syskit::KeysAfterARun after =
                syskit::keysAfterAClickRunOnAPictureOver(code, place.beneath, w.get(), picture, 1, run);
            EXPECT_FALSE(after.reopened);
            ASSERT_NE(after.focusBefore, nullptr);
            EXPECT_EQ(after.focusAfter, after.focusBefore)
                << syskit::nameOf(after.focusAfter) << " instead of " << syskit::nameOf(after.focusBefore);
            PushButtons::commitEntries(w.get()); // the user goes on elsewhere
            EXPECT_EQ(w->lblPattern->text(), QStringLiteral("5"));
            ASSERT_TRUE(sent(Frame::RPD(1, 5, 73)));
            ASSERT_TRUE(idle());
            EXPECT_EQ(requestFrames(),
                      QList<QByteArray>({Frame::WPD(1, 5, 73, two(channel, picture)), Frame::RPD(1, 5, 73)}));
        }
}

// The pattern cache on a full disk, with a refused rename or in a read-only folder, saved when the fetch
// ends and when the editor closes: the earlier three files stay byte for byte, nothing hidden is left, the
// user is told which file failed and why.
TEST_F(PatternWindows, ACacheThatCannotBeSavedKeepsTheEarlierOneAndIsTold)
{
    startLink(fillController);
    const char* suffixes[] = {"PD", "SD", "TD"};
    auto writeEarlier = [&] {
        for (const char* s : suffixes)
            writeFile(common->lastPDataPath(s), QByteArray("earlier ") + s);
    };
    auto expectEarlier = [&] {
        for (const char* s : suffixes)
            EXPECT_EQ(readFile(common->lastPDataPath(s)), QByteArray("earlier ") + s) << s;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .filter(QRegularExpression("^\\.")),
                  QStringList());
    };
    auto told = [&](const char* suffix, const char* reason) {
        return WholeFile::failureText(
            QStringLiteral("패턴 데이터를 파일에 저장하지 못했습니다. 이전에 저장된 패턴 데이터 파일은 그대로입니다."),
            common->lastPDataPath(suffix), QString::fromUtf8(reason));
    };

    // The fetch that opening the editor starts ends with a save: told over the editor.
    writeEarlier();
    {
        MessageBoxes::TestAnswers answers;
        faultfs::Scope full({"write", "LastPData_1.SD", "ENOSPC", 100});
        auto w = openEditor();
        ASSERT_TRUE(waitFor([&] { return !answers.asked.empty(); }, kWait)) << Cp949::decode(readFile(ErrLog::filePath(dir.path()))).toStdString() << QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden).join(" ").toStdString();
        EXPECT_EQ(answers.asked[0].kind, MessageBoxes::Kind::Warning);
        EXPECT_EQ(answers.asked[0].text, told("SD", "No space left on device"));
        expectEarlier();
        w->hide();
        w.reset();
    }

    struct Case {
        const char* label;
        faultfs::Fault fault;
        const char* failed;
        const char* reason;
    };
    const Case cases[] = {
        {"disk full in the segments", {"write", "LastPData_1.SD", "ENOSPC", 100}, "SD", "No space left on device"},
        {"rename of the texts refused", {"rename", "LastPData_1.TD", "EPERM"}, "TD", "Operation not permitted"},
        {"read-only folder", faultfs::Fault::readOnly(dir.path()), "PD", "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto w = openEditor();
        writeEarlier();
        MessageBoxes::TestAnswers answers;
        {
            faultfs::Scope scope(c.fault);
            w->close();
        }
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].kind, MessageBoxes::Kind::Warning);
        EXPECT_EQ(answers.asked[0].text, told(c.failed, c.reason)) << answers.asked[0].text.toStdString();
        expectEarlier();
    }
    EXPECT_TRUE(Cp949::decode(readFile(ErrLog::filePath(dir.path()))).contains("SaveLastPData"));
}

TEST_F(PatternWindows, AStoppedFetchClosesTheEditorWithoutSavingTheCache)
{
    startLink(fillController);
    frmQZ415Prg_PTN w(*ctx);
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<frmQZ415_PTN_Recv*>(QApplication::activeModalWidget()))
            if (receivedNames(*engine) > 10)
                box->btnStop->click();
    });
    stopper.start(5);
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    stopper.stop();
    EXPECT_FALSE(ctx->PtnFetchStopped);
    EXPECT_FALSE(QFile::exists(common->lastPDataPath("PD")));
    EXPECT_FALSE(w.isVisible());
}

} // namespace
