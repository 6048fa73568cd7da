#pragma once
// Folder chooser "폴더 선택". In place of drives the drive list offers the
// root folder, the home folder and the mounted media; the folder list shows
// the folders below the current one (".." goes up, a double click or Enter
// goes in), and the label shows the folder the list stands in. It only
// offers folders that exist and creates none.

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class frmSelectFolder : public QDialog {
    Q_OBJECT
public:
    // startFolder: where the folder list opens; a folder that does not exist
    // falls back to its nearest existing parent.
    explicit frmSelectFolder(const QString& startFolder, QWidget* parent = nullptr);

    QComboBox* Drive1 = nullptr;
    QListWidget* Dir1 = nullptr;
    QLabel* lblFolder = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The chosen folder after OK (empty before).
    QString chosenFolder() const { return m_chosen; }
    // The folder the list stands in.
    QString path() const { return m_path; }
    // Moves the folder list (and the label) to a folder.
    void setPath(const QString& folder);

    // Entries of the drive list: "/", the home folder, mounted media.
    static QStringList driveRoots();

private:
    void Drive1_Change(int index);
    void Dir1_Open(QListWidgetItem* item);
    void btnOK_Click();

    QString m_path;
    QString m_chosen;
};
