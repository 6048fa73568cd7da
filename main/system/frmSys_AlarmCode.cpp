/*
 * Builds the alarm-type picker: a fixed-size grid of alarm pictures, one per code, and a button
 * for off. An application-wide event filter, installed only while the picker is shown, follows
 * left-button presses and releases in its window. Only a press and release on the same picture, or
 * a full click on the off button, makes a choice; double-clicks are swallowed. ApplyAlarmType
 * reads the alarm row from the hidden lblRow and writes the two-digit code into the caller's grid.
 * It then posts a user-parameter or pattern-item write, chosen by the caller's registered form
 * name, and closes the dialog, accepted if it wrote and rejected otherwise.
 */
#include "frmSys_AlarmCode.h"
#include "ClickRunGuard.h"
#include "PushButtons.h"

#include "AlarmType.h"
#include "LeadingNumber.h"
#include "LinkEngine.h"
#include "LinkState.h"
#include "ParameterStore.h"
#include "SpreadWidget.h"
#include "StoreWriters.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

const QString frmSys_AlarmCode::SystemAlarmForm = QStringLiteral("frmQZ415SYS_Alarm");
const QString frmSys_AlarmCode::PatternForm = QStringLiteral("frmQZ415Prg_PTN");

namespace {
constexpr int kSystemAlarmFirstParam = 89; // system alarm 1 type; 4 parameters per alarm
constexpr int kPatternAlarmFirstItem = 70; // pattern alarm 1 type; 3 items per alarm
constexpr int kCellWidth = AlarmType::PictureWidth + 2;
constexpr int kCellHeight = AlarmType::PictureHeight + 2;

} // namespace

