// Plotwise's window driven offscreen: start-up with its settings files, a
// data file charted in six series, the "Graph Setup" controls, the folder
// chooser, and the four outputs (export, print, picture, help).

#include "ChartView.h"
#include "DataLine.h"
#include "FaultInjection.h"
#include "GradientLabel.h"
#include "GraphSettings.h"
#include "MessageBoxes.h"
#include "MyCheck.h"
#include "MyText.h"
#include "ShellLauncher.h"
#include "SpreadWidget.h"
#include "TestSupport.h"
#include "WholeFile.h"
#include "frmQZ415_GraphView.h"
#include "AccessibleNames.h"
#include "KeyboardSweep.h"
#include "CutTexts.h"
#include "frmSelect_Folder.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QFileSystemModel>
#include <QPrinter>
#include <QTreeView>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Builds count tab-separated data lines ending in CR LF: an 8-digit zero-padded serial, a fixed
// date, a time, then six values: base+i, base+i+0.5, 50.00, 60.0, 61+i and 25.00. For
// sampleLines(2, 10), series 0 gets 10 and 11 and series 4 gets 61 and 62. The minute is "0"
// followed by i, so times keep the HH:MM:SS shape only while count is at most 10.
QByteArray sampleLines(int count, double base)
{
    QByteArray bytes;
    // Each value column maps to one chart series in order, which is what lets the tests predict
    // shownY results straight from base and i.
    for (int i = 0; i < count; ++i)
        bytes += QByteArray::number(i + 1).rightJustified(8, '0') + "\t2026/12/16\t09:0" + QByteArray::number(i)
                 + ":00\t" + QByteArray::number(base + i) + "\t" + QByteArray::number(base + i + 0.5) + "\t50.00\t60.0\t"
                 + QByteArray::number(61 + i) + ".0\t25.00\r\n";
    return bytes;
}

// Each test gets its own program folder for settings files and its own home folder for the default
// data folder, so no state carries over between tests.
class GraphViewTest : public ::testing::Test {
protected:
    // Program folder passed to the window; the colour, visibility, margin and folder settings
    // files are looked up under it through GraphSettings.
    QTemporaryDir programDir;
    // Home folder that holds the default data folder and the PDF and bitmap outputs written by the
    // tests.
    QTemporaryDir homeDir;
    // The tests read asked for every message the window shows and set paths to answer its
    // save-file requests.
    std::unique_ptr<MessageBoxes::TestAnswers> answers = std::make_unique<MessageBoxes::TestAnswers>();
    QStringList started; // what the shell launcher was asked to start
    QStringList refused; // what it could not open
    // Held in a unique_ptr so a test can destroy the window at a chosen point, for example to
    // check what it saves or waits for on destruction.
    std::unique_ptr<frmQZ415_GraphView> window;

    // Swaps the shell launcher for recorders, so export and help only note what would be started
    // and no outside program runs.
    void SetUp() override
    {
        ShellLauncher::setStarter([this](const QString& program, const QStringList& args, const QString&) {
            // Records "program arg arg …" as one string; the export test strips the first 9
            // characters ("xdg-open ") to get the workbook path.
            started << program + u' ' + args.join(u' ');
            // Returning true reports the start as done, so the window takes the open as
            // successful.
            return true;
        });
        ShellLauncher::setFallback([this](const QString& file) { refused << file; });
    }
    void TearDown() override
    {
        // The window is destroyed before the hooks are cleared, because destroying it waits for
        // its read threads and may still save settings.
        window.reset();
        ShellLauncher::setStarter({});
        ShellLauncher::setFallback({});
    }

    QString program() const { return programDir.path(); }
    QString defaultData() const { return QDir(homeDir.path()).filePath(QStringLiteral("QZ415_DATA")); }

    // Any earlier window is destroyed first, so the new one reads the settings files the old one
    // wrote, including files saved only on destruction.
    frmQZ415_GraphView& open()
    {
        window.reset();
        window = std::make_unique<frmQZ415_GraphView>(program(), defaultData());
        window->show();
        // EXPECT rather than ASSERT because this helper returns a reference; a window that never
        // gets exposed only marks the test as failed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    // Returns the file list's texts in display order, which the tests compare against the expected
    // data files.
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < window->File1->count(); ++i)
            names << window->File1->item(i)->text();
        return names;
    }

    // Clicks the centre of the single list item whose text matches name exactly; a missing or
    // repeated name fails the assertion with that name.
    void click(const QString& name)
    {
        const auto items = window->File1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        QTest::mouseClick(window->File1->viewport(), Qt::LeftButton, {},
                          window->File1->visualItemRect(items.first()).center());
    }

    // Chooses a file and waits until its read ended (it runs on other threads).
    void choose(const QString& name)
    {
        // The click starts the read; the wait polls isLoading for up to 20 seconds and names the
        // file if the read never ends.
        click(name);
        ASSERT_TRUE(testsupport::waitFor([this] { return !window->isLoading(); }, 20000)) << name.toStdString();
    }

    // row is 1-based and becomes model row row-1, while col goes to the model unchanged; in the
    // colour grid, column 3 is series index 2.
    static void clickCell(SpreadWidget* grid, int col, int row)
    {
        QTableView* view = grid->dataView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row - 1, col)).center());
    }

    // Types a margin into column col of the margin grid and commits it with
    // Enter; the focus stays in the grid.
    static void typeMargin(frmQZ415_GraphView& w, int col, const QString& text)
    {
        // Editing opens a QLineEdit inside the view's viewport, which is how the typed text
        // reaches the grid's cell.
        QTableView* view = w.sprdMargin->dataView();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, col));
        view->edit(view->currentIndex());
        auto* editor = view->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return); // committed through the event loop
        // Enter commits through the event loop, so the helper waits until the spread holds the
        // text before the caller checks focus or saved files.
        ASSERT_TRUE(testsupport::waitFor([&] { return w.sprdMargin->spread().text(col, 1) == text; }, 5000));
    }

    // Values as the chart keeps them: 4-byte floats.
    static std::vector<double> asKept(const std::vector<double>& values)
    {
        std::vector<double> kept;
        // Every value is turned into a float and back to a double, so it matches what the chart
        // holds.
        for (const double v : values)
            kept.push_back(double(float(v)));
        return kept;
    }

    // Takes only the y of each point the chart shows for the series; its x is the line's position
    // and is left out.
    std::vector<double> shownY(int series)
    {
        std::vector<double> ys;
        for (const QPointF& p : window->ChartFX1->shownPoints(series))
            ys.push_back(p.y());
        return ys;
    }

    // True when any message shown so far contains part; the tests pass native-separator paths so a
    // path in the text is found as the user sees it.
    bool told(const QString& part) const
    {
        for (const auto& r : answers->asked)
            if (r.text.contains(part))
                return true;
        return false;
    }
};

} // namespace

