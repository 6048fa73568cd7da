#pragma once
// "센서입력 설정": sensor type, input range, scale, bias and filter of the
// temperature and humidity inputs, the dry-bulb range and wet-bulb
// correction, the set-value limits, the resolution, the wait after a sensor
// break and the auto-tuning button of the controller.
//
// Departures from the frame: the input-range and bias boxes stand for the RTD
// or the voltage parameter of their channel, by the sensor type painted; the
// scale boxes take entries only with the voltage input; the resolution sets
// DecimalPlaces; "보정초기화" writes a correction of 0.

#include "SysEditorFrame.h"

#include <array>

class QLabel;

class frmQZ415SYS_Sensor : public SysEditorFrame {
    Q_OBJECT
public:
    explicit frmQZ415SYS_Sensor(const SysEditorContext& context, QWidget* parent = nullptr);

    void ShowSensorSettings() { redraw(); }

    OptionButtons* btnSensorType1 = nullptr;
    OptionButtons* btnSensorType2 = nullptr;
    std::array<MyText*, 2> txtInputRange1{};
    std::array<MyText*, 2> txtInputRange2{};
    std::array<MyText*, 2> txtScale1{};
    std::array<MyText*, 2> txtScale2{};
    MyText* txtBias1 = nullptr;
    MyText* txtBias2 = nullptr;
    MyText* txtLPF1 = nullptr;
    MyText* txtLPF2 = nullptr;
    QLabel* lblInput_Unit1 = nullptr;
    QLabel* lblInput_Unit2 = nullptr;
    std::array<MyText*, 2> txtDryTemp_Range{};
    MyText* txtWetTemp = nullptr;
    QPushButton* btnWetTempADJ = nullptr;
    OptionButtons* btnDryWetADJ_R = nullptr;
    std::array<MyText*, 2> txtTempSV_Range{};
    std::array<MyText*, 2> txtHumiSV_Range{};
    OptionButtons* btnResolution = nullptr;
    MyText* txtBurnOutWaitTime = nullptr;
    OptionButtons* btnAT_Button = nullptr;

protected:
    void drawOwn() override;

private:
    void buildLayout();
    void bindRows();
    void btnWetTempADJ_Click();
    // RTD input chosen: button 0 of the channel's type group painted green.
    bool rtd1() const;
    bool rtd2() const;
};
