/*
 * Runs a dialog with two one-row date-time grids: the left one sets the controller's clock and the
 * right one sets its reserved start. A one-second single-shot timer updates the PC clock label and
 * rewrites each grid whose PC button is green. Focusing a grid turns that grid's following off.
 * The set buttons check the grid texts, stage the fields into rows of the store's sprdUP_DT and
 * post request 104 for those rows. ShowReservation redraws the reservation from sprdUP rows 18 to
 * 23 and is also run by tmrRefresh, which is handed to the engine. The green background of each PC
 * button holds its following state.
 */
#include "frmQZ415Online_DateTime.h"
#include "PushButtons.h"

#include "BackColor.h"
#include "DeviceList.h"
#include "GradientLabel.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "RunEntry.h"
#include "SpreadWidget.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// kGreen marks a following PC button and also the active reservation button; following() compares
// against this exact color.
const QColor kGreen(0, 255, 0);
const QString kDateForm = QStringLiteral("yyyy-MM-dd");
// These bounds are shared by readDate and ShowReservation, and a date outside them counts as not
// real, e.g. 1989-12-31.
const QDate kFirstDate(1990, 1, 1);
const QDate kLastDate(2100, 12, 31);

// A date text "YYYY-MM-DD" of a real date in the cells' range; invalid otherwise.
QDate readDate(const QString& text)
{
    // Both an unparsable text and a real date outside the bounds return a null QDate, so callers
    // only need to test isValid().
    const QDate d = QDate::fromString(text.trimmed(), kDateForm);
    return d.isValid() && d >= kFirstDate && d <= kLastDate ? d : QDate();
}

SpreadWidget* dateTimeGrid(QWidget* parent, const char* name, const QString& accessible)
{
    auto* g = new SpreadWidget(nullptr, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setCaption(accessible);
    // Cells are addressed (column, row) throughout this file: column 1 holds the date and column 2
    // the time, both in row 1. Column 0 is hidden.
    g->spread().resize(2, 1);
    g->spread().setColumnKind(1, Spread::CellKind::Date);
    g->spread().setColumnKind(2, Spread::CellKind::Time);
    g->setHeaderText(0, 1, QStringLiteral("날짜"));
    g->setHeaderText(0, 2, QStringLiteral("시간"));
    g->setColumnHidden(0, true);
    g->setColumnWidth(1, 110);
    g->setColumnWidth(2, 90);
    g->setColumnEditable(1, true);
    g->setColumnEditable(2, true);
    // With scroll bars off and a fixed 210 by 64 size, the single row is shown without scrolling.
    g->dataView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->dataView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setFixedSize(210, 64);
    return g;
}

GradientLabel* panelTitle(const QString& text, QWidget* parent)
{
    auto* t = new GradientLabel(text, parent);
    t->setGradient(QColor(255, 0, 0), QColor(0, 0, 255));
    t->setForeColor(kGreen);
    t->setBold(true);
    t->setAlignment(Qt::AlignCenter);
    t->setMinimumHeight(24);
    return t;
}
} // namespace

