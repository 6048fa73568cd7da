#include "RunWindows.h"

#include "frmQZ415_Main.h"

void installRunWindows(frmQZ415_Main& main)
{
    Q_UNUSED(main);
}
