// The inner-signal editor: the grid drawn from parameters 183 to 238, the
// button cells and their refusals, the range and delay cells, and the
// direction pictures of the program folder.

#include "SysEditorKit.h"
#include "frmQZ415SYS_Inner.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

using syskit::Posted;

class InnerEditor : public syskit::EditorTest {
protected:
    QTemporaryDir pictures;
    std::unique_ptr<frmQZ415SYS_Inner> w;

    void SetUp() override
    {
        // Four pictures told apart by their colour.
        const std::pair<const char*, QColor> files[] = {{"HYS1_ON.BMP", Qt::red},
                                                        {"HYS1_OFF.BMP", Qt::green},
                                                        {"HYS2_ON.BMP", Qt::blue},
                                                        {"HYS2_OFF.BMP", Qt::yellow}};
        for (const auto& [name, color] : files) {
            QImage image(8, 8, QImage::Format_RGB888);
            image.fill(color);
            ASSERT_TRUE(image.save(QDir(pictures.path()).filePath(QString::fromLatin1(name)), "BMP"));
        }
        folder = pictures.path();
    }
    void openWith(const std::map<int, int>& values)
    {
        w.reset();
        std::initializer_list<int> seeded = {185, 186, 188, 189, 206, 207, 208, 209, 210};
        w = openOn<frmQZ415SYS_Inner>(seeded, values);
    }
    QString cell(int col, int row) const { return w->sprdIS->spread().text(col, row); }
    int lit(int row, int first, int count) const
    {
        int found = -1;
        for (int i = 0; i < count; ++i)
            if (w->sprdIS->spread().backColor(first + i, row) == OptionButtons::chosenColor())
                found = found < 0 ? i : -2;
        return found;
    }
    QColor picture(int col, int row) const
    {
        const QPixmap p = w->sprdIS->cellPicture(col, row);
        return p.isNull() ? QColor() : p.toImage().pixelColor(0, 0);
    }
};

TEST_F(InnerEditor, Redraw)
{
    openWith({{183, 1}, {184, 3}, {185, 12550}, {186, 9500}, {187, 1}, {188, 2}, {189, 30},
              {190, 0}, {191, 2},
              {197, 5}, {198, 7}});
    EXPECT_EQ(w->sprdIS->headerText(0, 1), QStringLiteral("I/S대상설정"));
    EXPECT_EQ(w->sprdIS->headerText(1, 14), QStringLiteral("초"));
    // Signal 1.
    EXPECT_EQ(lit(1, 1, 3), 1);  // 온도
    EXPECT_EQ(lit(1, 4, 4), 3);  // PV2
    EXPECT_EQ(lit(1, 11, 2), 1); // 범위외
    EXPECT_EQ(cell(8, 1), QStringLiteral("-5"));
    EXPECT_EQ(cell(10, 1), QStringLiteral("25.5"));
    EXPECT_EQ(cell(13, 1), QStringLiteral("2"));
    EXPECT_EQ(cell(14, 1), QStringLiteral("30"));
    EXPECT_EQ(picture(11, 1), QColor(Qt::green)); // HYS1_OFF
    EXPECT_EQ(picture(12, 1), QColor(Qt::blue));  // HYS2_ON
    EXPECT_FALSE(w->sprdIS->isCellLocked(10, 1));
    // Signal 2 is off: nothing lit but "OFF", its cells take no entry.
    EXPECT_EQ(lit(2, 1, 3), 0);
    EXPECT_EQ(lit(2, 4, 4), -1);
    EXPECT_EQ(lit(2, 11, 2), -1);
    for (int col : {8, 10, 13, 14})
        EXPECT_TRUE(w->sprdIS->isCellLocked(col, 2)) << col;
    // Signal 3: any other word lights the last cell.
    EXPECT_EQ(lit(3, 1, 3), 2);
    EXPECT_EQ(lit(3, 4, 4), 3);

    // Another kind: the pictures go.
    setUP({{184, 0}});
    refresh(*w);
    EXPECT_EQ(lit(1, 4, 4), 0);
    EXPECT_FALSE(picture(11, 1).isValid());
    EXPECT_FALSE(picture(12, 1).isValid());
}

TEST_F(InnerEditor, MissingPictureShowsTheCaption)
{
    QFile::remove(QDir(pictures.path()).filePath(QStringLiteral("HYS2_ON.BMP")));
    openWith({{183, 1}, {184, 3}, {187, 1}});
    EXPECT_EQ(picture(11, 1), QColor(Qt::green));
    EXPECT_FALSE(picture(12, 1).isValid());
    EXPECT_EQ(cell(12, 1), QStringLiteral("범위외"));
}

TEST_F(InnerEditor, ButtonCells)
{
    openWith({{190, 0}, {191, 0}, {232, 1}, {183, 1}, {187, 0}});
    clickCell(w->sprdIS, 12, 2); // 범위외 of a signal that is off
    EXPECT_EQ(posted(), Posted{});
    clickCell(w->sprdIS, 5, 2); // NSV is taken even while off
    EXPECT_EQ(posted(), (Posted{191, 0, 1}));
    clickCell(w->sprdIS, 3, 8); // 습도 of signal 8
    EXPECT_EQ(posted(), (Posted{232, 0, 2}));
    clickCell(w->sprdIS, 12, 1);
    EXPECT_EQ(posted(), (Posted{187, 0, 1}));
    clickCell(w->sprdIS, 9, 1); // the "-" cell
    EXPECT_EQ(posted(), Posted{});
}

TEST_F(InnerEditor, RangeAndDelayCells)
{
    openWith({{183, 1}, {204, 1}, {190, 1}});
    editCell(w->sprdIS, 10, 1, QStringLiteral("30.5"));
    EXPECT_EQ(posted(), Posted{});
    goToCell(w->sprdIS, 8, 1);
    EXPECT_EQ(posted(), (Posted{185, 50, 250}));
    EXPECT_EQ(up(185), QStringLiteral("12345")); // the controller's until it takes it
    goToCell(w->sprdIS, 10, 1); // leaving again without a change
    goToCell(w->sprdIS, 8, 1);
    EXPECT_EQ(posted(), Posted{});

    struct Case {
        int col, row;
        const char* typed;
        const char* shown;
        Posted post;
    };
    const Case cases[] = {
        {14, 4, "15", "15", {210, 0, 15}},
        {14, 4, "75", "59", {210, 0, 59}},
        {13, 4, "12000", "9999", {209, 39, 15}},
        {8, 4, "-150", "-100", {207, 0, 0}},      // no word below -100
        {10, 4, "600", "555.35", {206, 255, 255}}, // nor above 555.35
        {8, 2, "-5", "-5", {193, 37, 28}},
    };
    for (const Case& c : cases) {
        openWith({{183, 1}, {204, 1}, {190, 1}});
        expectCellEntry(w->sprdIS, c.col, c.row, c.typed, c.shown, c.post, 1);
    }
}

} // namespace
