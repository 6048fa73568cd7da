#pragma once
// Connects the main window's menu items and buttons to the windows of this
// folder (run screens, live graph, settings windows, date-time, screen reader, run mode, logging settings, history viewer).

class frmQZ415_Main;

void installRunWindows(frmQZ415_Main& main);
