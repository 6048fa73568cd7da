/*
 * Lists the history files of the program folder's 동작이력 subfolder as one device button per file and
 * shows the chosen file as a table of time stamp and message. A button click or LoadHistory sets
 * m_shownFile, and loadShownFile reads that file into m_loaded through showLines; m_loaded is the
 * snapshot that selections, deletions and the rewrite check count against. A deletion first shows
 * the shortened table, then hands WholeFile::rewrite the pure function withoutRows, and the
 * completion callback reports a failure and reloads the table from the file.
 */
#include "frmQZ415_History.h"
#include "PushButtons.h"

#include "Cp949.h"
#include "ErrLog.h"
#include "LinkSettings.h"
#include "MessageBoxes.h"
#include "SpreadWidget.h"
#include "WholeFile.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Subfolder of the program folder that holds every history file; the constructor creates it when
// absent, and historyFolder joins it to m_folder.
const QString kFolderName = QStringLiteral("동작이력");

QLabel* gradientLabel(QWidget* parent, const QString& tip)
{
    auto* l = new QLabel(parent);
    l->setToolTip(tip);
    l->setAccessibleName(tip);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(24);
    l->setStyleSheet(QStringLiteral(
        "QLabel { color: rgb(0, 0, 128); font-weight: bold; padding: 2px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(255, 255, 0), stop:1 rgb(255, 255, 192)); }"));
    return l;
}
} // namespace

// The pattern is anchored at both ends and compiled once: "H007.use" gives "007", while
// "h007.USE", "H07.USE" and "H0007.USE" give an empty string, so listFiles does not list them.
QString frmQZ415_History::deviceOfFileName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^H([0-9]{3})\\.[Uu][Ss][Ee]$"));
    const auto m = re.match(name);
    return m.hasMatch() ? m.captured(1) : QString();
}

frmQZ415_History::frmQZ415_History(const QString& programFolder, QWidget* parent)
    : QDialog(parent), m_folder(programFolder)
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("frmQZ415_History"));
    setWindowTitle(QStringLiteral("동작이력"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);

    sprdList = new SpreadWidget(nullptr, this);
    sprdList->setObjectName(QStringLiteral("sprdList"));
    sprdList->setCaption(QStringLiteral("기기번호"));
    sprdList->spread().resize(1, 0);
    sprdList->spread().setColumnKind(1, Spread::CellKind::Button);
    sprdList->setHeaderText(0, 1, QStringLiteral("기기번호"));
    sprdList->setColumnHidden(0, true);
    sprdList->setColumnWidth(1, 90);
    sprdList->setFixedWidth(120);

    lblMC_No = gradientLabel(this, QStringLiteral("선택된 기기번호"));
    lblMC_No->setObjectName(QStringLiteral("lblMC_No"));
    lblMC_No->setFixedWidth(90);
    lblFName = gradientLabel(this, QStringLiteral("파일"));
    lblFName->setObjectName(QStringLiteral("lblFName"));
    lblFName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    sprdHistory = new SpreadWidget(nullptr, this);
    sprdHistory->setObjectName(QStringLiteral("sprdHistory"));
    sprdHistory->setCaption(QStringLiteral("동작이력"));
    sprdHistory->spread().resize(2, 0);
    sprdHistory->setHeaderText(0, 1, QStringLiteral("일시"));
    sprdHistory->setHeaderText(0, 2, QStringLiteral("내용"));
    sprdHistory->setColumnHidden(0, true);
    sprdHistory->setColumnWidth(1, 150);
    sprdHistory->setColumnWidth(2, 380);
    sprdHistory->setAlternatingRowColors(true);
    sprdHistory->setMinimumSize(560, 360);
    QTableView* view = sprdHistory->dataView();
    // Contiguous row selection means every row between the lowest and the highest selected row is
    // selected, which selectedRows relies on when it reports only the two ends.
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &frmQZ415_History::showPopup);
    // Installed on the viewport, where the view's mouse events arrive, so eventFilter can drop
    // right-button events before the view changes the selection.
    view->viewport()->installEventFilter(this);

    // Hidden holder of the chosen device number; deleteRows and btnDelAll_Click treat an empty
    // text as no device chosen. LoadHistory does not set it.
    lblNo = new QLabel(this);
    lblNo->hide();
    mEdit = new QMenu(QStringLiteral("Edit"), this);
    mEditDel = mEdit->addAction(QStringLiteral("삭제"));

    btnDelAll = new QPushButton(QStringLiteral("전체 삭제[&A]"), this);
    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);
    connect(btnDelAll, &QPushButton::clicked, this, &frmQZ415_History::btnDelAll_Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(sprdList, &SpreadWidget::buttonClicked, this, &frmQZ415_History::sprdList_ButtonClicked);
    // Deletes the selected block; showPopup opens this menu only when the right-click fell inside
    // that block.
    connect(mEditDel, &QAction::triggered, this, [this] {
        int first = 0, last = 0;
        if (selectedRows(&first, &last))
            deleteRows(first, last);
    });

    auto* top = new QHBoxLayout;
    top->addWidget(lblMC_No);
    top->addWidget(lblFName, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(top);
    right->addWidget(sprdHistory, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(sprdList);
    body->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnDelAll);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // Load: the folder, the list of files; the first device is shown.
    QDir(m_folder).mkpath(kFolderName);
    listFiles();
    if (!m_devices.isEmpty()) {
        sprdList->spread().setText(1, 1, m_devices.first());
        // Acts as a click on row 1, so the first device is highlighted, labelled and loaded.
        sprdList_ButtonClicked(1, 1);
    }
}

QString frmQZ415_History::historyFolder() const { return QDir(m_folder).filePath(kFolderName); }

void frmQZ415_History::listFiles()
{
    // m_devices and m_files are filled in step, so list row r maps to index r - 1 of both.
    m_devices.clear();
    m_files.clear();
    // By name: H001.USE, H002.USE, H010.USE.
    const QStringList names = QDir(historyFolder()).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString number = deviceOfFileName(name);
        if (number.isEmpty())
            continue;
        m_devices << number;
        m_files << name;
    }
    Spread& list = sprdList->spread();
    list.setMaxRows(0);
    list.setMaxRows(int(m_devices.size()));
    for (int r = 1; r <= m_devices.size(); ++r) {
        list.setText(1, r, m_devices[r - 1]);
        list.setBackColor(1, r, QColor());
    }
}

