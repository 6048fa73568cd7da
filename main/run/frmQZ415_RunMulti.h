#pragma once
// Multi run window "멀티운전": every controller of the device list in one
// grid, one row per device, redrawn without pause from the parameter store.
// Button cells post run-method, run/stop and toggle commands for the row's
// device at once; value cells open the value-entry dialog, whose value is
// posted 50 ms after it closes. Every command names its device
// (the request carries it); the current device is not involved.
//
// Rows follow the device list as it is now: a redraw or a command never
// reads or writes a row or a store column that no longer exists.

#include "RunContext.h"

#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QPushButton;
class SpreadWidget;

class frmQZ415_RunMulti : public QDialog {
    Q_OBJECT
public:
    explicit frmQZ415_RunMulti(const RunContext& context, QWidget* parent = nullptr);

    // Set by whoever installs the window: the data-save settings dialog, told
    // this window's name and tmrRefresh_CFG. Unset: btnMdyCFG does nothing.
    std::function<void(frmQZ415_RunMulti&)> openDataSaveSettings;
    // The value-entry dialog: item name, device number text, the cell's text;
    // returns the two bytes to post, or nothing. Unset: frmQZ415_DataInput.
    std::function<std::optional<std::array<quint8, 2>>(const QString&, const QString&, const QString&)> askValue;

    SpreadWidget* sprdMulti = nullptr;
    SpreadWidget* sprdSaveCFG = nullptr;
    QPushButton* btnMdyCFG = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer Timer1;
    QTimer tmrNextCMD;
    QTimer tmrRefresh_CFG;

    int NextCommand = 0;
    int NextDeviceIndex = -1;
    std::array<quint8, 2> MultiInputValue{0, 0};

    // One redraw of every row (the Timer1 tick without re-arming).
    void redrawRows();
    void ShowSaveConfig();
    void sprdMulti_ButtonClicked(int col, int row);
    void sprdMulti_Click(int col, int row);
    bool lit(int col, int row) const;

    // Columns.
    enum Col {
        ColLink = 1, ColTPV, ColHPV, ColTSV, ColHSV, ColProgram, ColFixed, ColRun, ColStop, ColHold, ColStep,
        ColStartPtn, ColRunPtn, ColStartSeg, ColRunSeg, ColTAT, ColHAT, ColTPID, ColHPID, ColRunTime, ColTMV, ColHMV
    };

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildGrid();
    void fitRows();
    void Timer1_Timer();
    void tmrNextCMD_Timer();
    void put(int col, int row, const std::string& text);
    void light(int col, int row, bool on);
    void showLink(int row, bool linked);

    RunContext m_ctx;
};
