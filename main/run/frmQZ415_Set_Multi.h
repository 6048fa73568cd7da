#pragma once
// Run-mode dialog "운전 설정": single mode with one device number, or multi
// mode with the devices 1..999 in use and a text per device. OK writes
// CFG/Run.INI (whole, through a temporary file) and only then rebuilds the
// device list and the main window's mode indicators; Cancel changes nothing.

#include "DeviceList.h"

#include <QDialog>
#include <array>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SpreadWidget;
class frmQZ415_Main;

class frmQZ415_Set_Multi : public QDialog {
    Q_OBJECT
public:
    explicit frmQZ415_Set_Multi(frmQZ415_Main& main, QWidget* parent = nullptr);

    std::array<QRadioButton*, 2> optRunMode{}; // "단독운전", "멀티운전"
    QGroupBox* fraSingle = nullptr;
    QGroupBox* fraMulti = nullptr;
    QLineEdit* txtMC_No = nullptr;
    SpreadWidget* sprdList = nullptr; // column 1 use mark, column 2 device text, rows 1..999
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    bool multiChosen() const;
    // True when at least one row is marked exactly "O".
    bool AnyDeviceSelected() const;
    // The dialog's contents as the file holds them.
    DeviceList::RunIniFile contents() const;

private:
    void Get_RunCFG();
    bool Put_RunCFG();
    void ApplyRunMode();
    void EnsureCurrentDevice();
    void optRunMode_Click();
    void btnOK_Click();
    // The first refusal of the entries; empty when they may be written.
    QString refusal() const;

    frmQZ415_Main& m_main;
};