frmQZ415Online_DateTime::frmQZ415Online_DateTime(const RunContext& context, QWidget* parent)
    : QDialog(parent), m_ctx(context)
{
    PushButtons::noAutoDefault(this);
    setObjectName(formName());
    setWindowTitle(QStringLiteral("현재/예약 일시 설정"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);

    lblDT = new QLabel(this);
    lblDT->setObjectName(QStringLiteral("lblDT"));
    lblDT->setMinimumWidth(170);
    btnSameDT1 = new QPushButton(QStringLiteral("PC"), this);
    btnSameDT1->setToolTip(QStringLiteral("현재 일시를 PC 시계에 맞춤"));
    btnSameDT1->setAccessibleName(btnSameDT1->toolTip());
    btnSameDT2 = new QPushButton(QStringLiteral("PC"), this);
    btnSameDT2->setToolTip(QStringLiteral("예약 일시를 PC 시계에 맞춤"));
    btnSameDT2->setAccessibleName(btnSameDT2->toolTip());
    for (QPushButton* b : {btnSameDT1, btnSameDT2})
        b->setFixedSize(40, 24);
    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);

    sprdDT = dateTimeGrid(this, "sprdDT", QStringLiteral("현재 일시 설정"));
    btnSet = new QPushButton(QStringLiteral("설정[&S]"), this);
    sprdDT_Reserve = dateTimeGrid(this, "sprdDT_Reserve", QStringLiteral("예약 일시 설정"));
    // Index 0 sets the reservation and index 1 releases it; ShowReservation paints green the one
    // that matches the stored state.
    btnReserve_Set[0] = new QPushButton(QStringLiteral("설정"), this);
    btnReserve_Set[1] = new QPushButton(QStringLiteral("해제"), this);

    auto* note = new QLabel(QStringLiteral("운전중인 경우 반영이 되지 않을 수 있습니다."), this);
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    auto* top = new QHBoxLayout;
    top->addWidget(lblDT);
    top->addWidget(btnSameDT1);
    top->addWidget(btnSameDT2);
    top->addStretch(1);
    top->addWidget(btnClose);

    auto* left = new QVBoxLayout;
    left->addWidget(panelTitle(QStringLiteral("현재 일시 설정"), this));
    left->addWidget(sprdDT, 0, Qt::AlignHCenter);
    left->addWidget(btnSet);
    auto* right = new QVBoxLayout;
    right->addWidget(panelTitle(QStringLiteral("예약 일시 설정"), this));
    right->addWidget(sprdDT_Reserve, 0, Qt::AlignHCenter);
    auto* reserveButtons = new QHBoxLayout;
    reserveButtons->addWidget(btnReserve_Set[0]);
    reserveButtons->addWidget(btnReserve_Set[1]);
    right->addLayout(reserveButtons);

    auto* panels = new QGridLayout;
    panels->addLayout(left, 0, 0);
    panels->addLayout(right, 0, 1);
    panels->addWidget(note, 1, 0);
    panels->addWidget(lblMsg, 1, 1);
    panels->setHorizontalSpacing(16);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(panels);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The tab order begins with btnClose: neither grid has the focus at first.
    setTabOrder(btnClose, btnSameDT1);
    setTabOrder(btnSameDT1, btnSameDT2);
    setTabOrder(btnSameDT2, sprdDT->dataView());
    setTabOrder(sprdDT->dataView(), btnSet);
    setTabOrder(btnSet, sprdDT_Reserve->dataView());
    setTabOrder(sprdDT_Reserve->dataView(), btnReserve_Set[0]);
    setTabOrder(btnReserve_Set[0], btnReserve_Set[1]);
    // Focus goes to btnClose so that no grid receives a FocusIn at start, which through
    // eventFilter would turn its following off.
    btnClose->setFocus();
    // These filters let eventFilter see FocusIn on each grid's view.
    sprdDT->dataView()->installEventFilter(this);
    sprdDT_Reserve->dataView()->installEventFilter(this);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btnSameDT1, &QPushButton::clicked, this, [this] { toggleFollow(btnSameDT1); });
    connect(btnSameDT2, &QPushButton::clicked, this, [this] { toggleFollow(btnSameDT2); });
    connect(btnSet, &QPushButton::clicked, this, &frmQZ415Online_DateTime::btnSet_Click);
    for (int i = 0; i < 2; ++i)
        connect(btnReserve_Set[size_t(i)], &QPushButton::clicked, this, [this, i] { btnReserve_Set_Click(i); });
    // A change in row 1, column 1 or 2, marks that reservation cell as edited, so ShowReservation
    // leaves it alone until a set or turning on PC following clears the flags.
    connect(sprdDT_Reserve, &SpreadWidget::textChanged, this, [this](int col, int row) {
        if (row == 1 && (col == 1 || col == 2))
            m_reserveEdited[size_t(col - 1)] = true;
    });

    // Both timers are single-shot: tmrDT restarts itself at the end of each tick, and tmrRefresh
    // runs ShowReservation once per start.
    tmrDT.setInterval(1000);
    tmrDT.setSingleShot(true);
    connect(&tmrDT, &QTimer::timeout, this, &frmQZ415Online_DateTime::tmrDT_Timer);
    tmrRefresh.setInterval(50);
    tmrRefresh.setSingleShot(true);
    connect(&tmrRefresh, &QTimer::timeout, this, &frmQZ415Online_DateTime::ShowReservation);

    // Load.
    m_ctx.engine.registerRefreshTimer(&tmrRefresh);
    m_ctx.engine.registerStepView(this);
    m_ctx.engine.SettingsFormOpen = true;
    // At start the clock grid follows the PC and the reservation grid does not, so the first fill
    // below writes the PC time only into sprdDT.
    setFollow(btnSameDT1, true);
    setFollow(btnSameDT2, false);
    const QDateTime now = clock();
    sprdDT->spread().setText(1, 1, now.toString(kDateForm));
    sprdDT->spread().setText(2, 1, now.toString(QStringLiteral("HH:mm:ss")));
    // The reservation grid is filled from the stored values right away rather than waiting for
    // tmrRefresh.
    ShowReservation();
    tmrDT.start();
}

