#pragma once
// "시스템 경보 설정": when the system alarms are active, and for each of the
// four system alarms its channel, type, set value and hysteresis, one grid
// row per alarm.
//
// Departures from the frame: the window registers its name so that the
// alarm-type picker finds it; a click on a code cell opens the picker, which
// writes the code into the cell and the store and posts it; the set-value
// and hysteresis cells are written when the cell is left (when changed).

#include "SysEditorFrame.h"

class SpreadWidget;

class frmQZ415SYS_Alarm : public SysEditorFrame {
    Q_OBJECT
public:
    static constexpr int Alarms = 4;
    // The alarm set value: raw = v x 100 + 30000, for v from -100 to 200.
    static constexpr Encoding AlarmSV{2, 30000};

    explicit frmQZ415SYS_Alarm(const SysEditorContext& context, QWidget* parent = nullptr);

    void ShowSysAlarmSettings() { redraw(); }

    OptionButtons* btnAlarmActive = nullptr;
    SpreadWidget* sprdSystem = nullptr;

signals:
    // The picker is about to be shown modal (for tests and screen readers).
    void pickerOpening(QDialog* picker);

protected:
    void setUp() override;
    void drawOwn() override;

private:
    void sprdSystem_Click(int col, int row);
};
