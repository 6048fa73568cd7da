// The PID editor: zone boundaries kept between their neighbours, gains, the
// zone finder, the manual zone and the PID table.

#include "SysEditorKit.h"
#include "frmQZ415SYS_PID.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using syskit::Posted;

class PidEditor : public syskit::EditorTest {
protected:
    std::unique_ptr<frmQZ415SYS_PID> w;
    void openWith(const std::map<int, int>& values)
    {
        w.reset();
        // The first list holds the gain, manual zone and table parameters that the cases below
        // post to.
        w = openOn<frmQZ415SYS_PID>({60, 67, 75, 281, 392}, values);
    }
    // Temperature boundaries 25, 50, 75, 150; humidity 20, 40, 60, 80.
    std::map<int, int> zones() const
    {
        // Temperature words count tenths above -100.0, so 1250 is (1250 - 1000) / 10 = 25.0.
        // Humidity words count plain tenths, so 200 is 20.0.
        return {{239, 1250}, {240, 1500}, {241, 1750}, {242, 2500}, {243, 200}, {244, 400}, {245, 600}, {246, 800}};
    }
};

TEST_F(PidEditor, Redraw)
{
    // Row 1 of the table starts at 265 with one parameter per column. So 265 and 269 show 1234 as
    // hundredths and 266 shows it as tenths. Manual zone 5 shows with two digits, and finder word
    // 2 chooses button 1.
    openWith({{239, 1000}, {243, 455}, {60, 125}, {74, 2}, {75, 5}, {265, 1234}, {266, 1234}, {269, 1234}});
    EXPECT_EQ(w->txtTempZone[0]->text(), QStringLiteral("0.0"));
    EXPECT_EQ(w->txtHumiZone[0]->text(), QStringLiteral("45.5"));
    EXPECT_EQ(w->txtT_AT_Gain->text(), QStringLiteral("1.25"));
    EXPECT_EQ(w->btnPIDZone_Finder->chosen(), 1);
    EXPECT_EQ(w->txtPIDZone_Manual->text(), QStringLiteral("05"));
    EXPECT_EQ(w->sprdPID->spread().text(1, 1), QStringLiteral("12.34"));
    EXPECT_EQ(w->sprdPID->spread().text(2, 1), QStringLiteral("123.4"));
    EXPECT_EQ(w->sprdPID->spread().text(5, 1), QStringLiteral("12.34"));
    EXPECT_EQ(w->sprdPID->headerText(0, 5), QStringLiteral("습도[%RH]"));
    EXPECT_EQ(w->sprdPID->headerText(1, 4), QStringLiteral("HYS.[℃]"));
}

TEST_F(PidEditor, ZonePictureMarksEachBoundary)
{
    openWith(zones());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QWidget* picture = w->txtTempZone[0]->parentWidget();
    auto label = [&](const QString& text) -> QRect {
        for (QLabel* l : picture->findChildren<QLabel*>())
            if (l->text() == text && l->isVisible())
                return l->geometry();
        ADD_FAILURE() << "no label " << text.toStdString();
        return QRect();
    };
    const QRect tile1 = label("1"), tile16 = label("16");
    // The tile field spans from tile 1's lower-left corner to tile 16's upper-right corner, so
    // tile k+1 sits in the bottom row and tile 4k+1 starts row k.
    const QRect field(tile1.left(), tile16.top(), tile16.right() - tile1.left() + 1, tile1.bottom() - tile16.top() + 1);
    const QImage shot = picture->grab().toImage();
    auto white = [&](int x, int y) { return QColor(shot.pixel(x, y)) == QColor(Qt::white); };
    // A box or label may sit up to 3 pixels off the edge it marks.
    auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    for (int k = 0; k < 4; ++k) {
        // Temperature boundary k under the right-hand edge of tile column k.
        const int edge = label(QString::number(k + 1)).right();
        const QRect t = w->txtTempZone[size_t(k)]->geometry();
        EXPECT_TRUE(near(t.center().x(), edge)) << k;
        EXPECT_GT(t.top(), field.bottom()) << k;
        // The tick is a white pixel just right of the column edge, 3 pixels below the field.
        EXPECT_TRUE(white(edge + 1, field.bottom() + 3)) << "tick under temperature boundary " << k;
        // Humidity boundary k beside the upper edge of tile row k.
        const int top = label(QString::number(4 * k + 1)).top();
        const QRect h = w->txtHumiZone[size_t(k)]->geometry();
        EXPECT_TRUE(near(h.center().y(), top)) << k;
        EXPECT_LT(h.right(), field.left()) << k;
        EXPECT_TRUE(white(field.left() - 5, top - 1)) << "tick beside humidity boundary " << k;
    }
    // The axis ends, marked and numbered, and the captions apart from them.
    const QRect tempEnd = label("-100.0"), humiEnd = label("0.0");
    EXPECT_TRUE(near(tempEnd.center().x(), field.left()));
    EXPECT_EQ(tempEnd.top(), w->txtTempZone[0]->geometry().top());
    EXPECT_TRUE(near(humiEnd.center().y(), field.bottom()));
    EXPECT_LT(humiEnd.right(), field.left());
    EXPECT_TRUE(white(field.left() - 1, field.bottom() + 4)) << "tick at -100.0";
    EXPECT_TRUE(white(field.left() - 5, field.bottom() + 1)) << "tick at 0.0";
    const QRect tempCaption = label("TEMP.[℃]"), humiCaption = label("HUMI.[%]");
    // Both captions must stay clear of the axis-end labels, the field and all eight boundary
    // boxes.
    std::vector<QRect> others = {tempEnd, humiEnd, field};
    for (const auto& boxes : {w->txtTempZone, w->txtHumiZone})
        for (MyText* b : boxes)
            others.push_back(b->geometry());
    for (const QRect& o : others) {
        EXPECT_FALSE(tempCaption.intersects(o));
        EXPECT_FALSE(humiCaption.intersects(o));
    }
    EXPECT_GT(tempCaption.top(), w->txtTempZone[0]->geometry().bottom());
    EXPECT_LT(humiCaption.bottom(), w->txtHumiZone[3]->geometry().top());
}

