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
        // Hooks of the single run screen still to be connected: the data-save
        // settings dialog (btnMdyCFG) and the date-time window (btnDate).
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
