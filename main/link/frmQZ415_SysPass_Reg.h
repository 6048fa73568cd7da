#pragma once
// Password change dialog "비밀번호 변경": runs the check dialog first and
// closes itself when the check fails; its change button makes a new protected
// record of the typed password, saves it in sprdSysPass to QZ415_ID.INI in the
// program folder and only then puts it in force. A save that fails is told to
// the user and changes nothing.

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class Spread;

class frmQZ415_SysPass_Reg : public QDialog {
    Q_OBJECT
public:
    using SetSysPassword = std::function<void(const QString& record)>;

    // sysPassword: the record in force; wrongEntryCount: the program's count of
    // wrong entries (shared with the check dialog); sprdSysPass: the grid saved
    // as QZ415_ID.INI; setSysPassword: puts a new record in force.
    frmQZ415_SysPass_Reg(const QString& sysPassword, int& wrongEntryCount, Spread& sprdSysPass,
                         const QString& programFolder, SetSysPassword setSysPassword, QWidget* parent = nullptr);

    // The mask lblOldPass shows in place of the password.
    static QString oldPassMask() { return QStringLiteral("********"); }

    QLabel* lblOldPass = nullptr;
    QLineEdit* txtNewPass = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* tmrUnload = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runCheck();
    void btnOK_Click();

    QString m_sysPassword;
    int& m_wrongEntryCount;
    Spread& m_sprdSysPass;
    QString m_folder;
    SetSysPassword m_setSysPassword;
    bool m_checkStarted = false;
};
