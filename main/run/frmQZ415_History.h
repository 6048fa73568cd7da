#pragma once
// Operation history viewer "동작이력": lists the controllers that have a
// history file 동작이력/Hnnn.USE, shows the chosen one as a table of time
// stamp and message, and deletes chosen lines or all of them.
//
// A deletion shows at once in the table. The file is rewritten when its turn
// comes (after a save of another program in the folder): read again under
// the file's lock, the lines shown and chosen are removed and the rest is
// written through a temporary file and a rename. Lines appended since the
// table was loaded, by this program or another, also while the rewrite
// waited, are kept (they are on disk at once), and a line without a TAB is
// kept as it was. Then the table shows the file.

#include <QDialog>
#include <QStringList>

#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class SpreadWidget;

class frmQZ415_History : public QDialog {
    Q_OBJECT
public:
    explicit frmQZ415_History(const QString& programFolder, QWidget* parent = nullptr);

    SpreadWidget* sprdList = nullptr;    // one button row per history file
    QLabel* lblMC_No = nullptr;          // device number shown
    QLabel* lblFName = nullptr;          // path of the shown file
    SpreadWidget* sprdHistory = nullptr; // "일시", "내용"
    QLabel* lblNo = nullptr;             // hidden: device number of the shown file
    QMenu* mEdit = nullptr;              // pop-up with "삭제"
    QAction* mEditDel = nullptr;
    QPushButton* btnDelAll = nullptr;
    QPushButton* btnClose = nullptr;

    QString historyFolder() const;
    // Device numbers (three digits, as in the file names) of the listed files.
    QStringList listedDevices() const { return m_devices; }
    // Device number of a name of the form H + three digits + ".USE" (any case
    // of "USE"); empty for any other name.
    static QString deviceOfFileName(const QString& name);

    // The device button of a list row was clicked.
    void sprdList_ButtonClicked(int col, int row);
    // Loads the history of a device number (three digits).
    void LoadHistory(const QString& number);
    // Deletes grid rows first..last (1-based) after asking; false when the
    // user said no. When the save ends the table shows the file, which is
    // left as it was when it changed otherwise than by appending; the user is
    // told of a failure.
    bool deleteRows(int first, int last);
    // The content of a history file without rows first..first+count-1 of the
    // `shown` lines, which the file must begin with (else nothing); every line
    // after them stays byte for byte.
    static std::optional<QByteArray> withoutRows(const QByteArray& file, const QStringList& shown, int first,
                                                 int count);
    // "전체 삭제".
    void btnDelAll_Click();
    // The selected block of history rows; false when none.
    bool selectedRows(int* first, int* last) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listFiles();
    void showLines(const QStringList& lines);
    bool SaveHistory(int first, int count);
    void showPopup(const QPoint& pos);

    QString filePath() const;
    void loadShownFile();

    QString m_folder;
    QStringList m_devices; // by list row
    QStringList m_files;   // file names, by list row
    QString m_shownFile;
    QStringList m_loaded; // the file's lines as shown
};
