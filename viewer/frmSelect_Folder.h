#pragma once
// Folder chooser of Plotwise: a volume list, a folder tree and the chosen
// folder. It starts on the program folder, selected and in view; OK accepts
// with folder().

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

class frmSelect_Folder : public QDialog {
    Q_OBJECT
public:
    explicit frmSelect_Folder(const QString& programFolder, QWidget* parent = nullptr);

    QString folder() const;
    // Makes a folder the current one of the tree, as a click on it would.
    void chooseFolder(const QString& path);

    QComboBox* Drive1;
    QTreeView* Dir1;
    QLabel* Label1;
    QLabel* lblFolder;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showWanted();

    QFileSystemModel* m_model;
    QString m_wanted; // the folder chosen, selected and kept in view
};
