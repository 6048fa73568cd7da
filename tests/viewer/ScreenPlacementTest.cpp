// Plotwise placed on a 1280 x 720 screen (the offscreen platform runs with that one screen and with
// window frames): the whole window, frame included, is on the screen, and nothing in it is squeezed.

#include "ChartView.h"
#include "MessageBoxes.h"
#include "SpreadWidget.h"
#include "frmQZ415_GraphView.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(PlotwiseOnTheScreen, TheWholeWindowWithItsFrameIsOnA1280By720Screen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(available, QRect(0, 0, 1280, 720)) << "the test platform's screen";
    QTemporaryDir programDir;
    QTemporaryDir homeDir;
    MessageBoxes::TestAnswers answers;
    frmQZ415_GraphView window(programDir.path(), QDir(homeDir.path()).filePath(QStringLiteral("QZ415_DATA")));
    window.showCentred(available);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QRect frame = window.frameGeometry();
    EXPECT_NE(frame, window.geometry()) << "the platform draws a frame";
    EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                           << frame.height();
    // Centred across: the gaps left and right differ by a pixel at most.
    EXPECT_LE(std::abs((frame.left() - available.left()) - (available.right() - frame.right())), 1);
    // Laid out at its own size: the right-most grid and the chart are whole inside the window.
    EXPECT_TRUE(window.size().width() >= window.minimumSizeHint().width());
    const QRect grid(window.sprdGRP_Data->mapTo(&window, QPoint(0, 0)), window.sprdGRP_Data->size());
    EXPECT_TRUE(window.rect().contains(grid));
    const QRect chart(window.ChartFX1->mapTo(&window, QPoint(0, 0)), window.ChartFX1->size());
    EXPECT_TRUE(window.rect().contains(chart));
}
