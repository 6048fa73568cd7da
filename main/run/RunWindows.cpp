#include "RunWindows.h"

#include "RunContext.h"
#include "frmQZ415Func_GrpSave.h"
#include "frmQZ415Func_Run.h"
#include "frmQZ415Online_DateTime.h"
#include "frmQZ415Online_Screen.h"
#include "frmQZ415_History.h"
#include "frmQZ415_Main.h"
#include "frmQZ415_RunMulti.h"
#include "frmQZ415_RunSimple.h"
#include "frmQZ415_Set_DSave.h"
#include "frmQZ415_Set_Multi.h"

#include <QAction>

RunContext RunContext::of(frmQZ415_Main& main)
{
    return RunContext{main.programFolder(), main.store(), main.devices(), main.engine(), main.common(), main.logger()};
}

void installRunWindows(frmQZ415_Main& main)
{
    // 단독운전 (btnMenu(2) runs the same menu item): the engine reads all user
    // parameters once more, then the single run screen is shown modally.
    QObject::connect(main.mOnlineRun, &QAction::triggered, &main, [&main] {
        main.engine().RefreshRequested = true;
        frmQZ415_RunSimple window(RunContext::of(main), &main);
        // "변경" of the data-save strip: the logging settings, whose OK
        // redraws the strip through the window's tmrRefresh_CFG.
        window.openDataSaveSettings = [&main](frmQZ415_RunSimple& run) {
            frmQZ415_Set_DSave dialog(main, &run);
            dialog.setCallWin(run.objectName(), run.tmrRefresh_CFG);
            dialog.exec();
        };
        // The clock button: the date-time window.
        window.openDateTime = [&main](frmQZ415_RunSimple& w) {
            main.engine().RefreshRequested = true;
            frmQZ415Online_DateTime dialog(RunContext::of(main), &w);
            dialog.exec();
        };
        window.exec();
    });
    // 멀티운전 (btnMenu(17) runs the same menu item).
    QObject::connect(main.mOnlineRunMulti, &QAction::triggered, &main, [&main] {
        frmQZ415_RunMulti window(RunContext::of(main), &main);
        window.openDataSaveSettings = [&main](frmQZ415_RunMulti& w) {
            frmQZ415_Set_DSave dialog(main, &w);
            dialog.setCallWin(QStringLiteral("frmQZ415_RunMulti"), &w.tmrRefresh_CFG);
            dialog.exec();
        };
        window.exec();
    });
    // Run settings, save settings and the date-time window: the engine reads
    // all user parameters at its next pass and fires the window's refresh.
    QObject::connect(main.mFuncRun, &QAction::triggered, &main, [&main] {
        main.engine().RefreshRequested = true;
        frmQZ415Func_Run window(RunContext::of(main), &main);
        window.exec();
    });
    QObject::connect(main.mFuncGrpSave, &QAction::triggered, &main, [&main] {
        main.engine().RefreshRequested = true;
        frmQZ415Func_GrpSave window(RunContext::of(main), &main);
        window.exec();
    });
    QObject::connect(main.mOnlineDateTime, &QAction::triggered, &main, [&main] {
        main.engine().RefreshRequested = true;
        frmQZ415Online_DateTime window(RunContext::of(main), &main);
        window.exec();
    });
    QObject::connect(main.mOnlineScreen, &QAction::triggered, &main, [&main] {
        frmQZ415Online_Screen window(RunContext::of(main), &main);
        window.exec();
    });
    QObject::connect(main.mSetChannel, &QAction::triggered, &main, [&main] {
        frmQZ415_Set_Multi dialog(main);
        dialog.exec();
    });
    QObject::connect(main.mSetDataSave, &QAction::triggered, &main, [&main] {
        frmQZ415_Set_DSave dialog(main);
        dialog.exec();
    });
    QObject::connect(main.mHelpHistory, &QAction::triggered, &main, [&main] {
        frmQZ415_History dialog(main.programFolder(), &main);
        dialog.exec();
    });
}