TEST_F(GraphViewTest, StartsOnTheDefaultFolderWhenTheStoredOneIsGone)
{
    // A folder file that names a folder that does not exist, to check the fall-back to the default
    // data folder.
    ASSERT_TRUE(writeFile(GraphSettings::folderFile(program()), "/no/such/folder\r\n"));
    frmQZ415_GraphView& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QZ415 - Graph Viwer V1.0.3"));
    // The default data folder did not exist before open, so it is created at start-up.
    EXPECT_TRUE(QFileInfo(defaultData()).isDir()); // created
    EXPECT_EQ(w.dataFolder(), defaultData());
    EXPECT_EQ(w.lblFolder->text(), QDir::toNativeSeparators(defaultData()));
    EXPECT_EQ(w.File1->count(), 0);
    // Before any file: six series of 300 zero points; 4 to 6 on the right.
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(shownY(s), std::vector<double>(300, 0.0)) << s;
        EXPECT_EQ(w.ChartFX1->seriesAxis(s), s < 3 ? ChartView::Left : ChartView::Right);
        EXPECT_TRUE(w.ChartFX1->isSeriesVisible(s));
    }
    EXPECT_EQ(w.ChartFX1->seriesName(4), QStringLiteral("습도 PV"));
    EXPECT_EQ(w.ChartFX1->axisTitle(ChartView::Left), QStringLiteral("온도(℃)"));
    EXPECT_EQ(w.ChartFX1->axisTitle(ChartView::Right), QStringLiteral("습도"));
    EXPECT_EQ(w.ChartFX1->axisTitle(ChartView::Bottom), QStringLiteral("시간"));
    EXPECT_TRUE(w.ChartFX1->isZoomEnabled());
    // Start-up on the default folder shows no message.
    EXPECT_TRUE(answers->asked.empty());
}

TEST_F(GraphViewTest, StoredFolderListsItsDataFiles)
{
    QTemporaryDir data;
    // Only names ending in .DAT, in any letter case, are listed; notes.txt is left out.
    for (const char* name : {"QZ415_001.DAT", "QZ415_002.dat", "notes.txt"})
        ASSERT_TRUE(writeFile(QDir(data.path()).filePath(QString::fromLatin1(name)), "x"));
    ASSERT_TRUE(GraphSettings::saveFolder(program(), data.path()));
    frmQZ415_GraphView& w = open();
    EXPECT_EQ(w.dataFolder(), data.path());
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("QZ415_001.DAT"), QStringLiteral("QZ415_002.dat")}));
    // A stored folder that exists is used as it is, and the default data folder is never created.
    EXPECT_FALSE(QFileInfo::exists(defaultData()));
}

TEST_F(GraphViewTest, ChoosingAFileChartsAllSixSeriesAndReplacesTheLastOne)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    const QDateTime at(QDate(2026, 12, 16), QTime(9, 0, 0));
    QByteArray logged;
    // Lines built by DataLine::fromRaw carry the raw fields; the expected values below are how the
    // chart reads them.
    logged += DataLine::fromRaw(1, at, {"12540", "12537", "5000", "650", "648", "2500"}, 2);
    logged += DataLine::fromRaw(2, at.addSecs(60), {"12600", "12590", "5100", "660", "655", "2600"}, 2);
    // A line with too few fields is skipped, so four lines give a count of 3.
    logged += "short\tline\r\n";
    // In this line the second column's 65535 is charted as 0, and the zeros in the last three
    // columns leave those series at two points.
    logged += DataLine::fromRaw(3, at.addSecs(120), {"12650", "65535", "5200", "0", "0", "0"}, 2);
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("QZ415_001.DAT")), logged));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("QZ415_002.DAT")), sampleLines(2, 10)));
    frmQZ415_GraphView& w = open();

    choose(QStringLiteral("QZ415_001.DAT"));
    ASSERT_EQ(w.data().count(), 3);
    EXPECT_TRUE(w.isEnabled());
    // asKept is needed where the values are not exact in float; 50, 51, 52 below compare directly.
    EXPECT_EQ(shownY(0), asKept({25.4, 26.0, 26.5}));
    EXPECT_EQ(shownY(1), asKept({25.37, 25.9, 0}));
    EXPECT_EQ(shownY(2), (std::vector<double>{50, 51, 52}));
    EXPECT_EQ(shownY(3), (std::vector<double>{65, 66})); // the humidity placeholders draw nothing
    EXPECT_EQ(shownY(4), asKept({64.8, 65.5}));
    EXPECT_EQ(shownY(5), (std::vector<double>{25, 26}));
    // The x label is the time field of the line at that position: the second line, one minute
    // after the first.
    EXPECT_EQ(w.ChartFX1->xLabel(1), QStringLiteral("09:01:00"));

    // A second choice replaces the data whole: 2 lines, values from sampleLines(2, 10).
    choose(QStringLiteral("QZ415_002.DAT"));
    ASSERT_EQ(w.data().count(), 2);
    EXPECT_EQ(shownY(0), (std::vector<double>{10, 11}));
    EXPECT_EQ(shownY(4), (std::vector<double>{61, 62}));
    EXPECT_EQ(w.ChartFX1->xLabel(1), QStringLiteral("09:01:00"));
    EXPECT_TRUE(answers->asked.empty());
}

TEST_F(GraphViewTest, AOneLineFileShowsItsSamplesAsPoints)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("ONE.DAT")), sampleLines(1, 30)));
    frmQZ415_GraphView& w = open();
    choose(QStringLiteral("ONE.DAT"));
    ASSERT_EQ(w.data().count(), 1);
    // Each series' colour must appear in at least 4 pixels of the chart picture, which shows that
    // a single sample is still drawn as a visible point.
    const QImage picture = w.chartPicture().toImage();
    for (int s = 0; s < 6; ++s) {
        const QColor colour = w.ChartFX1->seriesColor(s);
        int dots = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                dots += picture.pixelColor(x, y) == colour;
        EXPECT_GE(dots, 4) << s;
    }
}

TEST_F(GraphViewTest, AFileThatCannotBeReadIsToldAndTheChartStays)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    const QString gone = QDir(defaultData()).filePath(QStringLiteral("GONE.DAT"));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("A.DAT")), sampleLines(4, 1)));
    ASSERT_TRUE(writeFile(gone, sampleLines(2, 1)));
    frmQZ415_GraphView& w = open();
    choose(QStringLiteral("A.DAT"));
    // The file stays in the list but is gone from disk, so its read fails after the click.
    ASSERT_TRUE(QFile::remove(gone));
    choose(QStringLiteral("GONE.DAT"));
    // The failed read leaves A's 4 lines in both the data and the chart, and the message names the
    // missing file.
    EXPECT_EQ(w.data().count(), 4);
    EXPECT_EQ(shownY(0).size(), 4u);
    EXPECT_TRUE(told(QDir::toNativeSeparators(gone)));
}