// Rows are 1-based, and only the clicked row turns green. With files H001.USE and H002.USE, row 2
// shows "002" and loads H002.USE.
void frmQZ415_History::sprdList_ButtonClicked(int col, int row)
{
    Q_UNUSED(col);
    if (row < 1 || row > m_devices.size())
        return;
    Spread& list = sprdList->spread();
    for (int r = 1; r <= list.maxRows(); ++r)
        list.setBackColor(1, r, r == row ? QColor(0, 255, 0) : QColor());
    const QString number = m_devices[row - 1];
    lblMC_No->setText(number);
    lblNo->setText(number);
    m_shownFile = m_files[row - 1];
    lblFName->setText(filePath());
    loadShownFile();
}

void frmQZ415_History::showLines(const QStringList& lines)
{
    // m_loaded is replaced by whatever is shown, so later range checks and the rewrite's
    // comparison use these same lines.
    m_loaded = lines;
    Spread& grid = sprdHistory->spread();
    grid.setMaxRows(0);
    grid.setMaxRows(int(lines.size()));
    for (int r = 1; r <= lines.size(); ++r) {
        const QString& line = lines[r - 1];
        // Text before the first TAB is the time stamp, and text up to the next TAB is the message;
        // further fields are dropped, so a line of a, TAB, b, TAB, c shows a and b.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            grid.setText(2, r, line); // no TAB: the whole line as the message
            continue;
        }
        grid.setText(1, r, line.left(tab));
        grid.setText(2, r, line.mid(tab + 1).section(QLatin1Char('\t'), 0, 0));
    }
}

QString frmQZ415_History::filePath() const
{
    // Empty while no file is chosen, which makes SaveHistory refuse.
    return m_shownFile.isEmpty() ? QString() : QDir(historyFolder()).filePath(m_shownFile);
}

void frmQZ415_History::LoadHistory(const QString& number)
{
    // The listed file of the number; a number without a file reads as empty.
    const qsizetype row = m_devices.indexOf(number);
    // Only the file and the table change; the list highlight and the labels stay as they were.
    m_shownFile = row >= 0 ? m_files[row] : QString();
    loadShownFile();
}

void frmQZ415_History::loadShownFile()
{
    QStringList lines;
    // A read failure shows an empty table and empties m_loaded.
    if (m_shownFile.isEmpty() || !LinkSettings::readLines(filePath(), &lines))
        lines.clear();
    showLines(lines);
}

