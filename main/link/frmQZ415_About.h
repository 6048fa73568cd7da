#pragma once
// About box "대하여": the About picture, the version line, the home-page link
// and the close button. The link opens only ShellLauncher::HomePageUrl.

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

class frmQZ415_About : public QDialog {
    Q_OBJECT
public:
    explicit frmQZ415_About(QWidget* parent = nullptr);

    // The About picture, drawn at the given size.
    static QPixmap aboutPicture(const QSize& size);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblHomePage = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lblHomePage_Click();
};
