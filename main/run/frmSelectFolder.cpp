/*
 * A folder chooser built from a combo box of root entries, a list of the subfolders of the current
 * folder, and a label holding that folder. setPath is the single place that moves the view. It
 * refills the list, updates the label and selects the combo entry whose root contains the folder.
 * Combo activation and list activation both lead back to setPath. OK copies the label into
 * m_chosen before accepting.
 */
#include "frmSelectFolder.h"
#include "PushButtons.h"

#include "RunDialogParts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {
const QString kUp = QStringLiteral("..");
}

QStringList frmSelectFolder::driveRoots()
{
    // "/" and the home folder always come first. Mounted volumes are added only when valid, ready,
    // under /media/, /mnt/ or /run/media/, and not already listed.
    QStringList roots{QStringLiteral("/"), QDir::homePath()};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        if (!v.isValid() || !v.isReady())
            continue;
        if ((root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/mnt/")) ||
             root.startsWith(QLatin1String("/run/media/"))) &&
            !roots.contains(root))
            roots << root;
    }
    return roots;
}

frmSelectFolder::frmSelectFolder(const QString& startFolder, QWidget* parent) : QDialog(parent)
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("frmSelectFolder"));
    setWindowTitle(QStringLiteral("폴더 선택"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setAccessibleName(QStringLiteral("드라이브"));
    Drive1->addItems(driveRoots());
    Dir1 = new QListWidget(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setAccessibleName(QStringLiteral("폴더"));
    Dir1->setMinimumSize(320, 240);

    auto* chosenFrame = new QGroupBox(QStringLiteral("선택된 폴더"), this);
    auto* chosenLayout = new QVBoxLayout(chosenFrame);
    lblFolder = new QLabel(chosenFrame);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    lblFolder->setWordWrap(true);
    lblFolder->setFrameShape(QFrame::Panel);
    lblFolder->setFrameShadow(QFrame::Sunken);
    lblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chosenLayout->addWidget(lblFolder);

    QHBoxLayout* buttons = RunDialogParts::okCancelRow(this, &btnOK, &btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Drive1);
    layout->addWidget(Dir1, 1);
    layout->addWidget(chosenFrame);
    layout->addLayout(buttons);

    // activated fires only on a user's choice, so setPath's own setCurrentIndex does not call back
    // into Drive1_Change.
    connect(Drive1, &QComboBox::activated, this, &frmSelectFolder::Drive1_Change);
    connect(Dir1, &QListWidget::itemActivated, this, &frmSelectFolder::Dir1_Open);
    connect(btnOK, &QPushButton::clicked, this, &frmSelectFolder::btnOK_Click);

    // Open at the start folder, or its nearest existing parent.
    QString start = startFolder.isEmpty() ? QDir::homePath() : QDir::cleanPath(QDir(startFolder).absolutePath());
    // Walks up until a folder exists. For example, "/data/x/y" with only /data present goes to
    // /data/x and then /data. The walk stops at "/".
    while (!QFileInfo(start).isDir() && start != QLatin1String("/"))
        start = QFileInfo(start).absolutePath();
    setPath(start);
}

void frmSelectFolder::setPath(const QString& folder)
{
    const QFileInfo info(folder);
    // A path that is not a directory leaves the list, the label and m_path unchanged.
    if (!info.isDir())
        return;
    m_path = QDir::cleanPath(info.absoluteFilePath());
    Dir1->clear();
    // There is no ".." entry at the root, because there is nothing above it.
    if (m_path != QLatin1String("/"))
        Dir1->addItem(kUp);
    // QDir::Dirs also passes links to devices (a serial line's link); only
    // entries that lead to a folder are listed.
    const QFileInfoList subs =
        QDir(m_path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subs)
        if (sub.isDir())
            Dir1->addItem(sub.fileName());
    lblFolder->setText(m_path);
    // The drive entry that holds the folder (the longest matching root).
    int best = -1, bestLen = -1;
    for (int i = 0; i < Drive1->count(); ++i) {
        const QString root = Drive1->itemText(i);
        const bool holds = root == QLatin1String("/") || m_path == root || m_path.startsWith(root + QLatin1Char('/'));
        if (holds && root.size() > bestLen) {
            best = i;
            bestLen = int(root.size());
        }
    }
    Drive1->setCurrentIndex(best);
}

void frmSelectFolder::Drive1_Change(int index)
{
    setPath(Drive1->itemText(index));
}

void frmSelectFolder::Dir1_Open(QListWidgetItem* item)
{
    if (!item)
        return;
    // ".." goes to the parent folder. Any other entry is joined to m_path as a child folder.
    if (item->text() == kUp)
        setPath(QFileInfo(m_path).absolutePath());
    else
        setPath(QDir(m_path).filePath(item->text()));
}

void frmSelectFolder::btnOK_Click()
{
    // The label stays empty only if no setPath call has ever succeeded. In that case OK does
    // nothing.
    if (lblFolder->text().isEmpty())
        return;
    m_chosen = lblFolder->text();
    accept();
}
