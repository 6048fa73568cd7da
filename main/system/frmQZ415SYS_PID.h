#pragma once
// "PID 설정": the boundaries of the sixteen temperature and humidity zones,
// the auto-tuning gains, the zone finder and the manual zone, and the table
// of sixteen PID sets, one per zone.
//
// Departures from the frame: a zone boundary is kept between its
// neighbours (never passing the boundary before or after it, never outside
// -100.0..200.0 or 0.0..100.0); a click on the zone finder repaints through
// a full redraw.

#include "SysEditorFrame.h"

#include <array>

class frmQZ415SYS_PID : public SysEditorFrame {
    Q_OBJECT
public:
    static constexpr int Zones = 16;

    explicit frmQZ415SYS_PID(const SysEditorContext& context, QWidget* parent = nullptr);

    void ShowPIDSettings() { redraw(); }

    std::array<MyText*, 4> txtTempZone{};
    std::array<MyText*, 4> txtHumiZone{};
    MyText* txtT_AT_Gain = nullptr;
    MyText* txtH_AT_Gain = nullptr;
    OptionButtons* btnPIDZone_Finder = nullptr;
    MyText* txtPIDZone_Manual = nullptr;
    SpreadWidget* sprdPID = nullptr;

protected:
    void setUp() override;

private:
    QWidget* buildZonePicture();
    // The bounds of zone boundary k: the boundaries around it (their boxes'
    // values) within the axis.
    static Bounds zoneBounds(const std::array<MyText*, 4>& boxes, int k, double lowest, double highest);
};
