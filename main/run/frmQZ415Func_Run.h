#pragma once
// Run settings "운전설정": user parameters 1 to 11 of the current device
// (run method, fixed-run time, set-value change rates, power-fail return, MV
// tracking, fuzzy control, beep, touch lock, screen auto-off).

#include "FuncSettingsFrame.h"

class frmQZ415Func_Run : public FuncSettingsFrame {
    Q_OBJECT
public:
    explicit frmQZ415Func_Run(const RunContext& context, QWidget* parent = nullptr);

    // ShowRunSettings.
    void ShowRunSettings() { redraw(); }

protected:
    void redrawExtra() override;
};
