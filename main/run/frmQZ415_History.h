#pragma once
// Operation history viewer "동작이력": lists the controllers that have a
// history file 동작이력/Hnnn.USE, shows the chosen one as a table of time
// stamp and message, and deletes chosen lines or all of them.
//
// A deletion reads the file again, removes the lines that were shown and
// chosen, and writes the rest through a temporary file and a rename: lines
// that the running program appended since the table was loaded are kept, and
// a line without a TAB is kept as it was. Lines appended while the rewrite
// waits for another program's save in the folder are appended after it.

#include <QDialog>
#include <QStringList>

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
    // Deletes grid rows first..last (1-based) after asking; false when nothing
    // is deleted (the user said no, or the file changed otherwise than by
    // appending). The table shows the file, or the user is told of a failure,
    // when the save ends.
    bool deleteRows(int first, int last);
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