TEST_F(PidEditor, ZoneBoundariesStayInOrder)
{
    using P = frmQZ415SYS_PID;
    struct Case {
        // A pointer to member, so one table covers both the temperature and the humidity boxes.
        std::array<MyText*, 4> P::*boxes;
        int k;
        const char* typed;
        const char* shown;
        Posted post;
    };
    // Each boundary is kept between its neighbours and the axis ends. Typing 10 at boundary 1
    // stops at boundary 0, 25.0, which is posted as 4*256+226 = 1250; 250 at boundary 3 stops at
    // 200.0, posted as 3000.
    const Case cases[] = {
        {&P::txtTempZone, 1, "10", "25.0", {240, 4, 226}},   // below boundary 1
        {&P::txtTempZone, 1, "30", "30", {240, 5, 20}},
        {&P::txtTempZone, 0, "-150", "-100.0", {239, 0, 0}},
        {&P::txtTempZone, 3, "250", "200.0", {242, 11, 184}},
        {&P::txtTempZone, 2, "300", "150.0", {241, 9, 196}}, // up to boundary 4
        {&P::txtTempZone, 0, "60", "50.0", {239, 5, 220}},   // not past boundary 2
        {&P::txtHumiZone, 3, "120", "100.0", {246, 3, 232}},
        {&P::txtHumiZone, 2, "90", "80.0", {245, 3, 32}},
        {&P::txtHumiZone, 0, "-5", "0.0", {243, 0, 0}},
    };
    for (const Case& c : cases) {
        // Every case reopens on zones(), so an earlier entry cannot move a neighbour.
        openWith(zones());
        expectEntry(((*w).*(c.boxes))[size_t(c.k)], c.typed, c.shown, c.post);
    }
}

TEST_F(PidEditor, GainsAndManualZone)
{
    using P = frmQZ415SYS_PID;
    struct Case {
        MyText* P::*box;
        const char* typed;
        const char* shown;
        Posted post;
    };
    // Gains are posted in hundredths from 0.01 to 2.00, so 0 becomes word 1 and 2.5 becomes 200.
    // The manual zone is kept within 0 to 16.
    const Case cases[] = {
        {&P::txtT_AT_Gain, "0", "0.01", {60, 0, 1}},      {&P::txtT_AT_Gain, "2.5", "2.00", {60, 0, 200}},
        {&P::txtH_AT_Gain, "1.25", "1.25", {67, 0, 125}}, {&P::txtPIDZone_Manual, "17", "16", {75, 0, 16}},
        {&P::txtPIDZone_Manual, "-1", "0", {75, 0, 0}},
    };
    for (const Case& c : cases) {
        openWith({});
        expectEntry((*w).*(c.box), c.typed, c.shown, c.post);
    }
}

TEST_F(PidEditor, ZoneFinder)
{
    openWith({{74, 2}});
    // Button 0 posts 74 = 0 at once, but the store keeps 2 until the redraw.
    w->btnPIDZone_Finder->button(0)->click();
    EXPECT_EQ(posted(), (Posted{74, 0, 0}));
    EXPECT_EQ(up(74), QStringLiteral("2"));
    // The controller took it: the redraw paints it.
    setUP({{74, 0}});
    refresh(*w);
    EXPECT_EQ(w->btnPIDZone_Finder->chosen(), 0);
}

TEST_F(PidEditor, Table)
{
    openWith({});
    // Column 1 posts hundredths and columns 2 and 8 post tenths. So 12.34 is 1234 = 4*256+210 and
    // 99.5 is 995 = 3*256+227. Entry 150 stops at 100.0 (1000), and 7000 stops at 6000.0, posted
    // as 60000 = 234*256+96.
    expectCellEntry(w->sprdPID, 1, 3, "12.34", "12.34", {281, 4, 210}, 2);
    expectCellEntry(w->sprdPID, 8, 16, "99.5", "99.5", {392, 3, 227}, 7);
    expectCellEntry(w->sprdPID, 8, 16, "150", "100.0", {392, 3, 232}, 7);
    expectCellEntry(w->sprdPID, 2, 1, "7000", "6000.0", {266, 234, 96}, 3);
    // Moving through cells without a change posts nothing.
    for (int c = 1; c <= 8; ++c)
        goToCell(w->sprdPID, c, 5);
    // Moving through the cells without typing posts nothing.
    EXPECT_EQ(posted(), Posted{});
}

} // namespace
