#pragma once
// Data-logging settings "데이터 저장 설정": on or off, the interval and its
// unit, the data folder (chosen with frmSelectFolder) and the first part of
// the data file names. OK writes CFG/SaveData.INI (whole, through a temporary
// file) and only then puts the new values into the logger; a run window that
// opened the dialog gets its strip timer started.
//
// Opened from the main menu with the main window, or from a run window:
//     frmQZ415_Set_DSave dlg(main, this);
//     dlg.setCallWin(QStringLiteral("frmQZ415_RunSimple"), &tmrRefresh_CFG);
//     dlg.exec();

#include <QDialog>

#include <functional>
#include <QPointer>
#include <QTimer>

class DataLogger;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmQZ415_Main;

class frmQZ415_Set_DSave : public QDialog {
    Q_OBJECT
public:
    frmQZ415_Set_DSave(const QString& programFolder, DataLogger& logger, QWidget* parent = nullptr);
    explicit frmQZ415_Set_DSave(frmQZ415_Main& main, QWidget* parent = nullptr);
    ~frmQZ415_Set_DSave() override;

    // The run window that opened the dialog ("frmQZ415_RunSimple" or
    // "frmQZ415_RunMulti", kept in lblCallWin) and its tmrRefresh_CFG.
    void setCallWin(const QString& windowName, QTimer* tmrRefresh_CFG);

    QComboBox* cmbSave = nullptr;
    QLineEdit* txtSaveInterval = nullptr;
    QComboBox* cmbUnit = nullptr;
    QLabel* lblFolder = nullptr; // a click opens the folder chooser
    QLineEdit* txtFName = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblCallWin = nullptr; // hidden
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Where the folder chooser opens: the shown folder, else ~/QZ415_DATA,
    // else the home folder.
    QString chooserStart() const;
    // Shows the folder chooser and takes its folder (lblFolder_Click).
    void lblFolder_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadSaveConfig();
    // Writes CFG/SaveData.INI from the boxes; `saved` runs once it is saved, else the user is told (when
    // the save ends: after another program's save in the folder, if one holds it).
    void StoreSaveConfig(std::function<void()> saved);
    void showInterval(qint64 interval);
    void txtSaveInterval_Change();
    void btnOK_Click();
    QString refusal() const;

    QString m_folder;
    QString m_intervalText; // the interval the box showed before the entry
    DataLogger& m_logger;
    QPointer<QTimer> m_callerTimer;
};