namespace {

// Holds the reads of chosen files once their files are sized, until the test
// lets them go (or the gate is closed: everything goes).
class ReadGate {
public:
    // Called on the window's read thread once a file is sized; it records the file name, wakes
    // waiters, then blocks until that name is released or the gate is opened.
    void hold(const QString& path)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Only the file name is kept, so the test can refer to B.DAT without its folder.
        m_waiting.insert(QFileInfo(path).fileName());
        m_changed.notify_all();
        // The predicate is checked again on each wake-up, so a release of another name leaves this
        // read held.
        m_changed.wait(lock, [&] { return m_open || m_released.count(QFileInfo(path).fileName()) > 0; });
    }
    void release(const QString& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released.insert(name);
        m_changed.notify_all();
    }
    // Opening lets every held read and every later one pass; each test calls it before the window
    // goes so no read thread stays blocked.
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Polled from the test thread to learn when a read has reached the hold point.
    bool isWaiting(const QString& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting.count(name) > 0;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Sets of names, so releasing a name twice or holding it twice has no further effect.
    std::set<QString> m_waiting, m_released;
    bool m_open = false;
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returns false so each paint still reaches the widget; the filter only counts.
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// While a file is read the window repaints, shows the wait cursor and takes
// only a choice in the file list and Close. A read ended by another choice
// never shows: the chart keeps the earlier file until the next one is read
// whole.
TEST_F(GraphViewTest, AReadEndedByAnotherChoiceLeavesTheEarlierChart)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("A.DAT")), sampleLines(4, 1)));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("B.DAT")), sampleLines(3, 20)));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("C.DAT")), sampleLines(2, 40)));
    frmQZ415_GraphView& w = open();
    choose(QStringLiteral("A.DAT"));
    ASSERT_EQ(w.data().count(), 4);
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);

    // Shared ownership through the lambda keeps the gate alive for as long as the window's read
    // threads can call it.
    auto gate = std::make_shared<ReadGate>();
    w.setReadSized([gate](const QString& path) { gate->hold(path); });
    QSignalSpy loaded(&w, &frmQZ415_GraphView::dataFileLoaded);
    click(QStringLiteral("B.DAT"));
    // The read of B is held after sizing, so the checks below see the window in the middle of a
    // read.
    ASSERT_TRUE(testsupport::waitFor([&] { return gate->isWaiting(QStringLiteral("B.DAT")); }, 10000));
    EXPECT_TRUE(w.isLoading());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Everything but the file list and the exit button is disabled while a read runs.
    for (QWidget* off : std::initializer_list<QWidget*>{w.lblFolder, w.Command1, w.Command2, w.btnToExcel, w.chb3D,
                                                       w.chbYaxis, w.btnPrint, w.txtG_Title, w.ChartFX1})
        EXPECT_FALSE(off->isEnabled()) << off->accessibleName().toStdString();
    EXPECT_TRUE(w.File1->isEnabled());
    EXPECT_TRUE(w.btnExit->isEnabled());
    // A paint counted after update() shows the event loop still runs while the read thread is
    // held.
    PaintCounter counter;
    w.lblFolder->installEventFilter(&counter);
    w.lblFolder->update();
    EXPECT_TRUE(testsupport::waitFor([&] { return counter.paints > 0; }, 5000)); // the window repaints
    w.lblFolder->removeEventFilter(&counter);
    // While B is held, the chart and data still hold A's 4 lines.
    EXPECT_EQ(w.data().count(), 4);

    // Another choice ends B's read: B never shows, A stays until C is read.
    click(QStringLiteral("C.DAT"));
    ASSERT_TRUE(testsupport::waitFor([&] { return gate->isWaiting(QStringLiteral("C.DAT")); }, 10000));
    // B is released only after C is already held, so B's read reaches its end while it has already
    // been replaced.
    gate->release(QStringLiteral("B.DAT"));
    QTest::qWait(300); // B's read, ended, comes to its end meanwhile
    EXPECT_TRUE(w.isLoading());
    // No dataFileLoaded signal and A's data still in place show that B's ended read was dropped.
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_EQ(w.data().count(), 4);
    EXPECT_EQ(shownY(0).size(), 4u);

    gate->release(QStringLiteral("C.DAT"));
    ASSERT_TRUE(testsupport::waitFor([&] { return loaded.count() == 1; }, 10000));
    // The signal carries the full path and true as its second argument for the read that finished.
    EXPECT_EQ(loaded.at(0).at(0).toString(), QDir(defaultData()).filePath(QStringLiteral("C.DAT")));
    EXPECT_TRUE(loaded.at(0).at(1).toBool());
    EXPECT_EQ(w.data().count(), 2);
    EXPECT_EQ(shownY(0), (std::vector<double>{40, 41}));
    // The wait cursor and the disabled controls are restored once C's read ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w.chb3D->isEnabled());
    EXPECT_TRUE(w.lblFolder->isEnabled());
    // A short wait that gives a late signal from B's read a chance to arrive; the count must stay
    // at 1.
    QTest::qWait(100);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(answers->asked.empty());
    // Releases any read still held so the window's threads can end when TearDown destroys it.
    gate->open();
}

// Close during a read ends it: the window closes at once, telling nothing,
// and its threads are done when it is destroyed.
TEST_F(GraphViewTest, ClosingTheWindowEndsTheReadUnderWay)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("A.DAT")), sampleLines(4, 1)));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("B.DAT")), sampleLines(3, 20)));
    frmQZ415_GraphView& w = open();
    choose(QStringLiteral("A.DAT"));
    auto gate = std::make_shared<ReadGate>();
    w.setReadSized([gate](const QString& path) { gate->hold(path); });
    QSignalSpy loaded(&w, &frmQZ415_GraphView::dataFileLoaded);
    click(QStringLiteral("B.DAT"));
    ASSERT_TRUE(testsupport::waitFor([&] { return gate->isWaiting(QStringLiteral("B.DAT")); }, 10000));

    // The setting is restored afterwards so other tests keep the application's usual behaviour.
    const bool quits = QApplication::quitOnLastWindowClosed();
    // Closing the only visible window would otherwise quit the application that runs the tests.
    QApplication::setQuitOnLastWindowClosed(false); // the tests' application goes on
    QTest::mouseClick(w.btnExit, Qt::LeftButton);
    QApplication::setQuitOnLastWindowClosed(quits);
    EXPECT_FALSE(w.isVisible());
    // Closing ends the read at once, before the held thread is released.
    EXPECT_FALSE(w.isLoading());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Opening the gate lets B's thread run on; within the next 100 ms it must neither emit nor
    // change the data.
    gate->open();
    QTest::qWait(100);
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_EQ(w.data().count(), 4);
    // Destruction waits for the read thread, so this must return once the gate is open.
    window.reset(); // waits for the read's thread
    EXPECT_TRUE(answers->asked.empty());
}

// A click on the file already chosen reads it again: a log still being
// written comes up to date.
TEST_F(GraphViewTest, AClickOnTheChosenFileReadsTheLinesAppendedSince)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    const QString path = QDir(defaultData()).filePath(QStringLiteral("LOG.DAT"));
    ASSERT_TRUE(writeFile(path, sampleLines(3, 1)));
    frmQZ415_GraphView& w = open();
    choose(QStringLiteral("LOG.DAT"));
    ASSERT_EQ(w.data().count(), 3);
    for (const int lines : {5, 8}) {
        // The file is rewritten longer each time, as a log would grow between clicks.
        ASSERT_TRUE(writeFile(path, sampleLines(lines, 1)));
        click(QStringLiteral("LOG.DAT"));
        // A click on the item already selected still starts a read; the wait ends once the count
        // matches the new line count.
        EXPECT_TRUE(testsupport::waitFor([&] { return w.data().count() == lines; }, 5000)) << lines;
        EXPECT_EQ(shownY(0).size(), std::size_t(lines));
        // The selection stays on the one file after it is read again.
        EXPECT_EQ(w.File1->selectedItems().size(), 1);
    }
    EXPECT_TRUE(answers->asked.empty());
}

