#pragma once
// "제어출력 설정": kind, SSR period, direction and range of the temperature
// and humidity control outputs; item, range, bias and sensor-break output
// of the temperature and humidity retransmission outputs.
//
// Departures from the frame, both in the redraw: a period box takes entries
// only while its output is SSR, and the unit of the temperature
// retransmission range follows the item sent out.

#include "SysEditorFrame.h"

#include <array>

class frmQZ415SYS_Control : public SysEditorFrame {
    Q_OBJECT
public:
    explicit frmQZ415SYS_Control(const SysEditorContext& context, QWidget* parent = nullptr);

    void ShowControlSettings() { redraw(); }

    OptionButtons* btnTempOutType = nullptr;
    MyText* txtTempOutPeriod = nullptr;
    OptionButtons* btnTempOutDirect = nullptr;
    std::array<MyText*, 2> txtTempOutV{};
    OptionButtons* btnHumiOutType = nullptr;
    MyText* txtHumiOutPeriod = nullptr;
    OptionButtons* btnHumiOutDirect = nullptr;
    std::array<MyText*, 2> txtHumiOutV{};
    OptionButtons* btnRetTempOut = nullptr;
    std::array<MyText*, 2> txtRetTempRange{};
    QLabel* lblUnit3 = nullptr;
    MyText* txtTempOutBias = nullptr;
    OptionButtons* btnTRet_SBOut = nullptr;
    OptionButtons* btnRetHumiOut = nullptr;
    std::array<MyText*, 2> txtRetHumiRange{};
    MyText* txtHumiOutBias = nullptr;
    OptionButtons* btnHRet_SBOut = nullptr;

protected:
    void drawOwn() override;

private:
    void buildLayout();
    void bindRows();
};