bool frmQZ415_History::selectedRows(int* first, int* last) const
{
    // Model rows are 0-based and grid rows 1-based: model rows 2, 3 and 4 give first 3 and last 5.
    const QModelIndexList rows = sprdHistory->dataView()->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return false;
    int lo = INT_MAX, hi = -1;
    for (const QModelIndex& i : rows) {
        lo = qMin(lo, i.row() + 1);
        hi = qMax(hi, i.row() + 1);
    }
    *first = lo;
    *last = hi;
    return true;
}

bool frmQZ415_History::eventFilter(QObject* watched, QEvent* event)
{
    // The right button never changes the selection: a right-click outside it
    // would otherwise select the row under the pointer and offer its deletion.
    if (watched == sprdHistory->dataView()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // A move while the right button is held shows it only in buttons(), and a release
            // shows it only in button(), so both tests are needed.
            if (static_cast<QMouseEvent*>(event)->buttons() & Qt::RightButton
                || static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                return true;
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmQZ415_History::showPopup(const QPoint& pos)
{
    // pos is in viewport coordinates. With rows 3 to 5 selected, a right-click on row 6 or on
    // empty space below the rows opens nothing.
    const QModelIndex at = sprdHistory->dataView()->indexAt(pos);
    int first = 0, last = 0;
    if (!at.isValid() || !selectedRows(&first, &last))
        return;
    const int row = at.row() + 1;
    if (row < first || row > last)
        return;
    mEdit->popup(sprdHistory->dataView()->viewport()->mapToGlobal(pos));
}

bool frmQZ415_History::deleteRows(int first, int last)
{
    // The range must lie inside the lines shown. A true result means the save was queued, not that
    // the file has changed yet.
    if (lblNo->text().isEmpty() || first < 1 || last < first || last > m_loaded.size())
        return false;
    if (!MessageBoxes::question(this, QStringLiteral("삭제 확인"), QStringLiteral("삭제할까요?")))
        return false;
    return SaveHistory(first, last - first + 1);
}

void frmQZ415_History::btnDelAll_Click()
{
    if (lblNo->text().isEmpty())
        return; // no device chosen: there is no file to rewrite
    if (!MessageBoxes::question(this, QStringLiteral("삭제 확인"), QStringLiteral("삭제할까요?")))
        return;
    // With an empty table the count is 0, and withoutRows then returns the file unchanged.
    SaveHistory(1, int(m_loaded.size()));
}

std::optional<QByteArray> frmQZ415_History::withoutRows(const QByteArray& file, const QStringList& shown, int first,
                                                         int count)
{
    // The file's lines with their line ends, as the table reads them.
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < file.size();) {
        const qsizetype lf = file.indexOf('\n', at);
        const qsizetype end = lf < 0 ? file.size() : lf + 1;
        lines.append(file.mid(at, end - at));
        at = end;
    }
    // A file with fewer lines than the table was shortened or replaced since it was read.
    if (lines.size() < shown.size())
        return std::nullopt;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (Cp949::decode(line) != shown[i])
            return std::nullopt;
    }
    QByteArray kept;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (i < first - 1 || i >= first - 1 + count)
            kept += lines[i];
    return kept;
}

bool frmQZ415_History::SaveHistory(int first, int count)
{
    const QString path = filePath();
    if (path.isEmpty())
        return false;
    // The table shows the deletion at once; a deletion asked while this one waits for the folder counts from it.
    const QStringList shown = m_loaded;
    QStringList left = shown;
    left.remove(first - 1, count);
    showLines(left);
    // The file is read again when the save's turn comes, under its lock: it must still begin with the lines
    // shown, and what follows them (appended since, by this program or another) stays. A file that changed
    // otherwise is left as it is.
    WholeFile::rewrite(
        path, [shown, first, count](const QByteArray& file) { return withoutRows(file, shown, first, count); }, this,
        [this, path](bool ok, const QString& reason) {
            // A failure with an empty reason is neither logged nor shown. The reload below runs
            // only while the same file is still shown, so the table of another device picked
            // meanwhile is left alone.
            if (!ok && !reason.isEmpty()) {
                // The file is as it was.
                ErrLog::writeFileFailure(m_folder, path, reason, QStringLiteral("SaveHistory"));
                MessageBoxes::warning(this, windowTitle(),
                                      WholeFile::failureText(
                                          QStringLiteral("동작이력을 저장하지 못했습니다. 삭제하지 않았습니다."), path, reason));
            }
            // The table shows the file as it now is.
            if (path == filePath())
                loadShownFile();
        });
    return true;
}
