/*
 * Tests the Spread grid: its cells, colours, notes and column kinds, the grid file it saves and
 * loads, and its row and column edits. File tests save with saveGridFile into a temporary folder
 * per test and load with loadGridFile, or write hand-built bytes with testsupport::writeFile. A
 * Snapshot records every place, header row and column included, so a refused load can be shown to
 * leave the grid exactly as it was. A change listener that counts notifications shows the grid was
 * not touched even for a moment. Disk faults are injected with a faultfs::Scope around a save.
 */
#include "FaultInjection.h"
#include "Spread.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Everything a grid holds, for "left unchanged" and "came back" checks.
struct Snapshot {
    int cols = 0, rows = 0;
    std::vector<std::string> cells;
    std::vector<QString> colors, notes;
    std::vector<int> kinds;

    // Cells, colours and notes are stored row by row, each row from column 0 to cols.
    explicit Snapshot(const Spread& s) : cols(s.maxCols()), rows(s.maxRows())
    {
        // Indexes start at 0, so the header row and header column are captured too; a 4x3 grid
        // gives 5 x 4 = 20 entries in each vector.
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                cells.push_back(s.textUtf8(c, r));
                // An unset colour becomes an empty string and a set one #AARRGGBB, so both
                // set-versus-unset and alpha differences break equality.
                colors.push_back(s.backColor(c, r).isValid() ? s.backColor(c, r).name(QColor::HexArgb) : QString());
                notes.push_back(s.note(c, r));
            }
        for (int c = 0; c <= cols; ++c)
            kinds.push_back(int(s.columnKind(c)));
    }
    // Sizes are compared as well as vectors, because the vectors alone can match for different
    // shapes: 2x3 and 3x2 both hold 3 x 4 = 12 entries.
    bool operator==(const Snapshot& o) const
    {
        return cols == o.cols && rows == o.rows && cells == o.cells && colors == o.colors && notes == o.notes &&
               kinds == o.kinds;
    }
};

// A small grid with something in every kind of place.
Spread sampleGrid()
{
    // Puts text in the header row and the row-header column, a comma and a tab in the last cell
    // (4,3), a CRLF, a colour with alpha in the corner (0,0), a two-line note and two column
    // kinds.
    Spread s(4, 3);
    s.setText(1, 0, "항목");
    s.setText(0, 2, "행2");
    s.setText(1, 1, "12345");
    s.setText(4, 3, "끝, 마지막\t칸");
    s.setText(2, 2, "a\r\nb");
    s.setBackColor(2, 1, QColor(192, 255, 192));
    s.setBackColor(0, 0, QColor(1, 2, 3, 4));
    s.setNote(3, 2, "메모\n둘째 줄");
    s.setColumnKind(2, Spread::CellKind::Button);
    s.setColumnKind(4, Spread::CellKind::Date);
    return s;
}

class SpreadFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Each test gets a fresh temporary folder, so the default name never meets a file from another
    // test.
    QString path(const QString& name = "grid.SD") const { return dir.filePath(name); }
};

// Texts that stress the file's text encoding: separators, every kind of line break, backslashes
// that look like escapes, control bytes, lines that look like an end line or a row record, and
// non-ASCII text.
const char* const kTrickyTexts[] = {
    "12345",
    "한글 텍스트 가나다",
    "a,b,,c,",
    "tab\there\t",
    "\t",
    "line\r\nbreak\r\n",
    "lf\nonly",
    "cr\ronly",
    "back\\slash",
    "\\n is not a line break",
    "ends with \\",
    "\\x41",
    "  leading and trailing  ",
    "\x01\x02\x1f control",
    "end 0123456789abcdef",
    "r 1 1\tx",
    "\"quoted\"; 'single'",
    "emoji \xF0\x9F\x98\x80",
};

