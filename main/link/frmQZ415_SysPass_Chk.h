#pragma once
// Password check dialog "사용자 확인" of the System menu lock. PassOK() tells
// whether the right lock password was entered. The count of wrong entries
// belongs to the caller and lives as long as the program: from the third wrong
// entry of a run on, every wrong entry closes the dialog.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class frmQZ415_SysPass_Chk : public QDialog {
    Q_OBJECT
public:
    // sysPassword: the lock password record in force (SysPassword).
    // wrongEntryCount: the program's WrongEntryCount, raised here.
    frmQZ415_SysPass_Chk(const QString& sysPassword, int& wrongEntryCount, QWidget* parent = nullptr);

    bool PassOK() const { return m_passOK; }

    QLineEdit* txtSysPass = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void btnOK_Click();

    QString m_sysPassword;
    int& m_wrongEntryCount;
    bool m_passOK = false;
};
