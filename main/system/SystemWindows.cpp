#include "SystemWindows.h"

#include "frmQZ415_Main.h"

void installSystemWindows(frmQZ415_Main& main)
{
    Q_UNUSED(main);
}
