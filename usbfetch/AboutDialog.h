#pragma once
// "QZ415 Uploader 정보": the program icon, its title, a line about its maker
// and the "확인" button that closes it.

#include <QDialog>

class QLabel;
class QPushButton;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblMaker = nullptr;
    QPushButton* btnOk = nullptr;
};
