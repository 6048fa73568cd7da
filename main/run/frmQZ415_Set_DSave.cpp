/*
 * Edits the data-logging settings in a dialog with five entry columns. The boxes are filled from
 * the CFG file, or from the logger's settings in memory when the file can't be used. The interval
 * box is settled to a whole number within 1..60 whenever an entry ends. m_intervalText holds the
 * last accepted interval, so a text that is no number can be dropped. OK checks the entries, pins
 * the interval and writes the file. Only the write's callback copies the values into the logger,
 * starts the calling window's timer and closes the dialog.
 */
#include "frmQZ415_Set_DSave.h"

#include "EntryValidator.h"
#include "PushButtons.h"

#include "DataLogger.h"
#include "ErrLog.h"
#include "frmQZ415_Main.h"
#include "frmSelectFolder.h"
#include "LeadingNumber.h"
#include "LinkSettings.h"
#include "MessageBoxes.h"
#include "RunDialogParts.h"
#include "WholeFile.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Interval bounds in whole units, used when the box is filled, when an entry ends, and on OK.
constexpr int kMinInterval = 1;
constexpr int kMaxInterval = 60;

// The file keeps one setting per line and is read back by position, so a line break inside a value
// would move the later settings onto the wrong lines.
bool hasLineBreak(const QString& t)
{
    return t.contains(QLatin1Char('\r')) || t.contains(QLatin1Char('\n'));
}
} // namespace

// When no parent is given, the main window becomes the parent.
frmQZ415_Set_DSave::frmQZ415_Set_DSave(frmQZ415_Main& main, QWidget* parent)
    : frmQZ415_Set_DSave(main.programFolder(), main.logger(), parent ? parent : &main)
{
}

frmQZ415_Set_DSave::frmQZ415_Set_DSave(const QString& programFolder, DataLogger& logger, QWidget* parent)
    : QDialog(parent), m_folder(programFolder), m_logger(logger)
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("frmQZ415_Set_DSave"));
    setWindowTitle(QStringLiteral("데이터 저장 설정"));
    // Drops the context-help button and asks for a fixed-size frame.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);

    // Each header names its column's widget as buddy.
    auto header = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("background: rgb(0, 0, 128); color: white; font-weight: bold; padding: 3px;"));
        l->setBuddy(buddy);
        return l;
    };

    cmbSave = new QComboBox(this);
    cmbSave->setObjectName(QStringLiteral("cmbSave"));
    cmbSave->setEditable(true);
    // This "1" shows only until LoadSaveConfig fills the box at the end of the constructor.
    txtSaveInterval = new QLineEdit(QStringLiteral("1"), this);
    txtSaveInterval->setObjectName(QStringLiteral("txtSaveInterval"));
    txtSaveInterval->setAlignment(Qt::AlignRight);
    // Whole seconds or minutes: the logger counts whole units.
    txtSaveInterval->setValidator(new EntryValidator(2, 0, txtSaveInterval));
    cmbUnit = new QComboBox(this);
    cmbUnit->setObjectName(QStringLiteral("cmbUnit"));
    cmbUnit->setEditable(true);
    lblFolder = new QLabel(this);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    lblFolder->setToolTip(QStringLiteral("클릭하면 폴더를 바꿀 수 있습니다."));
    lblFolder->setFrameShape(QFrame::Panel);
    lblFolder->setFrameShadow(QFrame::Sunken);
    lblFolder->setMinimumWidth(380);
    lblFolder->setCursor(Qt::PointingHandCursor);
    lblFolder->setStyleSheet(QStringLiteral(
        "QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(255, 255, 0), stop:1 rgb(255, 255, 192));"
        " padding: 3px; }"));
    // Folder clicks and interval focus-ins both reach this dialog through eventFilter.
    lblFolder->installEventFilter(this);
    txtSaveInterval->installEventFilter(this);
    txtFName = new QLineEdit(this);
    txtFName->setObjectName(QStringLiteral("txtFName"));

    auto* grid = new QGridLayout;
    const QList<QPair<QString, QWidget*>> columns = {{QStringLiteral("저장여부"), cmbSave},
                                                     {QStringLiteral("저장주기"), txtSaveInterval},
                                                     {QStringLiteral("단위"), cmbUnit},
                                                     {QStringLiteral("저장폴더"), lblFolder},
                                                     {QStringLiteral("파일명"), txtFName}};
    // Row 0 holds the headers and row 1 their widgets; each widget takes its header text as its
    // accessible name.
    for (int c = 0; c < columns.size(); ++c) {
        grid->addWidget(header(columns[c].first, columns[c].second), 0, c);
        grid->addWidget(columns[c].second, 1, c);
        columns[c].second->setAccessibleName(columns[c].first);
    }
    // The folder column takes any extra width.
    grid->setColumnStretch(3, 1);

    Label1 = new QLabel(QStringLiteral("기기번호에 따라 _001.DAT ~ _999.DAT 가 입력된 파일명 뒤에 붙여서 생성됩니다."), this);
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    lblCallWin = new QLabel(this);
    lblCallWin->setObjectName(QStringLiteral("lblCallWin"));
    // Hidden: it only carries the caller's name that btnOK_Click compares.
    lblCallWin->hide();

    QHBoxLayout* buttons = RunDialogParts::okCancelRow(this, &btnOK, &btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The bounds apply when the entry ends, never while the user types.
    connect(txtSaveInterval, &QLineEdit::editingFinished, this, &frmQZ415_Set_DSave::txtSaveInterval_Change);
    connect(btnOK, &QPushButton::clicked, this, &frmQZ415_Set_DSave::btnOK_Click);

    // Load: the choice items, then the file (or the settings in memory).
    cmbSave->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    cmbUnit->addItems({QStringLiteral("초"), QStringLiteral("분")});
    cmbSave->setCurrentText(QStringLiteral("No"));
    cmbUnit->setCurrentText(QStringLiteral("초"));
    LoadSaveConfig();
}