frmSys_AlarmCode::frmSys_AlarmCode(LinkState& link, ParameterStore& store, QWidget* parent)
    : QDialog(parent), m_link(link), m_store(store)
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("frmSys_AlarmCode"));
    setWindowTitle(QStringLiteral("경보코드 설정"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    vaSpread1 = new SpreadWidget(nullptr, this);
    vaSpread1->setObjectName(QStringLiteral("vaSpread1"));
    vaSpread1->setCaption(windowTitle());
    // Column 0 is created but hidden, so the pictures occupy grid columns 1..Columns and rows
    // 1..Rows; codeOfCell gives each such cell its code, and the cell's note carries that code's
    // title.
    vaSpread1->spread().resize(AlarmType::Columns, AlarmType::Rows);
    vaSpread1->headerView()->hide();
    vaSpread1->setColumnHidden(0, true);
    vaSpread1->setRowHeight(kCellHeight);
    for (int col = 1; col <= AlarmType::Columns; ++col) {
        vaSpread1->spread().setColumnKind(col, Spread::CellKind::Picture);
        vaSpread1->setColumnWidth(col, kCellWidth);
        for (int row = 1; row <= AlarmType::Rows; ++row) {
            const int code = AlarmType::codeOfCell(col, row);
            vaSpread1->setCellPicture(col, row, QPixmap::fromImage(AlarmType::picture(code)));
            vaSpread1->spread().setNote(col, row, AlarmType::title(code));
        }
    }
    QTableView* view = vaSpread1->dataView();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view's frame on both sides is added, so the fixed size shows every cell exactly with
    // scrolling turned off.
    const int frame = 2 * view->frameWidth();
    vaSpread1->setFixedSize(AlarmType::Columns * kCellWidth + frame, AlarmType::Rows * kCellHeight + frame);

    btnAlarmOff = new QPushButton(QStringLiteral("0. 경보 OFF"), this);
    btnAlarmOff->setObjectName(QStringLiteral("btnAlarmOff"));
    QFont big = btnAlarmOff->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    btnAlarmOff->setFont(big);
    btnAlarmOff->setMinimumSize(2 * kCellWidth, 40);

    lblRow = new QLabel(this);
    lblRow->setObjectName(QStringLiteral("lblRow"));
    lblRow->hide();

    auto* layout = new QGridLayout(this);
    layout->addWidget(vaSpread1, 0, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->addWidget(btnAlarmOff, 1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The off button is the only way to choose AlarmType::Off, because vaSpread1_Click ignores a
    // picture cell whose code is Off.
    connect(btnAlarmOff, &QPushButton::clicked, this, [this] { ApplyAlarmType(AlarmType::Off); });
}

void frmSys_AlarmCode::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Clicks are followed from the moment the picker is shown: a press made
    // before (the click that opened it) never counts as half of a choice.
    m_secondClick = false;
    m_pressCol = m_pressRow = 0;
    m_pressTime = 0;
    if (!m_filtering) {
        // The filter watches the whole application, since presses go to the table's viewport and
        // the button rather than to the dialog; m_filtering keeps it from being installed twice.
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    // The rest of the click run that opened the picker (the code cell's
    // double- or triple-click) chooses nothing. Started after the picker's
    // own filter, so that it sees each press first.
    ClickRunGuard::startFromLastPress();
}

void frmSys_AlarmCode::hideEvent(QHideEvent* event)
{
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    // The rest of the run whose click chose reaches no window beneath.
    if (m_closedByClick)
        ClickRunGuard::start(m_releaseTime, m_pressAt);
    m_closedByClick = false;
    QDialog::hideEvent(event);
}

bool frmSys_AlarmCode::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    auto* widget = qobject_cast<QWidget*>(watched);
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Only left-button events on widgets inside this dialog are followed; all others pass through
    // untouched.
    if (!widget || widget->window() != this || mouse->button() != Qt::LeftButton)
        return QDialog::eventFilter(watched, event);
    QTableView* view = vaSpread1->dataView();
    const bool onPictures = watched == view->viewport();
    switch (type) {
    case QEvent::MouseButtonPress:
        // A press that a control passed on to its parent is the same press.
        if (m_pressTime != 0 && mouse->timestamp() == m_pressTime && mouse->globalPosition().toPoint() == m_pressAt)
            break;
        // Each new press forgets the last one. The cell is recorded only when the press lands on a
        // valid picture, so a press on the button or beside the cells leaves m_pressCol at 0.
        m_secondClick = false;
        m_pressCol = m_pressRow = 0;
        m_pressTime = mouse->timestamp();
        m_pressAt = mouse->globalPosition().toPoint();
        if (onPictures) {
            const QModelIndex at = view->indexAt(mouse->position().toPoint());
            if (at.isValid()) {
                m_pressCol = vaSpread1->gridColumn(at.column());
                m_pressRow = at.row() + 1;
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        // The press just delivered was the second of a double-click: its
        // click chooses nothing.
        m_secondClick = true;
        btnAlarmOff->setDown(false);
        return true;
    case QEvent::MouseButtonRelease: {
        // Kept for hideEvent, where it dates the end of the click run that closed the picker.
        m_releaseTime = mouse->timestamp();
        const bool second = m_secondClick;
        m_secondClick = false;
        if (second)
            return widget == btnAlarmOff || onPictures;
        if (widget == btnAlarmOff)
            m_closedByClick = btnAlarmOff->isDown() && btnAlarmOff->rect().contains(mouse->position().toPoint());
        if (onPictures && m_pressCol > 0) {
            const QModelIndex at = view->indexAt(mouse->position().toPoint());
            const int col = at.isValid() ? vaSpread1->gridColumn(at.column()) : 0;
            const int row = at.isValid() ? at.row() + 1 : 0;
            // A press on one picture released over another, or outside the grid (col and row 0),
            // chooses nothing.
            const bool same = col == m_pressCol && row == m_pressRow;
            m_pressCol = m_pressRow = 0;
            if (same) {
                m_closedByClick = true;
                vaSpread1_Click(col, row);
                // A choice closes the picker inside vaSpread1_Click, and hideEvent has already
                // used and cleared the flag by then. When the picture chose nothing (an Off cell),
                // the flag must not linger into a later hide.
                m_closedByClick = m_closedByClick && !isVisible();
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSys_AlarmCode::vaSpread1_Click(int col, int row)
{
    const int code = AlarmType::codeOfCell(col, row);
    if (code != AlarmType::Off)
        ApplyAlarmType(code);
}

void frmSys_AlarmCode::ApplyAlarmType(int code)
{
    // The row comes from lblRow's text as the caller set it. A row outside 1..4, a code outside
    // Off..Last or an unregistered caller form writes nothing.
    const int row = Num::ToInt32(lblRow->text());
    bool written = false;
    if (code >= AlarmType::Off && code <= AlarmType::Last && row >= 1 && row <= 4) {
        if (m_link.ActiveFormName == SystemAlarmForm)
            written = applySystemAlarm(row, code);
        else if (m_link.ActiveFormName == PatternForm)
            written = applyPatternAlarm(row, code);
    }
    // The picker closes either way: accepted after a write, rejected otherwise.
    if (written)
        accept();
    else
        reject();
}

// The caller's code cell: two digits for a picture, "0" for off.
void frmSys_AlarmCode::setCallerCell(int row, int code)
{
    // Example: code 7 gives "07" and code 12 gives "12"; with no grid set, only the posted write
    // happens.
    if (m_callerGrid)
        m_callerGrid->setText(3, row, code == AlarmType::Off ? QStringLiteral("0")
                                                             : QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0')));
}

QObject* frmSys_AlarmCode::caller()
{
    QWidget* w = parentWidget();
    return w ? w->window() : static_cast<QObject*>(this);
}

bool frmSys_AlarmCode::applySystemAlarm(int row, int code)
{
    // Four parameters per alarm: row 1 writes parameter 89, and row 3 writes 97.
    const int param = (row - 1) * 4 + kSystemAlarmFirstParam;
    setCallerCell(row, code);
    m_link.post(LinkRequest::userWrite(param, code), caller());
    return true;
}

bool frmSys_AlarmCode::applyPatternAlarm(int row, int code)
{
    const int pattern = m_patternNo;
    // A pattern outside 1..Patterns returns false, so the picker is rejected with no cell changed.
    if (pattern < 1 || pattern > ParameterStore::Patterns)
        return false;
    const int item = (row - 1) * 3 + kPatternAlarmFirstItem;
    // The high byte is the alarm's channel and is kept; a cell that holds no
    // word has no channel to keep.
    const int old = StoreWriters::cellWord(m_store.shown(StoreGrid::PD, item, pattern)).value_or(0);
    // Example: a stored word of 773 has channel 3 in its high byte, so choosing code 12 for row 2
    // posts 3 * 256 + 12 = 780 to item 73.
    const int high = old / 256;
    setCallerCell(row, code);
    m_link.post(LinkRequest::patternItemWrite(pattern, item, high * 256 + code), caller());
    return true;
}
