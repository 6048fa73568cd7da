/*
 * Checks how GraphSettings reads and writes the viewer's settings files in a fresh temporary
 * folder. It covers the folder file (first line only, CP949, CR LF), the chart colour file with
 * its Err.LOG entry for a damaged line, SplitRgb, and grid files loaded into a Spread. Each test
 * writes raw bytes with testsupport::writeFile, calls the loader, and compares what was returned
 * or applied. Failed saves are provoked by naming a folder that does not exist.
 */
#include "GraphSettings.h"
#include "Spread.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {
// Each test gets its own temporary folder, so settings and Err.LOG never carry over between tests.
class GraphSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path(); }
};
} // namespace

TEST_F(GraphSettingsTest, FolderFileReadsItsFirstLine)
{
    struct {
        const char* name;
        QByteArray bytes;
        std::optional<QString> folder;
    } cases[] = {
        {"one line, CR LF", "/media/usb/QZ415_DATA\r\n", QStringLiteral("/media/usb/QZ415_DATA")},
        {"first line only, LF", "/home/lab/data\nsecond\n", QStringLiteral("/home/lab/data")},
        {"no line end", "/data", QStringLiteral("/data")},
        {"CP949 name", "/home/lab/\xb5\xa5\xc0\xcc\xc5\xcd\r\n", QStringLiteral("/home/lab/데이터")},
        {"empty first line", "\r\n/data\r\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // Every case overwrites the same file. After the loop the file is removed, and a missing
        // file must also give nullopt.
        ASSERT_TRUE(writeFile(GraphSettings::folderFile(folder()), c.bytes));
        EXPECT_EQ(GraphSettings::loadFolder(folder()), c.folder) << c.name;
    }
    QFile::remove(GraphSettings::folderFile(folder()));
    EXPECT_EQ(GraphSettings::loadFolder(folder()), std::nullopt);
}

TEST_F(GraphSettingsTest, FolderFileIsWrittenInCp949WithCrLf)
{
    ASSERT_TRUE(GraphSettings::saveFolder(folder(), QStringLiteral("/home/lab/데이터")));
    EXPECT_EQ(readFile(GraphSettings::folderFile(folder())), QByteArray("/home/lab/\xb5\xa5\xc0\xcc\xc5\xcd\r\n"));
    // A name CP949 cannot hold is refused and the file keeps the last folder.
    EXPECT_FALSE(GraphSettings::saveFolder(folder(), QStringLiteral("/home/lab/\U0001F600")));
    EXPECT_EQ(GraphSettings::loadFolder(folder()), QStringLiteral("/home/lab/데이터"));
    // A program folder that vanished cannot take the file.
    EXPECT_FALSE(GraphSettings::saveFolder(QDir(folder()).filePath(QStringLiteral("gone")), QStringLiteral("/data")));
}

// Each case: the lines applied, whether the file was read whole, and the
// damaged line that ended the loading, logged in Err.LOG (0: none).
TEST_F(GraphSettingsTest, ColourFileLines)
{
    using Applied = std::vector<std::pair<int, QRgb>>;
    struct {
        const char* name;
        QByteArray bytes;
        bool whole;
        Applied applied;
        int loggedLine;
    } cases[] = {
        {"six lines", "1,255\r\n2,65280\r\n3,16711680\r\n4,0\r\n5,16777215\r\n6,8421504\r\n", true,
         {{1, qRgb(255, 0, 0)}, {2, qRgb(0, 255, 0)}, {3, qRgb(0, 0, 255)}, {4, qRgb(0, 0, 0)},
          {5, qRgb(255, 255, 255)}, {6, qRgb(128, 128, 128)}}, 0},
        {"fewer lines, LF", "3,16711680\n", true, {{3, qRgb(0, 0, 255)}}, 0},
        {"a series named twice, in file order", "2,255\r\n2,65280\r\n", true, {{2, qRgb(255, 0, 0)}, {2, qRgb(0, 255, 0)}}, 0},
        {"a line without a comma ends the loading", "1,255\r\nbroken\r\n2,255\r\n", false, {{1, qRgb(255, 0, 0)}}, 2},
        {"an empty line ends it too", "1,255\r\n\r\n2,255\r\n", false, {{1, qRgb(255, 0, 0)}}, 2},
        {"a colour out of range ends it", "1,255\r\n2,16777216\r\n", false, {{1, qRgb(255, 0, 0)}}, 2},
        {"a negative colour ends it", "1,-1\r\n", false, {}, 1},
        {"other series are passed over", "0,255\r\n7,255\r\n6,255\r\n", true, {{6, qRgb(255, 0, 0)}}, 0},
        {"blanks and text after numbers", " 4 , 65280 \r\n", true, {{4, qRgb(0, 255, 0)}}, 0},
        {"empty file", "", true, {}, 0},
        {"a colour that is no number ends it", "1,abc\r\n", false, {}, 1},
        {"an empty colour ends it", "2,\r\n", false, {}, 1},
        {"a colour with text behind ends it", "1,255\r\n2,12x\r\n", false, {{1, qRgb(255, 0, 0)}}, 2},
        {"a series that is no number ends it", "x,255\r\n", false, {}, 1},
    };
    const QString errLog = QDir(folder()).filePath(QStringLiteral("Err.LOG"));
    for (const auto& c : cases) {
        // Err.LOG is removed before each case, so its presence reflects only that case.
        QFile::remove(errLog);
        ASSERT_TRUE(writeFile(GraphSettings::colorFile(folder()), c.bytes));
        Applied applied;
        const bool whole = GraphSettings::loadChartColors(
            folder(), [&](int series, const QColor& color) { applied.emplace_back(series, color.rgb()); });
        EXPECT_EQ(whole, c.whole) << c.name;
        EXPECT_EQ(applied, c.applied) << c.name;
        const QByteArray logged = readFile(errLog);
        if (c.loggedLine == 0) {
            EXPECT_FALSE(QFile::exists(errLog)) << c.name;
        } else {
            // Exactly one CR LF entry must be logged, and it must end with the file name, the
            // refused line and the method's name. What comes before that is not checked.
            EXPECT_EQ(logged.count("\r\n"), 1) << c.name;
            EXPECT_TRUE(logged.endsWith(
                QStringLiteral(",ChartColor.CFG refused: line %1,LoadChartColors\r\n").arg(c.loggedLine).toUtf8()))
                << c.name << ": " << logged.toStdString();
        }
    }
    // A missing file is no damaged line.
    QFile::remove(errLog);
    QFile::remove(GraphSettings::colorFile(folder()));
    // A missing file returns false, applies nothing and logs nothing.
    EXPECT_FALSE(GraphSettings::loadChartColors(folder(), [](int, const QColor&) { ADD_FAILURE(); }));
    EXPECT_FALSE(QFile::exists(errLog));
}

TEST_F(GraphSettingsTest, ColourFileIsWrittenAsSixLines)
{
    // QColor(1, 2, 3) is written as 197121, which is 1 + 2·256 + 3·65536.
    const std::array<QColor, 6> colors{QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                       QColor(1, 2, 3),   QColor(255, 255, 255), QColor(0, 0, 0)};
    ASSERT_TRUE(GraphSettings::saveChartColors(folder(), colors));
    EXPECT_EQ(readFile(GraphSettings::colorFile(folder())),
              QByteArray("1,255\r\n2,65280\r\n3,16711680\r\n4,197121\r\n5,16777215\r\n6,0\r\n"));
    EXPECT_FALSE(GraphSettings::saveChartColors(QDir(folder()).filePath(QStringLiteral("gone")), colors));
}

TEST(GraphSettings, SplitRgb)
{
    struct {
        int colour, r, g, b;
    } cases[] = {{0, 0, 0, 0}, {255, 255, 0, 0}, {16711680, 0, 0, 255}, {197121, 1, 2, 3}, {16777215, 255, 255, 255},
                 {-1, -1, 0, 0}, {-65536, 0, 0, -1}};
    for (const auto& c : cases) {
        // The outputs start at 9, so each case shows that SplitRgb writes all three. Negative
        // colours are not wrapped into 0..255: -1 gives red -1, and -65536 gives blue -1.
        int r = 9, g = 9, b = 9;
        GraphSettings::SplitRgb(c.colour, &r, &g, &b);
        EXPECT_EQ(std::tie(r, g, b), std::tie(c.r, c.g, c.b)) << c.colour;
    }
}

TEST_F(GraphSettingsTest, GridFilesLoadOnlyIntoTheirShape)
{
    // The Spread indices start at 1, so this grid is 4 by 1 with cells 1 and 4 set.
    Spread margins(4, 1);
    margins.setText(1, 1, QStringLiteral("10"));
    margins.setText(4, 1, QStringLiteral("20"));
    const QString path = GraphSettings::marginFile(folder());
    ASSERT_TRUE(GraphSettings::saveGrid(path, margins));

    Spread loaded(4, 1);
    loaded.setText(2, 1, QStringLiteral("5"));
    // Loading replaces every cell: the preset 5 in cell 2 comes back empty.
    ASSERT_TRUE(GraphSettings::loadGrid(path, loaded));
    EXPECT_EQ(loaded.text(1, 1), QStringLiteral("10"));
    EXPECT_EQ(loaded.text(2, 1), QString());
    EXPECT_EQ(loaded.text(4, 1), QStringLiteral("20"));

    // Another grid's file, a damaged file or none leave the grid as it is.
    Spread useItems(6, 1);
    useItems.setText(3, 1, QStringLiteral("1"));
    // The 4-by-1 file does not fit a 6-by-1 grid, so the load fails and useItems keeps its 1.
    EXPECT_FALSE(GraphSettings::loadGrid(path, useItems));
    QByteArray damaged = readFile(path);
    // The margin file with one byte changed in the middle is stored under the use-item file's name
    // and loaded into a grid of the matching shape. The load fails, and loaded keeps the 10 it
    // already had.
    damaged[damaged.size() / 2] = 'X';
    ASSERT_TRUE(writeFile(GraphSettings::useItemFile(folder()), damaged));
    EXPECT_FALSE(GraphSettings::loadGrid(GraphSettings::useItemFile(folder()), loaded));
    EXPECT_FALSE(GraphSettings::loadGrid(QDir(folder()).filePath(QStringLiteral("none.CFG")), loaded));
    EXPECT_EQ(useItems.text(3, 1), QStringLiteral("1"));
    EXPECT_EQ(loaded.text(1, 1), QStringLiteral("10"));
    EXPECT_FALSE(GraphSettings::saveGrid(QDir(folder()).filePath(QStringLiteral("gone/PrintMargin.CFG")), margins));
}