void frmQZ415_Set_DSave::setCallWin(const QString& windowName, QTimer* tmrRefresh_CFG)
{
    lblCallWin->setText(windowName);
    // m_callerTimer is a QPointer, so if that timer is destroyed first the pointer turns null and
    // OK skips it.
    m_callerTimer = tmrRefresh_CFG;
}

void frmQZ415_Set_DSave::LoadSaveConfig()
{
    QDir(m_folder).mkpath(QStringLiteral("CFG"));
    QStringList lines;
    // The file is used only when it reads and has at least five lines; extra lines are ignored.
    if (LinkSettings::readLines(DataLogger::cfgPath(m_folder), &lines) && lines.size() >= 5) {
        cmbSave->setCurrentText(lines[0]);
        // A line that is no number falls back to 1, and "75" is shown as 60.
        showInterval(LeadingNumber(lines[1]).rounded().value_or(kMinInterval));
        cmbUnit->setCurrentText(lines[2]);
        lblFolder->setText(lines[3]);
        txtFName->setText(lines[4]);
        return;
    }
    cmbSave->setCurrentText(m_logger.SaveDataOn);
    showInterval(m_logger.SaveInterval);
    cmbUnit->setCurrentText(m_logger.SaveIntervalUnit);
    lblFolder->setText(m_logger.SaveFolder);
    txtFName->setText(m_logger.SaveFilePrefix);
}

frmQZ415_Set_DSave::~frmQZ415_Set_DSave()
{
    // The box is destroyed after this part of the dialog; the focus leaving
    // it then must not run the interval check.
    PushButtons::detachControls(this);
    txtSaveInterval->removeEventFilter(this);
}

void frmQZ415_Set_DSave::showInterval(qint64 interval)
{
    // Shown as the whole number within 1..60 that the logger uses ("5.5" from
    // an old file is 6).
    txtSaveInterval->setText(QString::number(qBound(qint64(kMinInterval), interval, qint64(kMaxInterval))));
    // Becomes the text an invalid later entry falls back to.
    m_intervalText = txtSaveInterval->text();
}

void frmQZ415_Set_DSave::txtSaveInterval_Change()
{
    // The entry is settled as every number entry is: a whole number, rounded
    // half to even ("5.5" is 6); a text that is no number ("1e2") is dropped
    // for the interval shown before. An emptied box takes the lowest interval.
    const QString text = txtSaveInterval->text();
    // With 0 decimals, settled gives no value for a text that doesn't read as a number.
    const std::optional<QString> number = EntryValidator::settled(text, 0);
    if (!number && !text.trimmed().isEmpty()) {
        txtSaveInterval->setText(m_intervalText);
        return;
    }
    const double v = Num::Val(number.value_or(QString()));
    // For example, "75" becomes "60", "0" becomes "1", and "12" stays as settled.
    if (v < kMinInterval)
        txtSaveInterval->setText(QString::number(kMinInterval));
    else if (v > kMaxInterval)
        txtSaveInterval->setText(QString::number(kMaxInterval));
    else
        txtSaveInterval->setText(*number);
    // The settled text becomes the new fallback.
    m_intervalText = txtSaveInterval->text();
}

