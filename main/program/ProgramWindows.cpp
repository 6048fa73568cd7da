#include "ProgramWindows.h"

#include "frmQZ415_Main.h"

void installProgramWindows(frmQZ415_Main& main)
{
    Q_UNUSED(main);
}
