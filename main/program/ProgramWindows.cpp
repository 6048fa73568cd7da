#include "ProgramWindows.h"

#include "ProgramContext.h"
#include "frmQZ415Prg_PTN.h"
#include "frmQZ415Prg_SEG.h"
#include "frmQZ415_Main.h"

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
} // namespace

void installProgramWindows(frmQZ415_Main& main)
{
    auto* host = new ProgramHost(main);
    ProgramContext& ctx = host->context;
    QObject::connect(main.mPrgPTN, &QAction::triggered, &main, [&main, &ctx] {
        frmQZ415Prg_PTN w(ctx, &main);
        w.exec();
    });
    QObject::connect(main.mPrgSEG, &QAction::triggered, &main, [&main, &ctx] {
        frmQZ415Prg_SEG w(ctx, &main);
        w.exec();
    });
}
