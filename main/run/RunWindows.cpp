#include "RunWindows.h"

#include "RunContext.h"
#include "frmQZ415_History.h"
#include "frmQZ415_Main.h"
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
        // The clock button (btnDate) is still to be connected to the
        // date-time window: openDateTime.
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