// A listed file replaced by a FIFO: the read is refused at once with the
// file's name, the chart stays, and the window goes when it is destroyed
// (no read is left waiting for a writer).
TEST_F(GraphViewTest, AFifoInPlaceOfAListedFileIsRefusedAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    const QString fifo = QDir(defaultData()).filePath(QStringLiteral("B.DAT"));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("A.DAT")), sampleLines(4, 1)));
    ASSERT_TRUE(writeFile(fifo, sampleLines(2, 1)));
    frmQZ415_GraphView& w = open();
    choose(QStringLiteral("A.DAT"));
    ASSERT_TRUE(QFile::remove(fifo));
    // A FIFO with no writer; opening it for reading can block until a writer appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    click(QStringLiteral("B.DAT"));
    const bool ended = testsupport::waitFor([&] { return !w.isLoading(); }, 5000);
    // Clean-up path when the window is still reading after 5 seconds.
    if (!ended) {
        // Let the read held in its open go, so that the test ends.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // The test still fails when the read had to be released this way.
    ASSERT_TRUE(ended) << "the read waits on the FIFO";
    EXPECT_TRUE(told(QDir::toNativeSeparators(fifo)));
    EXPECT_EQ(w.data().count(), 4);
    EXPECT_EQ(shownY(0).size(), 4u);
    EXPECT_TRUE(w.isEnabled());
    // Destroying the window here shows that no read thread is left blocked on the FIFO.
    window.reset();
}

TEST_F(GraphViewTest, EmptyAndUnreadableFilesChartNothingAndDoNotCrash)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("EMPTY.DAT")), ""));
    // Binary bytes, lone CR and LF line ends and lines with too few fields give no data line at
    // all.
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("JUNK.DAT")), "\xff\xfe\x00\x01\rjunk\nmore\tjunk\r\n"));
    // Lines ending in LF alone are read like CR LF lines.
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("LF.DAT")), sampleLines(3, 5).replace("\r\n", "\n")));
    frmQZ415_GraphView& w = open();
    for (const char* name : {"EMPTY.DAT", "JUNK.DAT"}) {
        choose(QString::fromLatin1(name));
        // Empty and unreadable files give zero lines and every series empty, with no message.
        EXPECT_EQ(w.data().count(), 0) << name;
        for (int s = 0; s < 6; ++s)
            EXPECT_TRUE(shownY(s).empty()) << name;
    }
    choose(QStringLiteral("LF.DAT"));
    EXPECT_EQ(shownY(0), (std::vector<double>{5, 6, 7}));
    EXPECT_TRUE(answers->asked.empty());
}

TEST_F(GraphViewTest, ExportOfAFileThatVanishedIsToldAndOpensNothing)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    const QString data = QDir(defaultData()).filePath(QStringLiteral("QZ415_004.DAT"));
    ASSERT_TRUE(writeFile(data, sampleLines(2, 1)));
    frmQZ415_GraphView& w = open();
    choose(QStringLiteral("QZ415_004.DAT"));
    // The data file vanishes after it was charted, so export has nothing left to read.
    ASSERT_TRUE(QFile::remove(data));
    QTest::mouseClick(w.btnToExcel, Qt::LeftButton);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(told(QDir::toNativeSeparators(data)));
    // The message label stays hidden when the export fails.
    EXPECT_FALSE(w.lblMsg->isVisible());
}

TEST_F(GraphViewTest, ColoursComeFromTheFileAndAClickedCellIsSaved)
{
    // The colour file holds "series,colour" lines, series counted from 1 and colours packed as red
    // + 256·green + 65536·blue: 255 is pure red, 16711680 (255·65536) is pure blue.
    ASSERT_TRUE(writeFile(GraphSettings::colorFile(program()), "2,255\r\n5,16711680\r\n"));
    frmQZ415_GraphView& w = open();
    EXPECT_EQ(w.ChartFX1->seriesColor(1), QColor(255, 0, 0));
    EXPECT_EQ(w.ChartFX1->seriesColor(4), QColor(0, 0, 255));
    const QColor third = w.ChartFX1->seriesColor(2);

    QColor offered;
    // The colour chooser is replaced, so the test sees the colour offered and answers without a
    // dialog.
    w.setColorChooser([&](QWidget*, const QColor& initial) {
        offered = initial;
        return QColor(1, 2, 3);
    });
    clickCell(w.sprdColor_Graph, 3, 1);
    // Model column 3 is series index 2, so the chooser starts from that series' current colour.
    EXPECT_EQ(offered, third);
    EXPECT_EQ(w.ChartFX1->seriesColor(2), QColor(1, 2, 3));
    const QByteArray saved = readFile(GraphSettings::colorFile(program()));
    EXPECT_TRUE(saved.startsWith("1,")) << saved.constData();
    // QColor(1, 2, 3) is saved as 1 + 2·256 + 3·65536 = 197121; all six series are written, each
    // on its own CR LF line.
    EXPECT_TRUE(saved.contains("\r\n2,255\r\n3,197121\r\n4,")) << saved.constData();
    EXPECT_TRUE(saved.contains("\r\n5,16711680\r\n6,")) << saved.constData();

    // Cancel changes and writes nothing.
    ASSERT_TRUE(QFile::remove(GraphSettings::colorFile(program())));
    // An invalid QColor stands for Cancel: the colour stays and the file is not written again.
    w.setColorChooser([](QWidget*, const QColor&) { return QColor(); });
    clickCell(w.sprdColor_Graph, 1, 1);
    EXPECT_FALSE(QFile::exists(GraphSettings::colorFile(program())));

    // A program folder that cannot take the file: the user is told.
    w.setColorChooser([](QWidget*, const QColor&) { return QColor(9, 9, 9); });
    // The whole program folder is removed, so saving the colour file fails.
    ASSERT_TRUE(QDir(program()).removeRecursively());
    clickCell(w.sprdColor_Graph, 1, 1);
    // The new colour still reaches the chart even though saving it failed.
    EXPECT_EQ(w.ChartFX1->seriesColor(0), QColor(9, 9, 9));
    EXPECT_TRUE(told(QDir::toNativeSeparators(GraphSettings::colorFile(program()))));
}

TEST_F(GraphViewTest, AMalformedColourFileLeavesTheGridShowingTheChart)
{
    // A line without a comma among valid lines; 65280 is 255·256, pure green.
    ASSERT_TRUE(writeFile(GraphSettings::colorFile(program()), "1,65280\r\nbroken\r\n3,255\r\n"));
    frmQZ415_GraphView& w = open();
    EXPECT_EQ(w.ChartFX1->seriesColor(0), QColor(0, 255, 0));
    // Whatever the file held, each colour cell c shows the colour series c-1 actually has.
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(w.sprdColor_Graph->spread().backColor(c, 1), w.ChartFX1->seriesColor(c - 1)) << c;
}

TEST_F(GraphViewTest, VisibilityIsSavedAtEachClickAndComesBack)
{
    frmQZ415_GraphView& w = open();
    // A click near the left edge of the check toggles series 1; the visibility file is written
    // right away.
    QTest::mouseClick(w.sprdUseItem[1], Qt::LeftButton, {}, QPoint(5, w.sprdUseItem[1]->height() / 2));
    EXPECT_FALSE(w.ChartFX1->isSeriesVisible(1));
    EXPECT_TRUE(QFile::exists(GraphSettings::useItemFile(program())));

    frmQZ415_GraphView& again = open();
    EXPECT_FALSE(again.ChartFX1->isSeriesVisible(1));
    // The reloaded check shows 0 for the hidden series.
    EXPECT_EQ(again.sprdUseItem[1]->value(), 0);
    for (int s : {0, 2, 3, 4, 5})
        EXPECT_TRUE(again.ChartFX1->isSeriesVisible(s)) << s;

    // A damaged file shows every series.
    ASSERT_TRUE(writeFile(GraphSettings::useItemFile(program()), "garbage"));
    frmQZ415_GraphView& third = open();
    EXPECT_TRUE(third.ChartFX1->isSeriesVisible(1));
}

