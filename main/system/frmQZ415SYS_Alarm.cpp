/*
 * Builds the system-alarm editor: an option group for when the alarms are active, and a four-row
 * grid with one row per alarm. Each row holds the alarm number, two channel buttons, a type code,
 * a set value and a hysteresis. The constructor lays out the widgets and binds each control to its
 * parameter word. setUp fills the headers and registers the window name, and drawOwn refills the
 * code column on every redraw. A click on column 3 opens the alarm-type picker modally for that
 * row.
 */
#include "frmQZ415SYS_Alarm.h"

#include "LinkState.h"
#include "SpreadWidget.h"
#include "frmSys_AlarmCode.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
using namespace ValueEncoding;
using F = ValueEncoding::Format;

// Parameters of alarm k (1..4).
int channelParam(int k) { return 84 + 4 * k; }
// The four helpers give consecutive words per alarm: alarm 1 uses 88..91 (channel, type, set
// value, hysteresis) and alarm 4 uses 100..103.
int typeParam(int k) { return 85 + 4 * k; }
int setValueParam(int k) { return 86 + 4 * k; }
int hysteresisParam(int k) { return 87 + 4 * k; }
} // namespace

frmQZ415SYS_Alarm::frmQZ415SYS_Alarm(const SysEditorContext& context, QWidget* parent)
    : SysEditorFrame(context, QStringLiteral("frmQZ415SYS_Alarm"), QStringLiteral("시스템 경보 설정"), parent)
{
    QFrame* body = panel();
    auto* layout = new QVBoxLayout(body);
    btnAlarmActive = new OptionButtons({QStringLiteral("ALL ON"), QStringLiteral("RUN ON"), QStringLiteral("FIX ON"),
                                        QStringLiteral("Prog ON")},
                                       Qt::Horizontal, body);
    btnAlarmActive->setAccessibleName(QStringLiteral("경보 동작"));
    layout->addWidget(btnAlarmActive);

    sprdSystem = new SpreadWidget(nullptr, body);
    sprdSystem->setObjectName(QStringLiteral("sprdSystem"));
    sprdSystem->setCaption(windowTitle());
    Spread& s = sprdSystem->spread();
    // Five columns after column 0 by four rows: column 0 numbers the alarm, 1 and 2 are the
    // channel buttons, 3 the type code, 4 and 5 the set value and hysteresis.
    s.resize(5, Alarms);
    for (int col : {1, 2})
        s.setColumnKind(col, Spread::CellKind::Button);
    for (int col : {4, 5}) {
        s.setColumnKind(col, Spread::CellKind::Number);
        sprdSystem->setColumnEditable(col, true);
    }
    for (int k = 1; k <= Alarms; ++k) {
        s.setText(0, k, QString::number(k));
        s.setText(1, k, QStringLiteral("온도"));
        s.setText(2, k, QStringLiteral("습도"));
        sprdSystem->setCellForeColor(1, k, Qt::red);
        sprdSystem->setCellForeColor(2, k, Qt::blue);
    }
    sprdSystem->setColumnWidth(0, 30);
    for (int col = 1; col <= 5; ++col)
        sprdSystem->setColumnWidth(col, 70);
    // The fixed size follows from the widths and row height set here: 30 + 5 × 70 + 6 = 386 pixels
    // wide and 30 + 4 × 30 + 6 = 156 pixels high.
    sprdSystem->setFixedSize(30 + 5 * 70 + 6, 30 + Alarms * 30 + 6);
    sprdSystem->setRowHeight(30);
    layout->addWidget(sprdSystem);
    setBody(body);

    // The option group stores its chosen button's index in word 87, just below alarm 1's words
    // 88..91.
    bind(OptionRow{btnAlarmActive, 87});
    watchGrid(sprdSystem);
    for (int k = 1; k <= Alarms; ++k) {
        // The temperature and humidity cells of row k together choose alarm k's channel word.
        bind(ButtonCellRow{sprdSystem, k, 1, 2, channelParam(k)});
        //   grid        col row param             enc      bounds                 shown
        bind(CellRow{sprdSystem, 4, k, setValueParam(k),   AlarmSV, {-100, 200, F::ByDP}, F::ByDP});
        bind(CellRow{sprdSystem, 5, k, hysteresisParam(k), D1,      {0.1, 100, F::Fixed1}, F::Fixed1});
    }
    // Every cell click reaches sprdSystem_Click, which ignores everything except rows 1..4 of
    // column 3.
    connect(sprdSystem, &SpreadWidget::cellClicked, this, &frmQZ415SYS_Alarm::sprdSystem_Click);
}

void frmQZ415SYS_Alarm::setUp()
{
    // The picker routes a chosen code by this name.
    context().link.ActiveFormName = objectName();
    // Column 1's header spans columns 1 and 2, so one caption covers both channel buttons.
    sprdSystem->setHeaderText(0, 1, QStringLiteral("경보선택"));
    sprdSystem->setHeaderSpan(0, 1, 1, 2);
    sprdSystem->setHeaderText(0, 3, QStringLiteral("코드"));
    sprdSystem->setHeaderText(0, 4, QStringLiteral("경보SV"));
    sprdSystem->setHeaderText(0, 5, QStringLiteral("HYS."));
}

void frmQZ415SYS_Alarm::drawOwn()
{
    // The code column has no binding; every redraw writes alarm k's type word into it as plain
    // text.
    for (int k = 1; k <= Alarms; ++k)
        sprdSystem->spread().setText(3, k, shownText(typeParam(k), A, F::Plain));
}

// A click on a code cell opens the alarm-type picker for that alarm.
void frmQZ415SYS_Alarm::sprdSystem_Click(int col, int row)
{
    if (col != 3 || row < 1 || row > Alarms)
        return;
    // The picker is a modal dialog on the stack, given the link and store, the grid it belongs to,
    // and the clicked row number in lblRow.
    frmSys_AlarmCode picker(context().link, context().store, this);
    picker.setCallerGrid(&sprdSystem->spread());
    picker.lblRow->setText(QString::number(row));
    emit pickerOpening(&picker);
    // pickerOpening is emitted before exec, so a listener can reach the dialog while it is shown;
    // exec blocks until the picker closes.
    picker.exec();
}