frmQZ415Online_DateTime::~frmQZ415Online_DateTime() { m_ctx.engine.SettingsFormOpen = false; }

void frmQZ415Online_DateTime::closeEvent(QCloseEvent* event)
{
    // The flag is cleared here as well as in the destructor because closing may only hide the
    // dialog; stopping tmrDT ends the per-second updates.
    m_ctx.engine.SettingsFormOpen = false;
    tmrDT.stop();
    QDialog::closeEvent(event);
}

bool frmQZ415Online_DateTime::eventFilter(QObject* watched, QEvent* event)
{
    // Clicking into a grid to edit it stops its following.
    if (event->type() == QEvent::FocusIn) {
        // Each grid's view turns off only its own grid's following; focus on any other widget
        // changes nothing.
        if (watched == sprdDT->dataView())
            setFollow(btnSameDT1, false);
        else if (watched == sprdDT_Reserve->dataView())
            setFollow(btnSameDT2, false);
    }
    return QDialog::eventFilter(watched, event);
}

void frmQZ415Online_DateTime::setFollow(QPushButton* button, bool on)
{
    // An invalid QColor clears the background; the color itself is the flag that following() and
    // toggleFollow read back.
    BackColor::set(button, on ? kGreen : QColor());
}

bool frmQZ415Online_DateTime::following(int which) const
{
    // Any value other than 1 selects the reservation button.
    return BackColor::of(which == 1 ? btnSameDT1 : btnSameDT2) == kGreen;
}

void frmQZ415Online_DateTime::toggleFollow(QPushButton* button)
{
    // A button that is not green, whether it has no background or another color, turns on.
    const bool on = BackColor::of(button) != kGreen;
    setFollow(button, on);
    // Only turning the reservation button on clears the edited flags, so both cells may be redrawn
    // again; turning it off keeps them.
    if (on && button == btnSameDT2)
        m_reserveEdited = {}; // the PC clock replaces what was typed
}