TEST_F(SpreadFileTest, EveryTextComesBackInBothModes)
{
    for (bool dataOnly : {true, false}) {
        for (const char* t : kTrickyTexts) {
            SCOPED_TRACE(std::string(dataOnly ? "data: " : "full: ") + t);
            Spread saved(3, 4);
            saved.setText(2, 3, QString::fromUtf8(t));
            // Cell (3,4) is the last cell of the grid, so the text also stands at the end of the
            // records.
            saved.setText(3, 4, QString::fromUtf8(t)); // last cell of the grid
            saved.setText(1, 1, QString::fromUtf8(t));
            ASSERT_TRUE(saved.saveGridFile(path(), dataOnly));
            Spread loaded(3, 4);
            // The file names no text for (1,2), so Snapshot equality shows that a load empties
            // cells the file leaves out.
            loaded.setText(1, 2, "old");
            ASSERT_TRUE(loaded.loadGridFile(path()));
            EXPECT_EQ(Snapshot(loaded), Snapshot(saved));
            EXPECT_EQ(loaded.text(2, 3), QString::fromUtf8(t));
        }
    }
}

TEST_F(SpreadFileTest, FullFileRestoresSizesAndSettings)
{
    const Spread saved = sampleGrid();
    ASSERT_TRUE(saved.saveGridFile(path(), false));

    // A default-constructed grid has no size of its own, so it takes 4 columns and 3 rows from the
    // full file.
    Spread loaded; // an empty grid takes the file's size
    ASSERT_TRUE(loaded.loadGridFile(path()));
    EXPECT_EQ(loaded.maxCols(), 4);
    EXPECT_EQ(loaded.maxRows(), 3);
    EXPECT_EQ(Snapshot(loaded), Snapshot(saved));
    // Alpha 4 survives the round trip, not only the RGB part.
    EXPECT_EQ(loaded.backColor(0, 0), QColor(1, 2, 3, 4));
    EXPECT_EQ(loaded.columnKind(2), Spread::CellKind::Button);
}

TEST_F(SpreadFileTest, DataOnlyFileKeepsSizesHeadersAndSettingsAndEmptiesUnnamedCells)
{
    Spread saved(3, 3);
    saved.setText(1, 1, "A");
    saved.setText(3, 2, "B");
    saved.setText(2, 0, "file header");
    saved.setBackColor(1, 1, Qt::red);
    ASSERT_TRUE(saved.saveGridFile(path(), true));

    // A 3x3 data file loaded into a 5x6 grid keeps the grid's size, headers, colours and column
    // kinds. The file's own colour at (1,1) is not taken, and cells the file does not name, such
    // as (5,6), are emptied.
    Spread loaded(5, 6);
    loaded.setText(2, 0, "grid header");
    loaded.setText(0, 4, "row header");
    loaded.setText(5, 6, "old");
    loaded.setText(1, 1, "old");
    loaded.setBackColor(2, 2, Qt::blue);
    loaded.setColumnKind(3, Spread::CellKind::Number);
    ASSERT_TRUE(loaded.loadGridFile(path()));

    EXPECT_EQ(loaded.maxCols(), 5);
    EXPECT_EQ(loaded.maxRows(), 6);
    EXPECT_EQ(loaded.text(1, 1), "A");
    EXPECT_EQ(loaded.text(3, 2), "B");
    EXPECT_EQ(loaded.text(5, 6), "");
    EXPECT_EQ(loaded.text(2, 0), "grid header");
    EXPECT_EQ(loaded.text(0, 4), "row header");
    EXPECT_EQ(loaded.backColor(2, 2), QColor(Qt::blue));
    EXPECT_FALSE(loaded.backColor(1, 1).isValid());
    EXPECT_EQ(loaded.columnKind(3), Spread::CellKind::Number);
}

TEST_F(SpreadFileTest, DataOnlyFileWithCellOutsideTheGridIsRefused)
{
    struct Case {
        int fileCols, fileRows, col, row, gridCols, gridRows;
    };
    // Each case saves a cell at (col,row) past the target grid's columns or rows, together with
    // (1,1), which fits. The whole load is refused, so not even the fitting cell is taken. The
    // third case puts column 2900 into a grid of 81 columns.
    const Case cases[] = {
        {5, 5, 5, 1, 4, 5}, // one column too far
        {5, 5, 1, 5, 5, 4}, // one row too far
        {2900, 300, 2900, 300, 81, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row << " into " << c.gridCols << "x" << c.gridRows);
        Spread saved(c.fileCols, c.fileRows);
        saved.setText(1, 1, "fits");
        saved.setText(c.col, c.row, "too far");
        ASSERT_TRUE(saved.saveGridFile(path(), true));
        Spread grid(c.gridCols, c.gridRows);
        grid.setText(1, 1, "kept");
        const Snapshot before(grid);
        EXPECT_FALSE(grid.loadGridFile(path()));
        EXPECT_EQ(Snapshot(grid), before);
    }
}