TEST_F(GraphViewTest, MarginsAreSavedWhenTheGridLosesTheFocus)
{
    frmQZ415_GraphView& w = open();
    // The window must be active so that focus moves between its grid and list.
    w.activateWindow();
    ASSERT_NO_FATAL_FAILURE(typeMargin(w, 1, QStringLiteral("10")));
    // Committing a cell does not save; the margin file is written only when the grid loses focus.
    EXPECT_FALSE(QFile::exists(GraphSettings::marginFile(program())));
    w.File1->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(GraphSettings::marginFile(program())); }, 2000));

    frmQZ415_GraphView& again = open();
    EXPECT_EQ(again.sprdMargin->spread().text(1, 1), QStringLiteral("10"));

    // A window that goes while the grid still has the focus saves it too.
    again.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
    ASSERT_NO_FATAL_FAILURE(typeMargin(again, 2, QStringLiteral("12")));
    ASSERT_TRUE(again.sprdMargin->dataView()->hasFocus());
    // Destroying the window while the grid still has focus also saves the margins.
    window.reset();
    // A one-row, four-column spread, matching the margin grid, read back from the saved file.
    Spread saved(4, 1);
    ASSERT_TRUE(GraphSettings::loadGrid(GraphSettings::marginFile(program()), saved));
    EXPECT_EQ(saved.text(2, 1), QStringLiteral("12"));
}

