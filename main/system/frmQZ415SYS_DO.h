#pragma once
// "D/O 구성 설정": which relay output (low byte, 0 to 99) and which
// open-collector output (high byte, 0 to 9) each of the 36 digital output
// signals drives, and the value that goes with each of the last ten signals.
// Everything is one grid, sprdDO, one row per signal.
//
// Departures from the frame: a sizable window; the assignment word of a row
// is built from its two cells (Relay, O/C) and written when the user leaves
// either after changing it; a setting is brought within its row's bounds, and
// within what its word can carry, before it is encoded.

#include "SysEditorFrame.h"

class frmQZ415SYS_DO : public SysEditorFrame {
    Q_OBJECT
public:
    static constexpr int Signals = 36;
    static constexpr int FirstSetting = 27; // rows 27..36 have a setting
    static constexpr int MaxRelay = 99;
    static constexpr int MaxOpenCollector = 9;

    explicit frmQZ415SYS_DO(const SysEditorContext& context, QWidget* parent = nullptr);

    void ShowDOSettings() { redraw(); }

    // User parameter of the assignment word of row r (1..36), and of its
    // setting (rows 27..36; 0 for the others).
    static int assignmentParam(int row);
    static int settingParam(int row);

    SpreadWidget* sprdDO = nullptr;

protected:
    void drawOwn() override;
    void cellLeft(SpreadWidget* grid, int col, int row, bool changed) override;
};
