// Plotwise placed on a 1280 x 720 and a 1024 x 768 screen (the offscreen platform runs with these two screens
// and with window frames): the whole window, frame included, is on the screen, also when a window manager
// frames it only after it is shown, and on a screen smaller than the window every control can be reached.

#include "ChartView.h"
#include "MessageBoxes.h"
#include "MyCheck.h"
#include "MyText.h"
#include "SpreadWidget.h"
#include "TestSupport.h"
#include "frmQZ415_GraphView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

std::string text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The free area of the test platform's screen 0 (1280 x 720) or 1 (1024 x 768).
QRect area(int screen)
{
    const QString name = screen == 0 ? QStringLiteral("screen-1280x720") : QStringLiteral("screen-1024x768");
    for (const QScreen* s : QGuiApplication::screens())
        if (s->name() == name)
            return s->availableGeometry();
    return {};
}

// The window with its frame centred in `available`: the gaps on either side differ by a pixel at most.
bool centred(const QRect& frame, const QRect& available)
{
    return std::abs((frame.left() - available.left()) - (available.right() - frame.right())) <= 1
           && std::abs((frame.top() - available.top()) - (available.bottom() - frame.bottom())) <= 1;
}

class PlotwiseOnTheScreen : public ::testing::Test {
protected:
    QTemporaryDir programDir;
    QTemporaryDir homeDir;
    MessageBoxes::TestAnswers answers;
    std::unique_ptr<frmQZ415_GraphView> window;

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the test platform's screens";
        ASSERT_EQ(area(0), QRect(0, 0, 1280, 720));
        ASSERT_EQ(area(1), QRect(1280, 0, 1024, 768));
        newWindow();
    }
    void newWindow()
    {
        window.reset();
        window = std::make_unique<frmQZ415_GraphView>(programDir.path(),
                                                      QDir(homeDir.path()).filePath(QStringLiteral("QZ415_DATA")));
    }

    // As under a window manager: the window is shown with no frame known, and the manager frames it a little
    // later where it stands, its frame around it. (The offscreen platform knows a frame from a window's first
    // placement on, unless the window asks for none: it asks for none until the frame comes.)
    void showFramedLate(const QRect& available)
    {
        window->winId();
        QWindow* handle = window->windowHandle();
        const Qt::WindowFlags flags = handle->flags();
        handle->setFlags(flags | Qt::FramelessWindowHint);
        window->showCentred(available);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(window->frameGeometry(), window->geometry()) << "no frame yet";
        handle->setFlags(flags);
        const QMargins frame(2, 2, 2, 2); // the offscreen platform's frame
        handle->setFramePosition(handle->position() - QPoint(frame.left(), frame.top()));
        ASSERT_TRUE(testsupport::waitFor([&] { return handle->frameGeometry() != handle->geometry(); }, 5000));
        QTest::qWait(50); // the window's answer to its frame
    }
};

} // namespace

TEST_F(PlotwiseOnTheScreen, TheWholeWindowWithItsFrameIsOnA1280By720Screen)
{
    const QRect available = area(0);
    window->showCentred(available);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const QRect frame = window->frameGeometry();
    EXPECT_NE(frame, window->geometry()) << "the platform draws a frame";
    EXPECT_TRUE(available.contains(frame)) << text(frame);
    EXPECT_TRUE(centred(frame, available)) << text(frame);
    // Laid out at its own size: the right-most grid and the chart are whole inside the window, without scrolling.
    const QRect grid(window->sprdGRP_Data->mapTo(window.get(), QPoint(0, 0)), window->sprdGRP_Data->size());
    EXPECT_TRUE(window->rect().contains(grid)) << text(grid);
    const QRect chart(window->ChartFX1->mapTo(window.get(), QPoint(0, 0)), window->ChartFX1->size());
    EXPECT_TRUE(window->rect().contains(chart)) << text(chart);
    if (const auto* scroll = qobject_cast<QScrollArea*>(window->centralWidget())) {
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "nothing to scroll";
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "nothing to scroll";
    }
}