TEST_F(SpreadFileTest, DataOnlyFileFromALargerGridLoadsWhenItsCellsFit)
{
    // Only cells that hold text are checked against the grid, so a 10x10 file whose one cell is
    // (2,2) fits a 2x2 grid, and the grid keeps its 2 columns.
    Spread saved(10, 10);
    saved.setText(2, 2, "x");
    ASSERT_TRUE(saved.saveGridFile(path(), true));
    Spread grid(2, 2);
    ASSERT_TRUE(grid.loadGridFile(path()));
    EXPECT_EQ(grid.text(2, 2), "x");
    EXPECT_EQ(grid.maxCols(), 2);
}

// A load that fails must leave every cell, size and setting as it was.
void expectRefusedAndUnchanged(const QString& file)
{
    // Starts from a fresh sampleGrid each call. A listener count of zero shows that no cell was
    // written and restored during the failed load.
    Spread grid = sampleGrid();
    const Snapshot before(grid);
    int changes = 0;
    grid.setChangeListener([&](int, int) { ++changes; });
    EXPECT_FALSE(grid.loadGridFile(file));
    EXPECT_EQ(Snapshot(grid), before);
    EXPECT_EQ(changes, 0);
}

TEST_F(SpreadFileTest, MissingForeignAndEmptyFilesAreRefused)
{
    expectRefusedAndUnchanged(path("missing.PD"));
    // A folder path, which cannot be read as a file.
    expectRefusedAndUnchanged(dir.path()); // a folder
    // Besides empty, blank, free-text and CSV bytes, two files have the right header and size: one
    // stops there and one adds an end line it was not made with.
    const QByteArray foreign[] = {
        "",
        "\n",
        "hello\n",
        "1,2,3\r\n4,5,6\r\n",
        "QZ415-GRIDFILE 1 full\nsize 1 1\n",
        "QZ415-GRIDFILE 1 full\nsize 1 1\nend 0000000000000000\n",
    };
    for (const QByteArray& bytes : foreign) {
        SCOPED_TRACE(bytes.toStdString());
        ASSERT_TRUE(testsupport::writeFile(path("foreign"), bytes));
        expectRefusedAndUnchanged(path("foreign"));
    }
}

// A grid file as another program could write it: header, size, records, and
// the end line with the right sum.
QByteArray handMadeFile(const QByteArray& body)
{
    // Hashes the body byte by byte: XOR the byte in, then multiply by the constant, wrapping at 64
    // bits. The result is written as lowercase hex padded to 16 digits, so a 15-digit value gets
    // one leading zero. The end line itself is not hashed.
    std::uint64_t h = 1469598103934665603ull;
    for (char c : body) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return body + "end " + QByteArray::number(qulonglong(h), 16).rightJustified(16, '0') + "\n";
}

TEST_F(SpreadFileTest, AFullFileOfAnotherSizeIsRefusedByASizedGrid)
{
    // The grid is sampleGrid, 4x3. A full file must match that size exactly; a 4095x4095 size, a
    // 0x0 size and a 4x4 size are each refused.
    const QByteArray bodies[] = {
        "QZ415-GRIDFILE 1 full\nsize 4095 4095\n",          // a tiny file declaring 16 million cells
        "QZ415-GRIDFILE 1 full\nsize 0 0\n",                // would leave the grid without cells
        "QZ415-GRIDFILE 1 full\nsize 4 4\nr 1 1\tx\n",      // one row more than the grid
    };
    for (const QByteArray& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        ASSERT_TRUE(testsupport::writeFile(path("other"), handMadeFile(body)));
        expectRefusedAndUnchanged(path("other"));
    }
    // The same size loads.
    ASSERT_TRUE(testsupport::writeFile(path("same"), handMadeFile("QZ415-GRIDFILE 1 full\nsize 4 3\nr 1 1\tx\n")));
    // "size 4 3" matches sampleGrid, so the record replaces "12345" at (1,1) with "x".
    Spread grid = sampleGrid();
    EXPECT_TRUE(grid.loadGridFile(path("same")));
    EXPECT_EQ(grid.text(1, 1), "x");
}