TEST_F(GraphViewTest, PrintsLandscapeWithTheMarginsToPdf)
{
    Spread margins(4, 1);
    // Columns 1 and 2 hold 10 and columns 3 and 4 hold 20; the page ends up with 10 mm top and
    // bottom and 20 mm left and right margins.
    for (int c = 1; c <= 4; ++c)
        margins.setText(c, 1, c <= 2 ? QStringLiteral("10") : QStringLiteral("20"));
    ASSERT_TRUE(GraphSettings::saveGrid(GraphSettings::marginFile(program()), margins));
    frmQZ415_GraphView& w = open();
    const QString pdf = QDir(homeDir.path()).filePath(QStringLiteral("chart.pdf"));
    QPageLayout layout;
    // The print dialog is replaced: it records the layout the window set and sends the output to a
    // PDF file.
    w.setPrintDialog([&](QWidget*, QPrinter& printer) {
        layout = printer.pageLayout();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    QTest::mouseClick(w.btnPrint, Qt::LeftButton);
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    const QMarginsF m = layout.margins(QPageLayout::Inch);
    // 10 mm / 25.4 = 0.3937 in and 20 mm / 25.4 = 0.7874 in, checked to within a thousandth of an
    // inch.
    EXPECT_NEAR(m.top(), 0.3937, 1e-3);
    EXPECT_NEAR(m.bottom(), 0.3937, 1e-3);
    EXPECT_NEAR(m.left(), 0.7874, 1e-3);
    EXPECT_NEAR(m.right(), 0.7874, 1e-3);
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));
    EXPECT_TRUE(answers->asked.empty());

    // A printer that cannot be written: the user is told.
    w.setPrintDialog([&](QWidget*, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // A file inside a folder that does not exist, so the printer cannot write it.
        printer.setOutputFileName(QDir(homeDir.path()).filePath(QStringLiteral("gone/chart.pdf")));
        return true;
    });
    QTest::mouseClick(w.btnPrint, Qt::LeftButton);
    EXPECT_TRUE(told(QStringLiteral("chart.pdf")));
    ASSERT_FALSE(answers->asked.empty());
    EXPECT_EQ(answers->asked.back().kind, MessageBoxes::Kind::Warning); // as the other write failures

    // The disk fills while the PDF is written: the earlier file stays whole
    // under its name, nothing else is left beside it, and the user is told why.
    const QByteArray earlier = readFile(pdf);
    w.setPrintDialog([&](QWidget*, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    {
        // Writes to chart.pdf fail with ENOSPC once 4000 bytes are written; the braces limit the
        // Scope to this one click.
        faultfs::Scope full({"write", "chart.pdf", "ENOSPC", 4000});
        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
    }
    EXPECT_EQ(answers->asked.back().kind, MessageBoxes::Kind::Warning);
    // The message is built the same way as every other write failure: a caption, the path and the
    // system's reason.
    EXPECT_EQ(answers->asked.back().text, WholeFile::failureText(QStringLiteral("인쇄할 수 없습니다."), pdf,
                                                                 QStringLiteral("No space left on device")));
    EXPECT_EQ(readFile(pdf), earlier);
    // Hidden files count too, so a leftover partial or temporary copy matching *chart* would show
    // up in the list.
    EXPECT_EQ(QDir(homeDir.path()).entryList({QStringLiteral("*chart*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("chart.pdf")});
}

TEST_F(GraphViewTest, ExportWritesAWorkbookAndOpensIt)
{
    // The sheet is read back with the unzip tool, so the test is skipped where it is missing.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("QZ415_003.DAT")), sampleLines(3, 20)));
    frmQZ415_GraphView& w = open();
    // With no file chosen, export does nothing and starts nothing.
    QTest::mouseClick(w.btnToExcel, Qt::LeftButton); // no file chosen: nothing
    EXPECT_TRUE(started.isEmpty());

    choose(QStringLiteral("QZ415_003.DAT"));
    QTest::mouseClick(w.btnToExcel, Qt::LeftButton);
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started.first().startsWith(QStringLiteral("xdg-open ")));
    // mid(9) removes "xdg-open " (9 characters), leaving the workbook path.
    const QString book = started.first().mid(9);
    EXPECT_TRUE(book.endsWith(QStringLiteral("/QZ415_003.xlsx")));
    EXPECT_FALSE(w.lblMsg->isVisible());
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), book, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(sheet.contains(QStringLiteral("일련번호")));
    // D is the fourth column, the first value after serial, date and time; row 4 is the third data
    // line under one header row, so it holds 20 + 2 = 22.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"D4\"><v>22</v></c>"))) << sheet.toStdString();
    // The workbook's folder is removed so it does not stay behind after the test.
    QDir(QFileInfo(book).absolutePath()).removeRecursively();
}

TEST_F(GraphViewTest, PictureGoesToTheClipboardAndABitmapFile)
{
    frmQZ415_GraphView& w = open();
    const QString bmp = QDir(homeDir.path()).filePath(QStringLiteral("chart.BMP"));
    // The save-file request is answered with this path.
    answers->paths = {bmp};
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(answers->asked[0].kind, MessageBoxes::Kind::SaveFile);
    const QByteArray bytes = readFile(bmp);
    // A bitmap starts with "BM" and has at least a 54-byte header, so a file of 54 bytes or fewer
    // holds no pixels.
    ASSERT_GT(bytes.size(), 54);
    EXPECT_TRUE(bytes.startsWith("BM"));
    const QImage saved = QImage::fromData(bytes, "BMP");
    // The picture has the chart's size in device pixels, which is its widget size times the device
    // pixel ratio.
    EXPECT_EQ(saved.size(), w.ChartFX1->size() * w.ChartFX1->devicePixelRatioF());
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), saved.size());

    // Cancelled: nothing; not writable: told.
    answers->paths = {QString()};
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    answers->paths = {QDir(homeDir.path()).filePath(QStringLiteral("gone/chart.BMP"))};
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_TRUE(told(QStringLiteral("chart.BMP")));
}

TEST_F(GraphViewTest, HelpOpensTheHelpFileThroughTheShell)
{
    frmQZ415_GraphView& w = open();
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    // The help file does not exist yet, so the launcher's fallback gets its path and nothing is
    // started.
    EXPECT_EQ(refused, QStringList{QDir(program()).filePath(QStringLiteral("Help/ZirovIved V103.chm"))});
    ASSERT_TRUE(QDir(program()).mkpath(QStringLiteral("Help")));
    ASSERT_TRUE(writeFile(QDir(program()).filePath(QStringLiteral("Help/ZirovIved V103.chm")), "help"));
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    ASSERT_EQ(started.size(), 1);
    // Once the file exists, the same click hands it to the starter exactly once.
    EXPECT_TRUE(started.first().endsWith(QStringLiteral("Help/ZirovIved V103.chm")));
}

TEST_F(GraphViewTest, AxisLimitsActOnTheirOwnAxis)
{
    frmQZ415_GraphView& w = open();
    // The limit boxes stay hidden until the axis check is ticked.
    EXPECT_FALSE(w.txtY2Max->isVisible());
    QTest::mouseClick(w.chbYaxis, Qt::LeftButton, {}, QPoint(5, w.chbYaxis->height() / 2));
    ASSERT_TRUE(w.txtY2Max->isVisible());
    const double leftMax = w.ChartFX1->axisMax(ChartView::Left);
    // Right max gets "80" and right min gets "abc"; each is committed with Enter after its old
    // text is selected.
    for (auto [box, text] : {std::pair{w.txtY2Max, "80"}, std::pair{w.txtY2Min, "abc"}}) {
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(text));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    QApplication::processEvents();
    // Called for its side effect: pending axis changes are applied before the axis is read.
    w.ChartFX1->shownPoints(0); // draws what is pending
    EXPECT_EQ(w.ChartFX1->axisMax(ChartView::Right), 80);
    // A text that is no number sets the limit to 0.
    EXPECT_EQ(w.ChartFX1->axisMin(ChartView::Right), 0); // a text that is no number is 0
    EXPECT_EQ(w.ChartFX1->axisMax(ChartView::Left), leftMax);

    QTest::mouseClick(w.chbYaxis, Qt::LeftButton, {}, QPoint(5, w.chbYaxis->height() / 2));
    EXPECT_FALSE(w.txtY2Max->isVisible());
    // Unticking hides the boxes but keeps the limits already set.
    EXPECT_EQ(w.ChartFX1->axisMax(ChartView::Right), 80);
}

// Series that lie at their extremes for a whole file (humidity output at 20.0,
// its set value at 60.0) are drawn inside the axis ends, never on the axis line
// or the frame; hiding a series fits its axis to the others; typed limits stay
// exactly as typed, also for the next file.
TEST_F(GraphViewTest, TheAxesLeaveTheDataExtremesInView)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    QByteArray bytes;
    // Ten lines with fixed extremes: series 0 stays at 25, series 1 runs 25..79, series 2 runs
    // 0..90, series 3 stays at 60, series 4 runs 30..48 and series 5 stays at 20.
    for (int i = 0; i < 10; ++i)
        bytes += QByteArray::number(i + 1).rightJustified(8, '0') + "\t2026/12/16\t09:0" + QByteArray::number(i)
                 + ":00\t25.00\t" + QByteArray::number(25 + 6 * i) + ".00\t" + QByteArray::number(10 * i)
                 + ".00\t60.0\t" + QByteArray::number(30 + 2 * i) + ".0\t20.0\r\n";
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("EDGES.DAT")), bytes));
    frmQZ415_GraphView& w = open();
    choose(QStringLiteral("EDGES.DAT"));
    ASSERT_EQ(w.data().count(), 10);

    // Checks that the axis reaches past the data by more than 1% of its span at both ends and is
    // less than twice the data's range; for the left axis that is 0..90, so the span must stay
    // under 180.
    const auto inside = [&](ChartView::Axis axis, double low, double high) {
        w.ChartFX1->shownPoints(0); // draws what is pending
        const double min = w.ChartFX1->axisMin(axis), max = w.ChartFX1->axisMax(axis);
        const double room = (max - min) / 100; // a pixel of a chart 100 pixels high
        EXPECT_LT(min, low - room) << axis;
        EXPECT_GT(max, high + room) << axis;
        EXPECT_LT(max - min, 2 * (high - low)) << axis << ": the data fills most of the axis";
    };
    // The left axis carries series 0..2, so the data spans 0..90.
    inside(ChartView::Left, 0, 90);
    // The right axis carries series 3..5, so it runs from the constant 20 to the constant 60.
    inside(ChartView::Right, 20, 60);

    // Without the set value at 60 the right axis fits the present value and output.
    QTest::mouseClick(w.sprdUseItem[3], Qt::LeftButton, {}, QPoint(5, w.sprdUseItem[3]->height() / 2));
    ASSERT_FALSE(w.ChartFX1->isSeriesVisible(3));
    // With series 3 hidden, the right axis fits 20..48 only, so its maximum falls below 60.
    inside(ChartView::Right, 20, 48);
    EXPECT_LT(w.ChartFX1->axisMax(ChartView::Right), 60);
    // The second click shows series 3 again before the limits are typed.
    QTest::mouseClick(w.sprdUseItem[3], Qt::LeftButton, {}, QPoint(5, w.sprdUseItem[3]->height() / 2));

    QTest::mouseClick(w.chbYaxis, Qt::LeftButton, {}, QPoint(5, w.chbYaxis->height() / 2));
    for (auto [box, text] : {std::pair{w.txtY2Max, "60"}, std::pair{w.txtY2Min, "20"}}) {
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(text));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    // Pass 0 checks the typed limits; pass 1 checks them again after the same file is read once
    // more.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        w.ChartFX1->shownPoints(0);
        EXPECT_EQ(w.ChartFX1->axisMin(ChartView::Right), 20);
        EXPECT_EQ(w.ChartFX1->axisMax(ChartView::Right), 60);
        inside(ChartView::Left, 0, 90);
        // The same file again: the typed limits hold, the left axis is fitted again.
        w.File1->clearSelection();
        choose(QStringLiteral("EDGES.DAT"));
    }
}

