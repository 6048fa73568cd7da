#pragma once
// Save settings "그래프/저장 설정": how the controller itself stores its
// samples, user parameters 76 (save period) and 77 (save action).

#include "FuncSettingsFrame.h"

class frmQZ415Func_GrpSave : public FuncSettingsFrame {
    Q_OBJECT
public:
    explicit frmQZ415Func_GrpSave(const RunContext& context, QWidget* parent = nullptr);

    // ShowSaveSettings.
    void ShowSaveSettings() { redraw(); }
};