bool frmQZ415_Set_DSave::eventFilter(QObject* watched, QEvent* event)
{
    // Records the text at entry, so a non-number typed now reverts to what the box held when it
    // got focus.
    if (watched == txtSaveInterval && event->type() == QEvent::FocusIn)
        m_intervalText = txtSaveInterval->text();
    if (watched == lblFolder && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lblFolder_Click();
        // Consumes the release so the label does nothing else with it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString frmQZ415_Set_DSave::chooserStart() const
{
    // The shown folder is used only while it exists as a directory.
    if (!lblFolder->text().isEmpty() && QFileInfo(lblFolder->text()).isDir())
        return lblFolder->text();
    const QString data = QDir::home().filePath(QStringLiteral("QZ415_DATA"));
    return QFileInfo(data).isDir() ? data : QDir::homePath();
}

void frmQZ415_Set_DSave::lblFolder_Click()
{
    frmSelectFolder chooser(chooserStart(), this);
    // A cancelled chooser, or one with no folder, leaves the shown folder unchanged.
    if (chooser.exec() == QDialog::Accepted && !chooser.chosenFolder().isEmpty())
        lblFolder->setText(chooser.chosenFolder());
}

// Returns the first reason to refuse, or an empty string. The checks run in order: folder, file
// name, name characters, then line breaks in the four listed texts.
QString frmQZ415_Set_DSave::refusal() const
{
    if (lblFolder->text().isEmpty())
        return QStringLiteral("저장폴더를 선택하시오.");
    if (txtFName->text().isEmpty())
        return QStringLiteral("파일명을 입력하시오.");
    if (!DataLogger::isSafePrefix(txtFName->text()))
        return QStringLiteral("파일명에는 경로 문자(/, \\)나 \"..\"를 넣을 수 없습니다.");
    for (const QString& t : {cmbSave->currentText(), cmbUnit->currentText(), lblFolder->text(), txtSaveInterval->text()})
        if (hasLineBreak(t))
            return QStringLiteral("줄바꿈 문자가 든 설정은 저장할 수 없습니다.");
    return {};
}

void frmQZ415_Set_DSave::StoreSaveConfig(std::function<void()> saved)
{
    const QString path = DataLogger::cfgPath(m_folder);
    QDir(m_folder).mkpath(QStringLiteral("CFG"));
    // This order matches the positions LoadSaveConfig reads: 0 on/off, 1 interval, 2 unit, 3
    // folder, 4 prefix.
    const QStringList lines = {cmbSave->currentText(), txtSaveInterval->text(), cmbUnit->currentText(),
                               lblFolder->text(), txtFName->text()};
    // On failure the error is logged and shown, and the logger is left alone. The dialog stays
    // open, so the user can retry or cancel.
    LinkSettings::writeLines(path, lines, this, [this, path, saved = std::move(saved)](bool ok, const QString& reason) {
        if (ok) {
            saved();
            return;
        }
        ErrLog::writeFileFailure(m_folder, path, reason, QStringLiteral("StoreSaveConfig"));
        MessageBoxes::warning(this, windowTitle(),
                              WholeFile::failureText(
                                  QStringLiteral("데이터 저장 설정을 저장하지 못했습니다. 설정은 바뀌지 않았습니다."), path,
                                  reason));
    });
}

void frmQZ415_Set_DSave::btnOK_Click()
{
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        // A refused entry only informs; the dialog stays open with the entries as typed.
        MessageBoxes::information(this, windowTitle(), refused);
        return;
    }
    // An entry still in the box (an access key leaves the focus there) is settled first.
    txtSaveInterval_Change();
    // With logging on the interval is at least 1: it must never log every tick.
    const auto rounded = LeadingNumber(txtSaveInterval->text()).rounded();
    // A text with no leading number counts as 0, and the value is pinned to 0..60. With "Yes", 0
    // then becomes 1; with "No", it stays 0.
    int interval = rounded ? int(qBound(qint64(0), qint64(*rounded), qint64(kMaxInterval))) : 0;
    if (cmbSave->currentText() == QLatin1String("Yes") && interval < kMinInterval)
        interval = kMinInterval;
    // The file holds the interval the logger uses ("5.5" from an old file is 6 in both).
    txtSaveInterval->setText(QString::number(interval));
    // The settings in force change when the file is saved (at once, or after another program's save in the
    // folder), with what was entered now.
    StoreSaveConfig([this, interval, on = cmbSave->currentText(), unit = cmbUnit->currentText(),
                     folder = lblFolder->text(), prefix = txtFName->text()] {
        m_logger.SaveDataOn = on;
        m_logger.SaveInterval = interval;
        m_logger.SaveIntervalUnit = unit;
        m_logger.SaveFolder = folder;
        m_logger.SaveFilePrefix = prefix;
        const QString caller = lblCallWin->text();
        // Opened from the main menu, lblCallWin is empty and no timer starts. From a run window
        // whose timer still exists, the strip is refreshed.
        if (m_callerTimer &&
            (caller == QLatin1String("frmQZ415_RunSimple") || caller == QLatin1String("frmQZ415_RunMulti")))
            m_callerTimer->start();
        // The dialog closes only after a successful write, once the logger holds the new values.
        accept();
    });
}