TEST_F(GraphViewTest, AxisLimitBoxesStandBesideTheChart)
{
    frmQZ415_GraphView& w = open();
    QTest::mouseClick(w.chbYaxis, Qt::LeftButton, {}, QPoint(5, w.chbYaxis->height() / 2));
    QTest::mouseClick(w.chbScroll, Qt::LeftButton, {}, QPoint(5, w.chbScroll->height() / 2));
    ASSERT_TRUE(w.txtYMax->isVisible());
    QApplication::processEvents();
    // Maps a control's rectangle into window coordinates, so the boxes and the chart can be
    // compared even when they have different parents.
    auto inWindow = [&w](const QWidget* c) { return QRect(c->mapTo(&w, QPoint(0, 0)), c->size()); };
    const QRect chart = inWindow(w.ChartFX1);
    for (const MyText* box : {w.txtYMax, w.txtYMin, w.txtY2Max, w.txtY2Min})
        EXPECT_FALSE(inWindow(box).intersects(chart)) << box->accessibleName().toStdString();
    // The left-axis boxes end at or before the chart's left edge and the right-axis boxes start at
    // or after its right edge.
    EXPECT_LE(inWindow(w.txtYMax).right(), chart.left());
    EXPECT_LE(inWindow(w.txtYMin).right(), chart.left());
    EXPECT_GE(inWindow(w.txtY2Max).left(), chart.right());
    EXPECT_GE(inWindow(w.txtY2Min).left(), chart.right());
    // At the chart's top and bottom edge.
    EXPECT_EQ(inWindow(w.txtYMax).top(), chart.top());
    EXPECT_EQ(inWindow(w.txtY2Max).top(), chart.top());
    EXPECT_EQ(inWindow(w.txtYMin).bottom(), chart.bottom());
    EXPECT_EQ(inWindow(w.txtY2Min).bottom(), chart.bottom());
}

TEST_F(GraphViewTest, GraphSetupControlsActOnTheChart)
{
    frmQZ415_GraphView& w = open();
    auto click = [](QWidget* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2)); };
    click(w.chb3D);
    EXPECT_TRUE(w.ChartFX1->isThreeD());
    click(w.chbScroll);
    EXPECT_TRUE(w.ChartFX1->isScrollBarVisible());
    click(w.chbZoom);
    EXPECT_FALSE(w.ChartFX1->isZoomEnabled());
    click(w.chbBorder);
    EXPECT_TRUE(w.ChartFX1->isBorderVisible());
    w.setColorChooser([](QWidget*, const QColor&) { return QColor(0, 0, 255); });
    QTest::mouseClick(w.lblColor_Border, Qt::LeftButton);
    EXPECT_EQ(w.ChartFX1->borderColor(), QColor(0, 0, 255));
    w.cmbThick->setCurrentIndex(1);
    // The second entry of the thickness list sets a line width of 2.
    EXPECT_EQ(w.ChartFX1->lineWidth(), 2);
    w.txtG_Title->lineEdit()->setFocus();
    QTest::keyClicks(w.txtG_Title->lineEdit(), QStringLiteral("Chamber 1"));
    QTest::keyClick(w.txtG_Title->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(w.ChartFX1->title(), QStringLiteral("Chamber 1"));
}