void frmQZ415Online_DateTime::tmrDT_Timer()
{
    // The timer is stopped here and started again at the end, so each tick begins one second after
    // the previous tick finished.
    tmrDT.stop();
    const QDateTime now = clock();
    lblDT->setText(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (following(1)) {
        sprdDT->spread().setText(1, 1, now.toString(kDateForm));
        sprdDT->spread().setText(2, 1, now.toString(QStringLiteral("HH:mm:ss")));
    }
    if (following(2)) {
        sprdDT_Reserve->spread().setText(1, 1, now.toString(kDateForm));
        // The reservation carries no seconds, so its time is written as HH:mm, the format that
        // btnReserve_Set_Click parses.
        sprdDT_Reserve->spread().setText(2, 1, now.toString(QStringLiteral("HH:mm")));
    }
    tmrDT.start();
}

void frmQZ415Online_DateTime::setMessage(const QString& text) { lblMsg->setText(text); }

void frmQZ415Online_DateTime::post(int first, int last)
{
    LinkRequest r;
    // Request 104 carries the row range first to last of sprdUP_DT, and this window is passed to
    // the engine along with it.
    r.code = 104;
    r.index = first;
    r.endIndex = last;
    m_ctx.engine.post(r, this);
}

bool frmQZ415Online_DateTime::deviceRunning() const
{
    // The run state of the device the writes go to.
    const int i = m_ctx.devices.indexOfNumber(m_ctx.engine.CurrentDevice);
    // The device's column in sprdRRP is its list index plus one, read at row 1. A device missing
    // from the list counts as not running, and only a value above zero counts as running.
    return i >= 0 && RunEntry::cell(m_ctx.store.sprdRRP, i + 1, 1) > 0;
}

void frmQZ415Online_DateTime::btnSet_Click()
{
    lblMsg->clear();
    // Seconds are required, so "12:30" fails the HH:mm:ss parse and shows the check message
    // without staging anything.
    const QDate date = readDate(sprdDT->spread().text(1, 1));
    const QTime time = QTime::fromString(sprdDT->spread().text(2, 1).trimmed(), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid()) {
        lblMsg->setText(QStringLiteral("날짜와 시간을 확인하시오."));
        return;
    }
    // Rows 12 to 17 get year, month, day, hour, minute and second in that order, e.g. 2024-03-05
    // 09:07:30 stages 2024, 3, 5, 9, 7, 30. The clock set has no running check.
    Spread& dt = m_ctx.store.sprdUP_DT;
    const int values[] = {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
    for (int k = 0; k < 6; ++k)
        dt.setText(1, 12 + k, QString::number(values[k]));
    post(12, 17);
}

void frmQZ415Online_DateTime::btnReserve_Set_Click(int index)
{
    // The running check applies to both set and release.
    if (deviceRunning()) {
        lblMsg->setText(QStringLiteral("운전 중에는 설정 불가."));
        return;
    }
    Spread& dt = m_ctx.store.sprdUP_DT;
    // Release writes 0 only to row 23, the flag ShowReservation reads as set when above zero, and
    // posts that one row; the date and time rows keep their values.
    if (index == 1) {
        dt.setText(1, 23, QStringLiteral("0"));
        post(23, 23);
        return;
    }
    const QDate date = readDate(sprdDT_Reserve->spread().text(1, 1));
    const QTime time = QTime::fromString(sprdDT_Reserve->spread().text(2, 1).trimmed(), QStringLiteral("HH:mm"));
    if (!date.isValid() || !time.isValid()) {
        lblMsg->setText(QStringLiteral("날짜와 시간을 확인하시오."));
        return;
    }
    // The sixth value, 1, lands in row 23 and marks the reservation as set, e.g. 2025-01-02 08:15
    // stages 2025, 1, 2, 8, 15, 1 in rows 18 to 23.
    const int values[] = {date.year(), date.month(), date.day(), time.hour(), time.minute(), 1};
    for (int k = 0; k < 6; ++k)
        dt.setText(1, 18 + k, QString::number(values[k]));
    // The flags are cleared so that the next ShowReservation redraws both cells from the stored
    // values.
    m_reserveEdited = {};
    post(18, 23);
}

void frmQZ415Online_DateTime::ShowReservation()
{
    // Stopping tmrRefresh first makes a direct call also cancel a pending refresh.
    tmrRefresh.stop();
    const Spread& up = m_ctx.store.sprdUP;
    auto v = [&up](int row) { return RunEntry::cell(up, 1, row); };
    // A stored month of 13, or a day of 31 in April, makes the QDate invalid and real false, and
    // then both cells are emptied unless edited. An hour of 24 or a minute of 60 does the same.
    const QDate date(int(v(18)), int(v(19)), int(v(20)));
    const bool real = date.isValid() && date >= kFirstDate && date <= kLastDate && v(21) >= 0 && v(21) <= 23 &&
                      v(22) >= 0 && v(22) <= 59;
    Spread& grid = sprdDT_Reserve->spread();
    if (!m_reserveEdited[0])
        grid.setText(1, 1, real ? QString::number(v(18)) + QLatin1Char('-') + RunEntry::padded(v(19), 2) +
                                      QLatin1Char('-') + RunEntry::padded(v(20), 2)
                                : QString());
    if (!m_reserveEdited[1])
        grid.setText(2, 1, real ? RunEntry::padded(v(21), 2) + QLatin1Char(':') + RunEntry::padded(v(22), 2)
                                : QString());
    // Row 23 above zero paints 설정 green and otherwise 해제 green, so exactly one of the two is
    // green.
    const bool set = v(23) > 0;
    BackColor::set(btnReserve_Set[0], set ? kGreen : QColor());
    BackColor::set(btnReserve_Set[1], set ? QColor() : kGreen);
}
