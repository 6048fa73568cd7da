#pragma once
// Connects the main window's menu items and buttons to the windows of this
// folder (pattern and segment editors, pattern graph, pattern management, fetch box, parameter file transfer).

class frmQZ415_Main;

void installProgramWindows(frmQZ415_Main& main);
