// The digital output editor: grid cells to user parameters and words, the
// settings brought within their bounds before they are encoded, the enabling
// of the cells and the redraw from the store.

#include "SysEditorKit.h"
#include "frmQZ415SYS_DO.h"

#include <QTableView>

namespace {

using syskit::Posted;

class DoEditor : public syskit::EditorTest {
protected:
    std::unique_ptr<frmQZ415SYS_DO> w;
    // Every parameter of the window seeded with a word no entry gives.
    void openWith(const std::map<int, int>& values)
    {
        std::map<int, int> all;
        for (int n = 104; n <= 157; ++n)
            all[n] = 12345;
        for (const auto& [n, v] : values)
            all[n] = v;
        w.reset();
        w = openOn<frmQZ415SYS_DO>({}, all);
        link.clearWaiting();
    }
    QString cell(int col, int row) const { return w->sprdDO->spread().text(col, row); }
};

TEST_F(DoEditor, RedrawSplitsTheWordsAndShowsTheSettings)
{
    openWith({{104, 773}, {154, 2 * 256 + 17}, {150, 519}, {133, 3015}, {139, 1250}, {137, 12}, {145, 600}});
    struct Shown {
        int col, row;
        const char* text;
    };
    for (const Shown& c : {Shown{1, 1, "5"}, Shown{2, 1, "3"}, Shown{0, 21, "센서단선"}, Shown{1, 21, "17"},
                           Shown{2, 21, "2"}, Shown{1, 36, "7"}, Shown{2, 36, "2"}, Shown{3, 27, "15.0"},
                           Shown{3, 29, "12.0"}, Shown{3, 30, "25.0"}, Shown{3, 33, "600"}, Shown{4, 27, "[℃]"},
                           Shown{4, 35, "분"}, Shown{3, 1, ""}})
        EXPECT_EQ(cell(c.col, c.row), QString::fromUtf8(c.text)) << c.col << "," << c.row;

    // The controller's values after a read-back.
    setUP({{104, 9 * 256 + 99}, {133, 2000}});
    refresh(*w);
    EXPECT_EQ(cell(1, 1), QStringLiteral("99"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("9"));
    EXPECT_EQ(cell(3, 27), QStringLiteral("-1000.0"));
    EXPECT_EQ(posted(), Posted{}); // a redraw never writes
}

TEST_F(DoEditor, CaptionsHeadersAndMergedCells)
{
    openWith({});
    SpreadWidget* g = w->sprdDO;
    EXPECT_EQ(g->rowHeaderColumnCount(), 2);
    EXPECT_EQ(g->headerText(0, -1), QStringLiteral("구분"));
    EXPECT_EQ(g->headerText(0, 0), QStringLiteral("항목"));
    EXPECT_EQ(g->headerText(0, 1), QStringLiteral("Relay"));
    EXPECT_EQ(g->headerText(0, 2), QStringLiteral("O/C"));
    EXPECT_EQ(g->headerText(0, 3), QStringLiteral("설정"));
    EXPECT_EQ(g->headerView()->columnSpan(0, 3), 2);
    struct Group {
        int row, rows;
        const char* caption;
    };
    for (const Group& c : {Group{1, 8, "DO구성설정 1"}, Group{9, 8, "DO구성설정 2"}, Group{17, 10, "DO구성설정 3"},
                           Group{27, 6, "DO구성설정 4"}, Group{33, 4, "DO구성설정 5"}}) {
        EXPECT_EQ(g->rowHeaderText(-1, c.row), QString::fromUtf8(c.caption));
        EXPECT_EQ(g->dataView()->rowSpan(c.row - 1, g->viewColumn(-1)), c.rows) << c.row;
    }
    EXPECT_EQ(g->dataView()->columnSpan(25, 3), 2);  // row 26: columns 3 and 4 one cell
    EXPECT_EQ(g->dataView()->columnSpan(26, 3), 1);  // row 27: a setting and its unit
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("D/O 구성 설정"));
}

TEST_F(DoEditor, EnablingOfTheCells)
{
    openWith({});
    const QAbstractItemModel* m = w->sprdDO->dataView()->model();
    const auto editable = [&](int col, int row) { return bool(m->index(row - 1, col).flags() & Qt::ItemIsEditable); };
    for (int row : {1, 21, 26, 27, 36}) {
        EXPECT_TRUE(editable(1, row)) << row;
        EXPECT_TRUE(editable(2, row)) << row;
        EXPECT_EQ(editable(3, row), row >= 27) << row;
        EXPECT_FALSE(editable(4, row)) << row;
        EXPECT_FALSE(m->index(row - 1, w->sprdDO->viewColumn(-1)).flags() & Qt::ItemIsEditable) << row;
    }
    // The number cells stand right, the unit beside them left.
    const auto alignment = [&](int col, int row) {
        return m->index(row - 1, w->sprdDO->viewColumn(col)).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask;
    };
    for (int col : {1, 2, 3})
        EXPECT_EQ(alignment(col, 27), Qt::AlignRight) << col;
    EXPECT_EQ(alignment(4, 27), 0);
}

TEST_F(DoEditor, AssignmentWordsFromTheRelayAndOcCells)
{
    openWith({{104, 773}, {154, 2 * 256 + 17}, {150, 2 * 256 + 30}, {152, 0}, {153, 0}, {155, 0}, {156, 0},
              {157, 0}, {111, 0}, {119, 0}, {123, 0}});
    struct Case {
        int col, row;
        const char* typed;
        const char* relay; // the cells as written
        const char* oc;
        Posted post;
    };
    const Case cases[] = {
        {1, 1, "6", "6", "3", {104, 3, 6}},       // "I/S 1"
        {2, 1, "0", "6", "0", {104, 0, 6}},
        {2, 21, "4", "17", "4", {154, 4, 17}},    // "센서단선"
        {1, 22, "1", "1", "0", {152, 0, 1}},      // "T.RUN"
        {1, 23, "2", "2", "0", {153, 0, 2}},      // "H.RUN"
        {2, 24, "5", "0", "5", {155, 5, 0}},      // "RUN/STOP"
        {1, 25, "3", "3", "0", {156, 0, 3}},      // "WAIT"
        {1, 26, "4", "4", "0", {157, 0, 4}},      // "HOLD"
        {1, 8, "9", "9", "0", {111, 0, 9}},       // "I/S 8"
        {1, 16, "10", "10", "0", {119, 0, 10}},   // "T/S 8"
        {2, 20, "1", "0", "1", {123, 1, 0}},      // "경보4"
        {1, 36, "7", "7", "2", {150, 2, 7}},      // "PROG. 종료": 519
        {1, 27, "11", "11", "9", {132, 9, 11}},   // the stored O/C 48 (12345) is written as 9
        // The cells within their limits: no word wraps.
        {1, 1, "150", "99", "0", {104, 0, 99}},
        {2, 1, "300", "99", "9", {104, 9, 99}},
        {2, 1, "-3", "99", "0", {104, 0, 99}},
        {1, 1, "7.5", "8", "0", {104, 0, 8}}, // a whole number: rounded half to even
    };
    for (const Case& c : cases) {
        const QString held = up(c.post.index);
        editCell(w->sprdDO, c.col, c.row, QString::fromUtf8(c.typed));
        goToCell(w->sprdDO, 3 - c.col, c.row);
        EXPECT_EQ(posted(), c.post) << c.row << ":" << c.typed;
        EXPECT_EQ(up(c.post.index), held) << c.typed; // the controller's until it takes it
        EXPECT_EQ(cell(1, c.row), QString::fromUtf8(c.relay)) << c.typed;
        EXPECT_EQ(cell(2, c.row), QString::fromUtf8(c.oc)) << c.typed;
    }
}

// Each setting entry, the cell after the check and the word written; the
// entries beyond a row's bounds, or beyond what its word carries, are
// brought to the nearer bound before the encoding.
TEST_F(DoEditor, SettingsAreBoundedBeforeTheyAreEncoded)
{
    openWith({});
    struct Case {
        int row;
        const char* typed;
        const char* shown;
        Posted post;
    };
    const Case cases[] = {
        {27, "-20.0", "-20.0", {133, 11, 164}},   // 2980
        {27, "12.5", "12.5", {133, 11, 196}},     // 3012.5 -> 3012
        {27, "1200", "999.9", {133, 15, 160}},    // 3999.9 -> 4000
        {27, "-1200", "-999.9", {133, 7, 208}},   // 2000.1 -> 2000
        {28, "45", "45", {135, 0, 45}},
        {28, "1000", "999", {135, 3, 231}},
        {29, "12.5", "12.5", {137, 0, 12}},
        {29, "1000", "999.9", {137, 3, 232}},     // 999.9 -> 1000
        {29, "-5", "0.0", {137, 0, 0}},           // no negative word
        {30, "5.5", "5.5", {139, 4, 31}},         // 1055
        {30, "-150", "-100.0", {139, 0, 0}},
        {30, "1000", "999.9", {139, 42, 247}},    // 10999
        {32, "5.5", "5.5", {143, 4, 31}},
        {32, "-100.1", "-100.0", {143, 0, 0}},
        {33, "600", "600", {145, 2, 88}},
        {33, "70000", "65535", {145, 255, 255}},
        {33, "-1", "0", {145, 0, 0}},
        {34, "-7", "0", {147, 0, 0}},
        {35, "2000", "999", {149, 3, 231}},
        {36, "99999", "65535", {151, 255, 255}},
        {36, "120", "120", {151, 0, 120}},
    };
    for (const Case& c : cases)
        expectCellEntry(w->sprdDO, 3, c.row, c.typed, c.shown, c.post, 1);
}

TEST_F(DoEditor, LeavingWithoutAChangeWritesNothing)
{
    openWith({{104, 773}, {133, 3015}});
    for (int row : {1, 26, 27, 36})
        for (int col : {1, 2, 3, 4}) {
            goToCell(w->sprdDO, col, row);
            goToCell(w->sprdDO, col == 4 ? 3 : col + 1, row);
            EXPECT_EQ(posted(), Posted{}) << col << "," << row;
        }
    // Entering the shown value again is no change of the word: the cell shows
    // the stored value at once.
    expectCellEntry(w->sprdDO, 3, 27, "15", "15.0", {}, 1);
    editCell(w->sprdDO, 1, 1, QStringLiteral("5"));
    goToCell(w->sprdDO, 2, 1);
    EXPECT_EQ(posted(), Posted{});
}

TEST_F(DoEditor, RedrawKeepsTheCellBeingTyped)
{
    openWith({{108, 0}, {141, 0}});
    editCell(w->sprdDO, 1, 5, QStringLiteral("42"));
    setUP({{108, 3 * 256 + 1}});
    refresh(*w);
    EXPECT_EQ(cell(1, 5), QStringLiteral("42"));
    EXPECT_EQ(cell(2, 5), QStringLiteral("3"));
    goToCell(w->sprdDO, 2, 5);
    EXPECT_EQ(posted(), (Posted{108, 3, 42}));

    editCell(w->sprdDO, 3, 31, QStringLiteral("77"));
    setUP({{141, 5}});
    refresh(*w);
    EXPECT_EQ(cell(3, 31), QStringLiteral("77"));
    goToCell(w->sprdDO, 1, 31);
    EXPECT_EQ(posted(), (Posted{141, 0, 77}));
}

} // namespace
