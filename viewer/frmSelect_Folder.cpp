/*
 * A modal dialog for picking a folder: a combo box of the ready mounted volumes and a tree of the
 * file system that lists only folders and drives. The path to show is kept in m_wanted. It is set
 * when the dialog opens on the program folder, when a volume is chosen, and when the tree's
 * current item changes. showWanted selects that path in the tree as the model loads its parents
 * and once the window shows. folder() returns the label's text, so the result uses native
 * separators.
 */
#include "frmSelect_Folder.h"
#include "PushButtons.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>

frmSelect_Folder::frmSelect_Folder(const QString& programFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    PushButtons::noAutoDefault(this);
    setWindowTitle(QStringLiteral("폴더 선택"));
    setModal(true);

    Drive1 = new QComboBox(this);
    Drive1->setAccessibleName(QStringLiteral("드라이브"));
    Dir1 = new QTreeView(this);
    Dir1->setAccessibleName(QStringLiteral("폴더"));
    Label1 = new QLabel(QStringLiteral("선택된 폴더"), this);
    lblFolder = new QLabel(this);
    lblFolder->setWordWrap(true);
    lblFolder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblFolder->setFrameShape(QFrame::StyledPanel);
    lblFolder->setAccessibleName(Label1->text());
    btnOK = new QPushButton(QStringLiteral("확인[&O]"), this);
    btnCancel = new QPushButton(QStringLiteral("취소[&C]"), this);
    for (QPushButton* b : {btnOK, btnCancel})
        b->setCursor(Qt::PointingHandCursor);

    m_model = new QFileSystemModel(this);
    // Only folders and drives are listed, with no "." or ".." entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    Dir1->setModel(m_model);
    // Column 0 is the name, so only the name stays visible.
    for (int c = 1; c < m_model->columnCount(); ++c)
        Dir1->setColumnHidden(c, true);
    Dir1->header()->hide();
    // Deep folders widen the column, and the tree scrolls sideways to them.
    Dir1->header()->setStretchLastSection(false);
    Dir1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    // The volumes; choosing one moves the tree to its top folder.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            Drive1->addItem(volume.rootPath(), volume.rootPath());
    // findData gives -1 when the program folder's volume is not in the list, which leaves the
    // combo box with no current item.
    Drive1->setCurrentIndex(Drive1->findData(QStorageInfo(programFolder).rootPath()));
    connect(Drive1, &QComboBox::activated, this, [this](int i) { chooseFolder(Drive1->itemData(i).toString()); });

    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Following the user's pick here keeps later directoryLoaded calls from pulling the
        // selection back to an older path.
        m_wanted = m_model->filePath(current);
        lblFolder->setText(QDir::toNativeSeparators(m_wanted));
    });
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // This is a plain text prefix test. For example, loading "C:/Data" matches a wanted
        // "C:/Data/Logs".
        if (m_wanted.startsWith(loaded))
            showWanted();
    });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Drive1, 0, 0);
    grid->addWidget(Dir1, 1, 0, 4, 1);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(lblFolder, 1, 1);
    grid->addWidget(btnOK, 3, 1);
    grid->addWidget(btnCancel, 4, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    resize(430, 318);
    // The dialog is fixed at the design size, or larger where the layout's minimum needs it.
    setFixedSize(size().expandedTo(minimumSizeHint()));

    chooseFolder(programFolder);
}

void frmSelect_Folder::chooseFolder(const QString& path)
{
    // cleanPath drops doubled separators and "." parts, so "C:/a/./b/" becomes "C:/a/b", the form
    // the model's paths take.
    m_wanted = QDir::cleanPath(path);
    showWanted();
    lblFolder->setText(QDir::toNativeSeparators(m_wanted));
}

void frmSelect_Folder::showWanted()
{
    // The tree's folders load in the background: the chosen folder is selected
    // and scrolled into view again as its parents arrive and when the window
    // shows, until the user picks another.
    const QModelIndex index = m_model->index(m_wanted);
    // The path is not in the model yet. A later directoryLoaded or the show timer calls again.
    if (!index.isValid())
        return;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        Dir1->expand(up);
    if (Dir1->currentIndex() != index)
        Dir1->setCurrentIndex(index);
    Dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void frmSelect_Folder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The call is queued, so it runs once the dialog is laid out and scrollTo centres the folder
    // in the final view.
    QTimer::singleShot(0, this, &frmSelect_Folder::showWanted);
}

QString frmSelect_Folder::folder() const
{
    return lblFolder->text();
}
