#include "ProgramWindows.h"

#include "ProgramContext.h"
#include "frmQZ415Prg_PTN.h"
#include "frmQZ415Prg_Managemen.h"
#include "frmQZ415Prg_SEG.h"
#include "frmQZ415_Main.h"
#include "frmQZ415_P_Recv.h"
#include "frmQZ415_P_Send.h"

#include <QAction>
#include <QObject>

namespace {
// The program windows' shared state lives as long as the main window.
class ProgramHost : public QObject {
public:
    explicit ProgramHost(frmQZ415_Main& main)
        : QObject(&main), context(main.store(), main.engine(), main.common())
    {
    }
    ProgramContext context;
};

// A menu item (and the button that triggers it) shows the window modally.
template <class Window>
void showOn(QAction* item, frmQZ415_Main& main, ProgramContext& ctx)
{
    QObject::connect(item, &QAction::triggered, &main, [&main, &ctx] {
        Window w(ctx, &main);
        w.exec();
    });
}
} // namespace

void installProgramWindows(frmQZ415_Main& main)
{
    auto* host = new ProgramHost(main);
    ProgramContext& ctx = host->context;
    showOn<frmQZ415Prg_PTN>(main.mPrgPTN, main, ctx);
    showOn<frmQZ415Prg_SEG>(main.mPrgSEG, main, ctx);
    showOn<frmQZ415Prg_Managemen>(main.mPrgManagement, main, ctx);
    showOn<frmQZ415_P_Recv>(main.mOnlineDownload, main, ctx);
    showOn<frmQZ415_P_Send>(main.mOnlineUpload, main, ctx);
}