// Files with a right sum whose fault lies after good records: nothing of
// them is loaded.
TEST_F(SpreadFileTest, AFaultAfterGoodRecordsLoadsNothing)
{
    // A record "r <col> <row>" is followed by tab-separated texts that fill that row from that
    // column rightward. So "r 2 1\ta\tb\tc\td\te" reaches column 6 of a 4-column grid. Each body
    // opens with a good record, so the listener count shows that it was not applied either.
    const QByteArray bodies[] = {
        "QZ415-GRIDFILE 1 full\nsize 4 3\nr 1 1\tnew\tnew\nr 3 1\tok\tbad \\q escape\n",
        "QZ415-GRIDFILE 1 full\nsize 4 3\nr 1 1\tnew\nr 2 1\tcut escape \\x4\n",
        "QZ415-GRIDFILE 1 full\nsize 4 3\nr 1 1\tnew\nr 2 1\traw \x01 control\n",
        "QZ415-GRIDFILE 1 full\nsize 4 3\nr 1 1\tnew\nr 2 1\ta\tb\tc\td\te\n",   // a cell past the size
        "QZ415-GRIDFILE 1 full\nsize 4 3\nr 1 1\tnew\nr 4 1\tx\n",              // a row past the size
        "QZ415-GRIDFILE 1 full\nsize 4 3\nr 1 1\tnew\nback 1 1 ff00ff\n",       // a short colour
        "QZ415-GRIDFILE 1 full\nsize 4 3\nr 1 1\tnew\nnote 1 1 \n",             // an empty note
        "QZ415-GRIDFILE 1 full\nsize 4 3\nr 1 1\tnew\nkind 1 Texts\n",
        "QZ415-GRIDFILE 1 full\nsize 4 3\nr 1 1\tnew\nr 2 1 x\n",
        "QZ415-GRIDFILE 1 data\nsize 4 3\nr 1 1\tnew\nr 2 0\theader\n",         // data files hold no headers
        "QZ415-GRIDFILE 1 data\nsize 4 3\nr 1 1\tnew\nkind 1 Date\n",          // nor settings
    };
    for (const QByteArray& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        // handMadeFile gives each body its right sum, so the refusal has to come from reading the
        // records.
        ASSERT_TRUE(testsupport::writeFile(path("late"), handMadeFile(body)));
        expectRefusedAndUnchanged(path("late"));
    }
}

TEST_F(SpreadFileTest, ACheckedFileLoadsOnlyIntoAGridOfTheSizeItWasCheckedAgainst)
{
    Spread saved(3, 2);
    saved.setText(3, 2, "셋");
    ASSERT_TRUE(saved.saveGridFile(path(), true));

    Spread grid(3, 2);
    grid.setText(1, 1, "old");
    Spread::CheckedGridFile file;
    // The check fills file, and the grid is left as it was.
    ASSERT_TRUE(grid.checkGridFile(path(), file));
    EXPECT_EQ(grid.text(1, 1), "old"); // the check changes nothing

    Spread wider(4, 2);
    wider.setText(1, 1, "old");
    const Snapshot before(wider);
    // The file was checked against a 3x2 grid, so a 4x2 grid refuses it without change.
    EXPECT_FALSE(wider.takeGridFile(file));
    EXPECT_EQ(Snapshot(wider), before);
    // An empty CheckedGridFile is refused.
    EXPECT_FALSE(grid.takeGridFile(Spread::CheckedGridFile()));
    EXPECT_EQ(grid.text(1, 1), "old");

    // The data file names only (3,2), so taking it empties "old" at (1,1).
    ASSERT_TRUE(grid.takeGridFile(file));
    EXPECT_EQ(grid.text(1, 1), "");
    EXPECT_EQ(grid.text(3, 2), "셋");
}

TEST_F(SpreadFileTest, EveryTruncationIsRefused)
{
    for (bool dataOnly : {true, false}) {
        Spread saved = sampleGrid();
        ASSERT_TRUE(saved.saveGridFile(path(), dataOnly));
        const QByteArray whole = testsupport::readFile(path());
        ASSERT_FALSE(whole.isEmpty());
        // Every proper prefix, from zero bytes up to the file missing only its final byte, in both
        // modes.
        for (int n = 0; n < whole.size(); ++n) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(testsupport::writeFile(path("cut"), whole.left(n)));
            expectRefusedAndUnchanged(path("cut"));
        }
    }
}

