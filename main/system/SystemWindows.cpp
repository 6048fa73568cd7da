#include "SystemWindows.h"

#include "frmQZ415SYS_Alarm.h"
#include "frmQZ415SYS_Comm.h"
#include "frmQZ415SYS_Control.h"
#include "frmQZ415SYS_DI.h"
#include "frmQZ415SYS_DO.h"
#include "frmQZ415SYS_ETC.h"
#include "frmQZ415SYS_Inner.h"
#include "frmQZ415SYS_PID.h"
#include "frmQZ415SYS_Sensor.h"
#include "frmQZ415_Main.h"

#include <QAction>

namespace {

// A System menu item: asks the engine for a fresh read of the user
// parameters and shows the editor modal, centred on the main window.
template <class Editor>
void connectEditor(frmQZ415_Main& main, QAction* item)
{
    QObject::connect(item, &QAction::triggered, &main, [&main] {
        main.engine().RefreshRequested = true;
        Editor editor(SysEditorContext{main.engine(), main.store(), main.programFolder()}, &main);
        editor.exec();
    });
}

} // namespace

void installSystemWindows(frmQZ415_Main& main)
{
    connectEditor<frmQZ415SYS_Sensor>(main, main.mSysSensor);
    connectEditor<frmQZ415SYS_Control>(main, main.mSysControl);
    connectEditor<frmQZ415SYS_Inner>(main, main.mSysInner);
    connectEditor<frmQZ415SYS_Alarm>(main, main.mSysAlarm);
    connectEditor<frmQZ415SYS_PID>(main, main.mSysPID);
    connectEditor<frmQZ415SYS_DI>(main, main.mSysDI);
    connectEditor<frmQZ415SYS_DO>(main, main.mSysDO);
    connectEditor<frmQZ415SYS_Comm>(main, main.mSysCommunication);
    connectEditor<frmQZ415SYS_ETC>(main, main.mSysETC);
}