TEST_F(GraphViewTest, FolderChooserStoresTheFolderAndRefreshesTheList)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("OLD.DAT")), sampleLines(2, 1)));
    QTemporaryDir other;
    ASSERT_TRUE(writeFile(QDir(other.path()).filePath(QStringLiteral("NEW_001.DAT")), "x"));
    frmQZ415_GraphView& w = open();
    choose(QStringLiteral("OLD.DAT"));

    QString startedOn;
    // Clicking the folder label opens the chooser as a modal dialog and blocks; this zero-delay
    // timer runs inside that dialog's event loop and drives it.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<frmSelect_Folder*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        startedOn = chooser->folder();
        chooser->chooseFolder(other.path());
        QTest::mouseClick(chooser->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(w.lblFolder, Qt::LeftButton);
    // The chooser starts on the program folder, shown with native separators, not on the data
    // folder.
    EXPECT_EQ(startedOn, QDir::toNativeSeparators(program())); // the chooser starts on the program folder
    EXPECT_EQ(GraphSettings::loadFolder(program()), other.path());
    EXPECT_EQ(w.lblFolder->text(), other.path());
    // The list is refreshed through the event loop, so the test waits up to 2 seconds for the new
    // folder's one file.
    ASSERT_TRUE(testsupport::waitFor([&] { return listed() == QStringList{QStringLiteral("NEW_001.DAT")}; }, 2000));
    // The chart keeps the 2 lines of OLD.DAT even though its folder is no longer listed.
    EXPECT_EQ(w.data().count(), 2); // the chart keeps the old file

    // Cancel changes nothing.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<frmSelect_Folder*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        chooser->chooseFolder(defaultData());
        QTest::mouseClick(chooser->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(w.lblFolder, Qt::LeftButton);
    // Cancel leaves the stored folder as it was.
    EXPECT_EQ(GraphSettings::loadFolder(program()), other.path());
}

TEST_F(GraphViewTest, FolderChooserOpensWithItsFolderSelectedAndInView)
{
    // A folder deep enough that the tree has to open and scroll to show it.
    QString deep = program();
    // Twelve nested levels so the tree has to expand many rows to reach the folder.
    for (int i = 0; i < 12; ++i)
        deep = QDir(deep).filePath(QStringLiteral("level%1").arg(i));
    ASSERT_TRUE(QDir().mkpath(deep));
    // Forty siblings named a00..a39 push the deep folder below the first screen of the tree.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(QDir().mkpath(QDir(program()).filePath(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')))));
    frmSelect_Folder chooser(deep);
    chooser.show();
    // The row must be current, selected, point at the deep folder, and have both its top and
    // bottom edge inside the viewport, tested 8 pixels in from the left.
    auto shown = [&] {
        const QModelIndex current = chooser.Dir1->currentIndex();
        return current.isValid() && chooser.Dir1->selectionModel()->isSelected(current)
            && QDir::cleanPath(current.data(QFileSystemModel::FilePathRole).toString()) == QDir::cleanPath(deep)
            && chooser.Dir1->viewport()->rect().contains(chooser.Dir1->visualRect(current).topLeft() + QPoint(8, 0))
            && chooser.Dir1->viewport()->rect().contains(chooser.Dir1->visualRect(current).bottomLeft() + QPoint(8, 0));
    };
    // The file system model fills in over time, so the check is polled for up to 10 seconds.
    EXPECT_TRUE(testsupport::waitFor(shown, 10000));
    EXPECT_EQ(chooser.folder(), QDir::toNativeSeparators(deep));
}

// Every control a user can reach has a name a screen reader says.
TEST_F(GraphViewTest, EveryReachableControlHasAName)
{
    // Each helper returns an empty string when it finds nothing; otherwise the string lists what
    // it found.
    EXPECT_EQ(testsupport::unnamedControls(&open()), "");
    EXPECT_EQ(testsupport::cutTexts(window.get()), "");
    // Every window must fit within 1280×720.
    EXPECT_EQ(testsupport::largerThan(window.get(), 1280, 720), "");
    frmSelect_Folder chooser(program());
    chooser.show();
    EXPECT_EQ(testsupport::unnamedControls(&chooser), "");
    EXPECT_EQ(testsupport::cutTexts(&chooser), "");
    EXPECT_EQ(testsupport::largerThan(&chooser, 1280, 720), "");
}

// Every file Plotwise writes, under the faults a user meets: the earlier file stays byte for byte, the user
// is told the file and the system's reason, and nothing half-written is left beside it.
TEST_F(GraphViewTest, AFailedWriteKeepsTheEarlierFileAndTellsThePathAndReason)
{
    QTemporaryDir chosenFolder;
    const QString bmp = QDir(homeDir.path()).filePath(QStringLiteral("chart.BMP"));
    struct Writer {
        const char* name;
        QString path;
        QString what;
        std::function<void(frmQZ415_GraphView&)> act;
    };
    const QString settings = QStringLiteral("설정 파일을 저장할 수 없습니다.");
    // Five writers, each with its file path, message caption and the action that makes the window
    // write it.
    const Writer writers[] = {
        {"colours", GraphSettings::colorFile(program()), settings,
         [&](frmQZ415_GraphView& w) {
             w.setColorChooser([](QWidget*, const QColor&) { return QColor(1, 2, 3); });
             clickCell(w.sprdColor_Graph, 2, 1);
         }},
        {"visibility", GraphSettings::useItemFile(program()), settings,
         [&](frmQZ415_GraphView& w) {
             QTest::mouseClick(w.sprdUseItem[2], Qt::LeftButton, {}, QPoint(5, w.sprdUseItem[2]->height() / 2));
         }},
        {"margins", GraphSettings::marginFile(program()), settings,
         [&](frmQZ415_GraphView& w) {
             // Margins are saved when the grid loses focus, so focus is moved to the list and the
             // test waits for the failure message.
             ASSERT_NO_FATAL_FAILURE(typeMargin(w, 2, QStringLiteral("7")));
             w.File1->setFocus();
             ASSERT_TRUE(testsupport::waitFor([&] { return !answers->asked.empty(); }, 5000));
         }},
        {"folder", GraphSettings::folderFile(program()), settings,
         [&](frmQZ415_GraphView& w) {
             // The same zero-delay timer as in the chooser test drives the modal folder chooser
             // opened by the label click.
             QTimer::singleShot(0, [&] {
                 auto* chooser = qobject_cast<frmSelect_Folder*>(QApplication::activeModalWidget());
                 ASSERT_NE(chooser, nullptr);
                 chooser->chooseFolder(chosenFolder.path());
                 QTest::mouseClick(chooser->btnOK, Qt::LeftButton);
             });
             QTest::mouseClick(w.lblFolder, Qt::LeftButton);
         }},
        {"chart picture", bmp, QStringLiteral("그림을 저장할 수 없습니다."),
         [&](frmQZ415_GraphView& w) {
             answers->paths = {bmp};
             QTest::mouseClick(w.Command1, Qt::LeftButton);
         }},
    };
    struct Fault {
        const char* name;
        std::function<faultfs::Fault(const QString& file)> make;
        const char* reason;
    };
    // Three faults: a write that runs out of space after 3 bytes, an fdatasync that fails with
    // EIO, and a folder that is read-only.
    const Fault faults[] = {
        {"disk full after 3 bytes",
         [](const QString& f) { return faultfs::Fault("write", QFileInfo(f).fileName().toUtf8(), "ENOSPC", 3); },
         "No space left on device"},
        {"failed fdatasync", [](const QString& f) { return faultfs::Fault("fdatasync", QFileInfo(f).fileName().toUtf8(), "EIO"); },
         "Input/output error"},
        {"read-only folder", [](const QString& f) { return faultfs::Fault::readOnly(QFileInfo(f).absolutePath()); },
         "Read-only file system"},
    };
    frmQZ415_GraphView& w = open();
    // The margin writer needs an active window for the focus change that saves the grid.
    w.activateWindow();
    // 5 writers × 3 faults give 15 cases, each named "writer, fault" in every failure report.
    for (const Writer& writer : writers) {
        for (const Fault& fault : faults) {
            const std::string name = std::string(writer.name) + ", " + fault.name;
            // Each case first writes a known earlier file, so any change to it shows.
            const QByteArray earlier = "earlier " + QByteArray(writer.name) + "\r\n";
            ASSERT_TRUE(writeFile(writer.path, earlier)) << name;
            // Earlier messages are cleared, so the one checked below comes from this case.
            answers->asked.clear();
            {
                // The fault is armed only for this block, so the checks below run with the file
                // system back to normal.
                faultfs::Scope armed(fault.make(writer.path));
                writer.act(w);
            }
            EXPECT_EQ(readFile(writer.path), earlier) << name;
            ASSERT_FALSE(answers->asked.empty()) << name;
            const MessageBoxes::Request& told = answers->asked.back();
            EXPECT_EQ(told.kind, MessageBoxes::Kind::Warning) << name;
            EXPECT_EQ(told.text, WholeFile::failureText(writer.what, writer.path, QString::fromUtf8(fault.reason)))
                << name << ": " << told.text.toStdString();
            const QString file = QFileInfo(writer.path).fileName();
            // Only the target file may match *name* in its folder, counting hidden files, so no
            // temporary or partial copy is left.
            EXPECT_EQ(QDir(QFileInfo(writer.path).absolutePath())
                          .entryList({QLatin1Char('*') + file + QLatin1Char('*')}, QDir::Files | QDir::Hidden),
                      QStringList{file})
                << name;
        }
    }
}

// The workbook is renamed to its name only when whole: a refused rename leaves nothing and tells why.
TEST_F(GraphViewTest, AWorkbookThatCannotBeFinishedLeavesNothingAndTellsWhy)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("QZ415_004.DAT")), sampleLines(3, 20)));
    frmQZ415_GraphView& w = open();
    choose(QStringLiteral("QZ415_004.DAT"));
    {
        // Renaming the finished workbook to its name fails, so the export cannot complete.
        faultfs::Scope refused({"rename", "QZ415_004.xlsx", "ENOSPC"});
        QTest::mouseClick(w.btnToExcel, Qt::LeftButton);
    }
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(answers->asked.size(), 1u);
    const QString text = answers->asked[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("엑셀 파일을 만들 수 없습니다.\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("QZ415_004.xlsx\nNo space left on device"))) << text.toStdString();
    // The second line of the message is the workbook path; its folder must be gone afterwards.
    const QString book = text.section(QLatin1Char('\n'), 1, 1);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(book).absolutePath())) << book.toStdString();
}

// A temporary folder that takes no new folder (read-only): the message names it and gives the system's reason.
TEST_F(GraphViewTest, AnExportWithAReadOnlyTemporaryFolderSaysWhy)
{
    ASSERT_TRUE(QDir().mkpath(defaultData()));
    ASSERT_TRUE(writeFile(QDir(defaultData()).filePath(QStringLiteral("QZ415_005.DAT")), sampleLines(3, 20)));
    frmQZ415_GraphView& w = open();
    choose(QStringLiteral("QZ415_005.DAT"));
    {
        // The temporary folder takes no new folder, so export fails before anything is written.
        faultfs::Scope readOnly(faultfs::Fault::readOnly(QDir::tempPath()));
        QTest::mouseClick(w.btnToExcel, Qt::LeftButton);
    }
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(answers->asked[0].kind, MessageBoxes::Kind::Warning);
    // The message names the temporary folder itself, since that is where creating the folder
    // failed.
    EXPECT_EQ(answers->asked[0].text, WholeFile::failureText(QStringLiteral("엑셀 파일을 만들 수 없습니다."),
                                                             QDir::tempPath(), QStringLiteral("Read-only file system")));
}

// Keyboard sweep of the viewer and its folder chooser: no default button,
// Enter in each box and keys on the data grid set off nothing.
TEST_F(GraphViewTest, KeyboardSweepFindsNothing)
{
    frmQZ415_GraphView& w = open();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The sweep and the whole-number entry check each return an empty string when they find
    // nothing.
    EXPECT_EQ(testsupport::keyboardSweep(&w), "");
    EXPECT_EQ(testsupport::pointInEveryWholeNumberEntry(&w), "");
    frmSelect_Folder chooser(program());
    chooser.show();
    chooser.activateWindow();
    // The chooser is swept on its own, once it is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    EXPECT_EQ(testsupport::keyboardSweep(&chooser), "");
}