// A window manager frames the window after it is shown: once the frame is there, the window with its frame is
// on the screen's free area (centred where it fits, filling the area where it does not), and a move the user
// makes afterwards stays.
TEST_F(PlotwiseOnTheScreen, AFrameThatComesAfterTheWindowIsShownIsOnTheScreenToo)
{
    for (const int screen : {0, 1}) {
        SCOPED_TRACE(screen);
        newWindow();
        const QRect available = area(screen);
        showFramedLate(available);
        // The frame as the system has it (the widget's own note of it follows a move of the window).
        const QRect frame = window->windowHandle()->frameGeometry();
        EXPECT_TRUE(available.contains(frame)) << text(frame);
        EXPECT_TRUE(centred(frame, available)) << text(frame);

        // The user moves the window (the manager moves its frame): it stays where it is put.
        const QPoint put = available.topLeft() + QPoint(30, 20);
        window->windowHandle()->setFramePosition(put);
        ASSERT_TRUE(testsupport::waitFor([&] { return window->frameGeometry().topLeft() == put; }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(window->frameGeometry().topLeft(), put);
        EXPECT_EQ(window->windowHandle()->frameGeometry().topLeft(), put);
    }
}

// On a screen smaller than the window it opens at the size of the screen's free area, frame included, and the
// user reaches every control by scrolling.
TEST_F(PlotwiseOnTheScreen, OnA1024By768ScreenItOpensAtTheAreasSizeWithEveryControlReachable)
{
    const QRect available = area(1);
    window->showCentred(available);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->frameGeometry(), available);

    auto* scroll = qobject_cast<QScrollArea*>(window->centralWidget());
    ASSERT_TRUE(scroll) << "the window's content does not scroll";
    QWidget* viewport = scroll->viewport();
    QScrollBar* across = scroll->horizontalScrollBar();
    ASSERT_TRUE(across->isVisible());

    std::vector<std::pair<QWidget*, const char*>> controls{
        {window->File1, "File1"},         {window->lblFolder, "lblFolder"},   {window->Command2, "Command2"},
        {window->Command1, "Command1"},   {window->btnToExcel, "btnToExcel"}, {window->btnExit, "btnExit"},
        {window->chb3D, "chb3D"},         {window->chbScroll, "chbScroll"},   {window->chbZoom, "chbZoom"},
        {window->sprdColor_Graph, "sprdColor_Graph"}, {window->chbBorder, "chbBorder"},
        {window->lblColor_Border, "lblColor_Border"}, {window->chbYaxis, "chbYaxis"},
        {window->sprdMargin, "sprdMargin"}, {window->btnPrint, "btnPrint"}, {window->cmbThick, "cmbThick"},
        {window->txtG_Title, "txtG_Title"}, {window->sprdGRP_Data, "sprdGRP_Data"},
        {window->txtYMax, "txtYMax"},     {window->txtYMin, "txtYMin"},       {window->txtY2Max, "txtY2Max"},
        {window->txtY2Min, "txtY2Min"}};
    for (MyCheck* c : window->sprdUseItem)
        controls.emplace_back(c, "sprdUseItem");

    // The user pages across with clicks beside the scroll bar's handle, to the right end and back; on the way
    // the limit boxes are switched on where their check box shows. A control is reached where it is whole in
    // the view.
    std::set<QWidget*> reached;
    const auto look = [&] {
        for (const auto& [w, name] : controls) {
            const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
            if (w->isVisible() && viewport->rect().contains(r))
                reached.insert(w);
        }
        if (reached.count(window->chbYaxis) && !window->chbYaxis->isChecked())
            QTest::mouseClick(window->chbYaxis, Qt::LeftButton, {}, QPoint(8, window->chbYaxis->height() / 2));
    };
    const auto page = [&](QStyle::SubControl side) {
        QStyleOptionSlider opt;
        opt.initFrom(across);
        opt.subControls = QStyle::SC_All;
        opt.orientation = Qt::Horizontal;
        opt.minimum = across->minimum();
        opt.maximum = across->maximum();
        opt.sliderPosition = opt.sliderValue = across->value();
        opt.singleStep = across->singleStep();
        opt.pageStep = across->pageStep();
        const QRect pageArea = across->style()->subControlRect(QStyle::CC_ScrollBar, &opt, side, across);
        QTest::mouseClick(across, Qt::LeftButton, {}, pageArea.center());
        QTest::qWait(20);
    };
    look();
    for (int i = 0; i < 50 && across->value() < across->maximum(); ++i) {
        page(QStyle::SC_ScrollBarAddPage);
        look();
    }
    EXPECT_EQ(across->value(), across->maximum());
    for (int i = 0; i < 50 && across->value() > across->minimum(); ++i) {
        page(QStyle::SC_ScrollBarSubPage);
        look();
    }
    for (const auto& [w, name] : controls)
        EXPECT_TRUE(reached.count(w)) << name << " cannot be reached";

    // With the keyboard: each control that Tab gives the focus to is brought into view (whole, where it fits).
    window->File1->setFocus();
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !window->centralWidget()->isAncestorOf(focus))
            continue;
        const QRect r(focus->mapTo(viewport, QPoint(0, 0)), focus->size());
        const bool fits = r.width() <= viewport->width() && r.height() <= viewport->height();
        EXPECT_TRUE(fits ? viewport->rect().contains(r) : viewport->rect().intersects(r))
            << focus->metaObject()->className() << " " << focus->accessibleName().toStdString() << " " << text(r);
    }
    // Nothing needs scrolling down: the content is as high as the view.
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}
