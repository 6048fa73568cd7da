#pragma once
// "D/I 구성 설정": names, action and wait time of the eight digital inputs,
// the input that drives each of the modes RUN/STOP, STEP and HOLD with its
// edge, and the input state setting.
//
// Departures from the frame: the names are read (request 4) at loading and
// written as texts (request 103, cut to 29 bytes at a whole character); the
// words pack two values (a flag in the high byte, written as 8, and a number
// in the low byte); an input that drives a mode is taken: its action and
// wait cannot be changed; the state buttons repaint only at the next redraw.

#include "SysEditorFrame.h"

#include <array>

class frmQZ415SYS_DI : public SysEditorFrame {
    Q_OBJECT
public:
    static constexpr int Inputs = 8;
    static constexpr int Modes = 3;

    explicit frmQZ415SYS_DI(const SysEditorContext& context, QWidget* parent = nullptr);

    void ShowDISettings() { redraw(); }

    SpreadWidget* sprdDI_State = nullptr;
    SpreadWidget* sprdDI = nullptr;
    OptionButtons* btnDI_Status = nullptr;

    // Column 2 (rising edge) or 3 (falling edge) of mode row m is ticked.
    bool ticked(int col, int m) const { return m_ticked[size_t(m - 1)][col == 2 ? 0 : 1]; }
    bool taken(int input) const { return m_taken[size_t(input - 1)]; }

protected:
    void setUp() override;
    void drawOwn() override;
    void cellLeft(SpreadWidget* grid, int col, int row, bool changed) override;

private:
    void sprdDI_ButtonClicked(int col, int row);
    void sprdDI_State_Click(int col, int row);
    void setTicked(int m, bool rising);
    void drawEdgeBox(int col, int m);
    void writeModeWord(int m, bool rising);

    std::array<std::array<bool, 2>, Modes> m_ticked{};
    std::array<bool, Inputs> m_taken{};
    bool m_filling = false;
};
