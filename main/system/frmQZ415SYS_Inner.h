#pragma once
// "Inner신호 설정": the eight inner signals of the controller in one grid,
// one row per signal: target, kind, operating range, range direction and
// delay.
//
// Departures from the frame: the header texts are written at loading; the
// cells of a signal whose target is off are unlit and take no entry, and
// its direction cannot be changed; with the kind "PV2" the direction cells
// show the pictures HYS1_ON/OFF.BMP and HYS2_ON/OFF.BMP of the program
// folder (without a picture file a cell shows its caption).

#include "SysEditorFrame.h"

class frmQZ415SYS_Inner : public SysEditorFrame {
    Q_OBJECT
public:
    static constexpr int Signals = 8;

    explicit frmQZ415SYS_Inner(const SysEditorContext& context, QWidget* parent = nullptr);

    void ShowInnerSettings() { redraw(); }

    SpreadWidget* sprdIS = nullptr;

protected:
    void setUp() override;
    void drawOwn() override;

private:
    // First parameter of signal n (1..8): target; +1 kind, +2 range high,
    // +3 range low, +4 direction, +5 delay minutes, +6 delay seconds.
    static int base(int n) { return 183 + 7 * (n - 1); }
    bool inUse(int n) const { return word(base(n)) != 0; }
    void showDirectionPictures(int n);
};
