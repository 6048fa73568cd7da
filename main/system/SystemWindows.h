#pragma once
// Connects the main window's menu items and buttons to the windows of this
// folder (the nine system editors on one frame, the alarm-type picker).

class frmQZ415_Main;

void installSystemWindows(frmQZ415_Main& main);