TEST_F(SpreadFileTest, EveryChangedByteIsRefused)
{
    Spread saved = sampleGrid();
    ASSERT_TRUE(saved.saveGridFile(path(), false));
    const QByteArray whole = testsupport::readFile(path());
    for (int i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray bad = whole;
        // XOR with 0x04 flips one bit: 'r' (0x72) becomes 'v' (0x76) and '1' (0x31) becomes '5'
        // (0x35). The loop covers every byte, the end line's digits included.
        bad[i] = char(bad[i] ^ 0x04);
        ASSERT_TRUE(testsupport::writeFile(path("bad"), bad));
        expectRefusedAndUnchanged(path("bad"));
    }
    // Bytes added after the end line make a foreign file too.
    ASSERT_TRUE(testsupport::writeFile(path("bad"), whole + "r 1 1\tx\n"));
    expectRefusedAndUnchanged(path("bad"));
}

TEST_F(SpreadFileTest, SaveIntoReadOnlyFolderFailsAndKeepsThePreviousFile)
{
    const QString sub = dir.filePath("ro");
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString file = sub + "/LastPData_7.SD";
    Spread first(2, 2);
    first.setText(1, 1, "first");
    ASSERT_TRUE(first.saveGridFile(file, false));
    const QByteArray before = testsupport::readFile(file);

    ASSERT_TRUE(QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The mode alone does not show whether the folder binds this user, so the real write access is
    // asked for.
    const bool stillWritable = ::access(sub.toLocal8Bit().constData(), W_OK) == 0;
    Spread second(3, 3);
    second.setText(1, 1, "second");
    // The save is tried only when the folder really refuses writing.
    const bool saved = stillWritable ? true : second.saveGridFile(file, false);
    // Write permission comes back before the skip and the checks, so QTemporaryDir can still
    // remove the folder.
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (stillWritable)
        GTEST_SKIP() << "folder permissions do not bind this user (root)";
    EXPECT_FALSE(saved);
    EXPECT_EQ(testsupport::readFile(file), before);
    // Hidden is listed too, so a leftover temporary whose name starts with a dot would fail this
    // check.
    EXPECT_EQ(QDir(sub).entryList(QDir::Files | QDir::Hidden), QStringList{"LastPData_7.SD"});
}

// A full disk (at once or in the last bytes), a failed flush or a read-only folder, for root too: the save
// fails with the system's reason, the previous file stays byte for byte and no temporary is left.
TEST_F(SpreadFileTest, SaveThatFailsOnTheDiskKeepsThePreviousFileAndSaysWhy)
{
    const QString file = dir.filePath("LastPData_7.SD");
    Spread first(2, 2);
    first.setText(1, 1, "first");
    ASSERT_TRUE(first.saveGridFile(file, false));
    const QByteArray before = testsupport::readFile(file);
    // 40 rows of 60 '가', each 3 bytes in UTF-8, give about 7200 bytes of cell text.
    Spread second(40, 40);
    for (int r = 1; r <= 40; ++r)
        second.setText(1, r, QString(60, QChar(u'가')));
    // gridFileBytes(false) gives the bytes a full save would write, so the second case's fault
    // position follows the real file length.
    const qint64 size = second.gridFileBytes(false).size();

    struct Case {
        const char* label;
        faultfs::Fault fault;
        const char* reason;
    };
    // Each reason is the system's message for ENOSPC, EIO or EROFS.
    const Case cases[] = {
        {"disk full", {"write", "LastPData_7.SD", "ENOSPC"}, "No space left on device"},
        {"disk full in the last bytes", {"write", "LastPData_7.SD", "ENOSPC", size - 3}, "No space left on device"},
        {"flush fails", {"fdatasync", "LastPData_7.SD", "EIO"}, "Input/output error"},
        {"read-only folder", faultfs::Fault::readOnly(dir.path()), "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString reason;
        {
            // The scope lives only in this block, so reading the file back below runs outside it.
            faultfs::Scope scope(c.fault);
            EXPECT_FALSE(second.saveGridFile(file, false, &reason));
        }
        EXPECT_EQ(reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(testsupport::readFile(file), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"LastPData_7.SD"});
    }
}

TEST_F(SpreadFileTest, SaveThatCannotReplaceTheTargetFailsAndLeavesNoTemporaryFile)
{
    // The target name is taken by a folder, which no rename replaces.
    const QString target = dir.filePath("taken");
    // The folder has a child, so the target name is taken by a folder that is not empty.
    ASSERT_TRUE(QDir().mkpath(target + "/inside"));
    Spread grid(2, 2);
    grid.setText(1, 1, "x");
    EXPECT_FALSE(grid.saveGridFile(target, true));
    EXPECT_TRUE(QFileInfo(target).isDir());
    // QDir::Files leaves the folder out of the list, so an empty list means no temporary file
    // remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    // A path whose parent folders do not exist fails as well.
    EXPECT_FALSE(grid.saveGridFile(dir.filePath("no/such/folder/file"), true));
}

TEST(SpreadTest, CellsOutsideTheGridReadEmptyAndIgnoreWrites)
{
    Spread s(2, 2);
    s.setText(3, 1, "x");
    s.setText(1, 3, "x");
    s.setText(-1, 0, "x");
    s.setBackColor(3, 3, Qt::red);
    EXPECT_EQ(s.text(3, 1), "");
    EXPECT_EQ(s.textUtf8(-1, 0), "");
    EXPECT_FALSE(s.backColor(3, 3).isValid());
    // Equality with a fresh 2x2 grid shows that no out-of-range write landed anywhere, negative
    // indexes included.
    EXPECT_EQ(Snapshot(s), Snapshot(Spread(2, 2)));
}

// Cell texts name their original place, so every move can be checked.
Spread labelled(int cols, int rows)
{
    // Fills every place, row 0 and column 0 included, with "c,r".
    Spread s(cols, rows);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            s.setText(c, r, QString("%1,%2").arg(c).arg(r));
    return s;
}

TEST(SpreadTest, InsertAndDeleteRowsMoveContentAndSettings)
{
    Spread s = labelled(2, 4);
    s.setBackColor(1, 3, Qt::red);
    s.setNote(2, 2, "n");
    // Two empty rows go in before row 2: the old row 2 moves to row 4, and the colour at (1,3)
    // moves to (1,5).
    s.insertRows(2, 2);
    EXPECT_EQ(s.maxRows(), 6);
    const char* expectCol1[] = {"1,0", "1,1", "", "", "1,2", "1,3", "1,4"};
    for (int r = 0; r <= 6; ++r)
        EXPECT_EQ(s.text(1, r), expectCol1[r]) << r;
    EXPECT_EQ(s.backColor(1, 5), QColor(Qt::red));
    EXPECT_FALSE(s.backColor(1, 3).isValid());
    EXPECT_EQ(s.note(2, 4), "n");

    // Rows 1 to 3 hold "1,1" and the two inserted rows; with them gone, maxRows falls from 6 to 3
    // and the red colour moves to (1,2).
    s.deleteRows(1, 3); // rows 1, 2, 3: "1,1" and the two new ones
    EXPECT_EQ(s.maxRows(), 3);
    const char* afterDelete[] = {"1,0", "1,2", "1,3", "1,4"};
    for (int r = 0; r <= 3; ++r)
        EXPECT_EQ(s.text(1, r), afterDelete[r]) << r;
    EXPECT_EQ(s.backColor(1, 2), QColor(Qt::red));
    EXPECT_EQ(s.note(2, 1), "n");

    // Inserting at maxRows + 1 = 4 appends an empty last row.
    s.insertRows(4, 1); // append behind the last row
    EXPECT_EQ(s.maxRows(), 4);
    EXPECT_EQ(s.text(1, 3), "1,4");
    EXPECT_EQ(s.text(1, 4), "");
    // Rows 2 to 101 are clipped to rows 2 to 4, which leaves row 1 ("1,2"); the red colour at
    // (1,2) goes with its row.
    s.deleteRows(2, 100); // clipped to the grid
    EXPECT_EQ(s.maxRows(), 1);
    EXPECT_EQ(s.text(1, 1), "1,2");
    EXPECT_FALSE(s.backColor(1, 2).isValid());
}

TEST(SpreadTest, InsertAndDeleteColumnsMoveContentKindsAndSettings)
{
    Spread s = labelled(4, 1);
    s.setColumnKind(3, Spread::CellKind::Button);
    s.setBackColor(3, 1, Qt::green);
    // An empty column goes in at 2: the old columns 2 and 3 become 3 and 4, and the Button kind
    // and green colour move with column 3.
    s.insertCols(2, 1);
    EXPECT_EQ(s.maxCols(), 5);
    const char* row1[] = {"0,1", "1,1", "", "2,1", "3,1", "4,1"};
    for (int c = 0; c <= 5; ++c)
        EXPECT_EQ(s.text(c, 1), row1[c]) << c;
    EXPECT_EQ(s.text(4, 0), "3,0");
    EXPECT_EQ(s.columnKind(4), Spread::CellKind::Button);
    // Column 3 now holds the old column 2, whose kind was Text.
    EXPECT_EQ(s.columnKind(3), Spread::CellKind::Text);
    EXPECT_EQ(s.backColor(4, 1), QColor(Qt::green));

    // Removes column 1 ("1,1") and the inserted empty column, so the Button column becomes 2.
    s.deleteCols(1, 2);
    EXPECT_EQ(s.maxCols(), 3);
    const char* afterDelete[] = {"0,1", "2,1", "3,1", "4,1"};
    for (int c = 0; c <= 3; ++c)
        EXPECT_EQ(s.text(c, 1), afterDelete[c]) << c;
    EXPECT_EQ(s.columnKind(2), Spread::CellKind::Button);
    EXPECT_EQ(s.backColor(2, 1), QColor(Qt::green));

    s.deleteCols(2, 1); // the button column goes with its kind
    EXPECT_EQ(s.columnKind(2), Spread::CellKind::Text);
    EXPECT_FALSE(s.backColor(2, 1).isValid());
}

TEST(SpreadTest, ResizeKeepsWhatFitsAndDropsTheRest)
{
    Spread s = labelled(3, 3);
    s.setBackColor(3, 3, Qt::red);
    s.setColumnKind(3, Spread::CellKind::Time);
    // Column 3 is dropped and row 4 is added empty.
    s.resize(2, 4);
    EXPECT_EQ(s.text(2, 3), "2,3");
    EXPECT_EQ(s.text(2, 4), "");
    EXPECT_EQ(s.text(3, 3), "");
    // Growing again brings back no text, colour or kind for column 3; the kind returns to Text.
    s.resize(3, 3);
    EXPECT_EQ(s.text(3, 3), "");
    EXPECT_FALSE(s.backColor(3, 3).isValid());
    EXPECT_EQ(s.columnKind(3), Spread::CellKind::Text);
    // A 0x0 grid still keeps the corner place (0,0).
    s.setMaxCols(0);
    s.setMaxRows(0);
    EXPECT_EQ(s.text(0, 0), "0,0");
}

TEST(SpreadTest, ClearRangeIsInclusiveAndClipped)
{
    Spread s = labelled(3, 3);
    // The corners may come in any order; here (3,3) to (2,2) clears the four cells between them.
    s.clearRange(3, 3, 2, 2); // corners in any order
    EXPECT_EQ(s.text(2, 2), "");
    EXPECT_EQ(s.text(3, 3), "");
    EXPECT_EQ(s.text(1, 2), "1,2");
    // Columns -5 to 99 are clipped to 0 to 3, so all of row 3 is cleared, column 0 included.
    s.clearRange(-5, 3, 99, 3);
    for (int c = 0; c <= 3; ++c)
        EXPECT_EQ(s.text(c, 3), "");
    EXPECT_EQ(s.text(1, 2), "1,2");
    s.clear();
    EXPECT_EQ(Snapshot(s), Snapshot(Spread(3, 3)));
}

TEST(SpreadTest, ListenerHearsCellChangesAndWholeGridChanges)
{
    Spread s(3, 3);
    std::vector<std::pair<int, int>> heard;
    s.setChangeListener([&](int c, int r) { heard.emplace_back(c, r); });
    s.setText(2, 3, "x");
    s.setTextUtf8(1, 1, "y");
    s.setBackColor(3, 1, Qt::red);
    // A change to the whole grid is reported as (-1,-1), not cell by cell.
    s.insertRows(1);
    // A write outside the grid is ignored and reports nothing.
    s.setText(9, 9, "outside");
    const std::vector<std::pair<int, int>> expected{{2, 3}, {1, 1}, {3, 1}, {-1, -1}};
    EXPECT_EQ(heard, expected);
}

} // namespace
