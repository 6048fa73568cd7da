#pragma once
// TkwMainForm: Lumasend's only window. From it the user opens and closes the
// port, changes the port settings and the device number, identifies the
// controller (WHO), reads its logo (RLG) or current screen (RCS) into the logo
// picture, opens, converts and saves logo pictures, writes the logo (WLG) and
// stops such a write. It shows the source picture and the logo, a log of the
// replies and of the transfer's states, a progress gauge and the connection.
//
// The window takes the data module's three callbacks while it is connected.
// Which action is offered follows the module's state, renewed whenever the
// module reports a change.

#include <QImage>
#include <QMainWindow>

class QAction;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QScrollArea;
class QSpinBox;
class QToolBar;
class TkwCommModule;

class TkwMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TkwMainForm(TkwCommModule& module, QWidget* parent = nullptr);
    ~TkwMainForm() override;

    static QString ApplicationTitle();

    // Actions, menus and controls, named as the design names them.
    QAction* FileOpenLogo;
    QAction* FileSaveLogo;
    QAction* FileImportPic;
    QAction* FileExit;
    QAction* HelpAbout;
    QAction* CommConnect;
    QAction* CommDisconnect;
    QAction* CommOption;
    QAction* CommandWHO;
    QAction* CommandRLG;
    QAction* CommandWLG;
    QAction* CommandRCS;
    QAction* StopWLG;
    QAction* ClearMemo;
    QAction* ShowMain;
    QAction* ShowDevNo;
    QAction* ShowCommand;

    QToolBar* tbrMain;
    QToolBar* panDevNo;
    QToolBar* tbrCommand;
    QSpinBox* seDevNo;
    QLabel* PreImage;
    QScrollArea* PreImageView;
    QLabel* LogoImage;
    QProgressBar* ggProgress;
    QPlainTextEdit* MemoData;
    QPlainTextEdit* MemoStat;
    QLabel* StatusPanel[4]; // hint, (gauge), transfer state, connection

    // The logo picture: empty until a picture was taken, then 320 x 240 x 8 bits.
    QImage LogoBitmap;

    // Pictures.
    void DecodeScreenPicture();
    void OpenLogoFile(const QString& file);
    bool ImportPicture(const QString& file);
    bool ConfirmConversion(const QString& reason);
    void SaveLogoFile(const QString& file);

    // The module's callbacks.
    void CommResponse(int code);
    void CommProgress(int code, int percent);
    void CommFinish(int code, const QString& text);

    // Enabling of the actions and the connection panel.
    void UpdateActions();
    QString ConnectionText() const;

protected:
    bool event(QEvent* event) override;
    QMenu* createPopupMenu() override; // popCoolBar

private:
    void BuildActions();
    void BuildLayout();
    void CommConnectExecute();
    void CommDisconnectExecute();
    void CommPortLost(const QString& portName);
    void CommandWLGExecute();
    void ClearMemoExecute();
    void FileOpenLogoExecute();
    void FileSaveLogoExecute();
    void FileImportPicExecute();
    void seDevNoChange();
    void ShowLogo();
    void ClearPreImage();
    void ShowGauge();
    void SetState(const QString& text);

    TkwCommModule& m_module;
};
