// The main window's program menu items and transfer items open their windows.

#include "ProgramWindows.h"
#include "frmQZ415Prg_Managemen.h"
#include "frmQZ415Prg_PTN.h"
#include "frmQZ415Prg_SEG.h"
#include "frmQZ415_Main.h"
#include "frmQZ415_PTN_Recv.h"
#include "frmQZ415_P_Recv.h"
#include "frmQZ415_P_Send.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

// Each item is triggered in turn, and the first modal window seen is checked: items that fetch
// must show the pattern-receive box before their own window.
TEST(ProgramMenus, EachItemShowsItsWindow)
{
    QTemporaryDir dir;
    frmQZ415_Main main(dir.path());
    installProgramWindows(main);
    // The program windows first fetch the patterns; with the port closed the
    // fetch is stopped, which closes the window again.
    const struct {
        QAction* item;
        const char* window;
        bool fetches;
    } items[] = {
        {main.mPrgPTN, "frmQZ415Prg_PTN", true},
        {main.mPrgSEG, "frmQZ415Prg_SEG", true},
        {main.mPrgManagement, "frmQZ415Prg_Managemen", true},
        {main.mOnlineDownload, "frmQZ415_P_Recv", false},
        {main.mOnlineUpload, "frmQZ415_P_Send", false},
    };
    for (const auto& it : items) {
        QStringList seen;
        QTimer poll;
        // trigger() blocks inside each modal's event loop, so this 10 ms timer does the
        // dismissing: it records every modal it finds, stops a fetch box with its stop button, and
        // closes any other modal.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            seen << modal->objectName();
            if (auto* box = qobject_cast<frmQZ415_PTN_Recv*>(modal))
                box->btnStop->click();
            else
                modal->close();
        });
        poll.start(10);
        // A disabled action ignores trigger(), so each item is enabled first.
        it.item->setEnabled(true);
        it.item->trigger();
        poll.stop();
        // An empty list means the item opened no modal window at all.
        ASSERT_FALSE(seen.isEmpty()) << it.window;
        if (it.fetches)
            EXPECT_EQ(seen.first(), QStringLiteral("frmQZ415_PTN_Recv")) << it.window;
        else
            EXPECT_EQ(seen.first(), QString::fromLatin1(it.window));
    }
}

} // namespace
