/*
 * Builds the control-output editor. It has two panels for the temperature and humidity control
 * outputs and two for their retransmission outputs, and it binds every option group and box to a
 * parameter word. The layout must be built before binding, because the bindings take the widget
 * pointers that the layout step assigns. On each redraw the frame's bindings refresh the controls.
 * drawOwn also sets the unit shown for the temperature retransmission range from word 68.
 */
#include "frmQZ415SYS_Control.h"

#include <QGridLayout>
#include <QLabel>

namespace {
using namespace ValueEncoding;
using F = ValueEncoding::Format;
} // namespace

frmQZ415SYS_Control::frmQZ415SYS_Control(const SysEditorContext& context, QWidget* parent)
    : SysEditorFrame(context, QStringLiteral("frmQZ415SYS_Control"), QStringLiteral("제어출력 설정"), parent)
{
    // The order is required: bindRows passes the member pointers that buildLayout fills, and
    // binding first would pass null widgets.
    buildLayout();
    bindRows();
}

void frmQZ415SYS_Control::bindRows()
{
    // Option groups store the index of the chosen button; a word above the
    // last index chooses the last button.
    bind(OptionRow{btnTempOutType, 54});
    bind(OptionRow{btnTempOutDirect, 56});
    bind(OptionRow{btnHumiOutType, 61});
    bind(OptionRow{btnHumiOutDirect, 63});
    bind(OptionRow{btnRetTempOut, 68});
    // The sensor-break outputs sit at 250 and 252, outside the 54..73 block, next to the bias
    // words 249 and 251.
    bind(OptionRow{btnTRet_SBOut, 250});
    bind(OptionRow{btnRetHumiOut, 71});
    bind(OptionRow{btnHRet_SBOut, 252});

    // The period boxes take entries only while SSR is chosen.
    auto tempSsr = [this] { return word(54) <= 0; };
    // SSR is button 0 of each output-type group (words 54 and 61), so a word of 0 or below enables
    // the period box; a word of 1 (SCR) disables it.
    auto humiSsr = [this] { return word(61) <= 0; };

    //   box                 param enc   bounds                    shown      applies / enabled
    bind(BoxRow{txtTempOutPeriod,   55, A,   {1, 1000, F::Fixed0},       F::Stored, nullptr, tempSsr});
    // Index 1 of each range pair is bound to the upper word (57) and index 0 to the lower (58);
    // their bounds differ by 0.02 at the bottom and 0.01 at the top.
    bind(BoxRow{txtTempOutV[1],     57, OUT, {-4.98, 105, F::Fixed2},    F::Fixed2});
    bind(BoxRow{txtTempOutV[0],     58, OUT, {-5, 104.99, F::Fixed2},    F::Fixed2});
    bind(BoxRow{txtHumiOutPeriod,   62, A,   {1, 1000, F::Fixed0},       F::Stored, nullptr, humiSsr});
    bind(BoxRow{txtHumiOutV[1],     64, OUT, {-4.98, 105, F::Fixed2},    F::Fixed2});
    bind(BoxRow{txtHumiOutV[0],     65, OUT, {-5, 104.99, F::Fixed2},    F::Fixed2});
    // The temperature retransmission limits are held to two decimals on entry but shown in the
    // ByDP format.
    bind(BoxRow{txtRetTempRange[1], 69, T,   {-99.99, 200, F::Fixed2},   F::ByDP});
    bind(BoxRow{txtRetTempRange[0], 70, T,   {-100, 199.99, F::Fixed2},  F::ByDP});
    bind(BoxRow{txtRetHumiRange[1], 72, D1,  {0.1, 100, F::Fixed1},      F::Fixed1});
    bind(BoxRow{txtRetHumiRange[0], 73, D1,  {0, 99.99, F::Fixed1},      F::Fixed1});
    bind(BoxRow{txtTempOutBias,    249, T,   {-20, 20, F::Fixed0},       F::Fixed2});
    bind(BoxRow{txtHumiOutBias,    251, T,   {-20, 20, F::Fixed0},       F::Fixed2});
}

void frmQZ415SYS_Control::drawOwn()
{
    // Item button 1 is MV, so word 68 = 1 shows [%]; PV (0), SV (2) or any other word shows [℃].
    lblUnit3->setText(word(68) == 1 ? QStringLiteral("[%]") : QStringLiteral("[℃]"));
}

void frmQZ415SYS_Control::buildLayout()
{
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    const QStringList outTypes{QStringLiteral("SSR"), QStringLiteral("SCR")};
    const QStringList directions{QStringLiteral("정동작"), QStringLiteral("역동작")};
    const QStringList items{QStringLiteral("PV"), QStringLiteral("MV"), QStringLiteral("SV")};
    const QStringList breakOutputs{QStringLiteral("0.0mA"), QStringLiteral("4.0mA")};

    // Builds one control-output panel in grid row 0 and hands its widgets back through the
    // reference parameters, which are the member pointers that bindRows later binds.
    auto outputPanel = [&](int col, const QString& title, const QString& what, OptionButtons*& type, MyText*& period,
                           OptionButtons*& direction, std::array<MyText*, 2>& range) {
        QGridLayout* rows = nullptr;
        QWidget* p = titledPanel(title, &rows);
        QWidget* host = rows->parentWidget();
        type = new OptionButtons(outTypes, Qt::Horizontal, host);
        addRow(rows, what + QStringLiteral("출력종류"), {type});
        addBoxRow(rows, what + QStringLiteral("SSR출력주기"), period, QStringLiteral("[s]"), 0);
        direction = new OptionButtons(directions, Qt::Horizontal, host);
        addRow(rows, what + QStringLiteral("출력방향"), {direction});
        addRangeRow(rows, what + QStringLiteral("출력범위"), range, QStringLiteral("[%]"));
        grid->addWidget(p, 0, col);
    };
    outputPanel(0, QStringLiteral("제어출력 설정1"), QStringLiteral("온도"), btnTempOutType, txtTempOutPeriod,
                btnTempOutDirect, txtTempOutV);
    outputPanel(1, QStringLiteral("제어출력 설정2"), QStringLiteral("습도"), btnHumiOutType, txtHumiOutPeriod,
                btnHumiOutDirect, txtHumiOutV);

    // Builds a retransmission panel in grid row 1 in the same way, and also returns the range
    // row's unit label.
    auto retransPanel = [&](int col, const QString& title, const QString& heading, const QString& what,
                            OptionButtons*& item, std::array<MyText*, 2>& range, const QString& unit, int decimals,
                            MyText*& bias, OptionButtons*& breakOut) {
        QGridLayout* rows = nullptr;
        QWidget* p = titledPanel(title, &rows);
        QWidget* host = rows->parentWidget();
        addHeading(rows, heading);
        item = new OptionButtons(items, Qt::Horizontal, host);
        addRow(rows, what + QStringLiteral("출력항목"), {item});
        QLabel* unitLabel = addRangeRow(rows, what + QStringLiteral("출력범위"), range, unit, decimals);
        addBoxRow(rows, what + QStringLiteral("출력Bias"), bias, QStringLiteral("[mA]"));
        breakOut = new OptionButtons(breakOutputs, Qt::Horizontal, host);
        addRow(rows, QStringLiteral("센서단선출력"), {breakOut});
        grid->addWidget(p, 1, col);
        return unitLabel;
    };
    // Only the temperature panel's unit label is kept, because drawOwn switches it between [℃] and
    // [%]. The temperature range takes 2 decimals and the humidity range 1, matching the Fixed2
    // and Fixed1 bounds in bindRows.
    lblUnit3 = retransPanel(0, QStringLiteral("제어출력 설정3"), QStringLiteral("온도전송출력설정"),
                            QStringLiteral("온도"), btnRetTempOut, txtRetTempRange, QStringLiteral("[℃]"), 2,
                            txtTempOutBias, btnTRet_SBOut);
    retransPanel(1, QStringLiteral("제어출력 설정4"), QStringLiteral("습도전송출력설정"), QStringLiteral("습도"),
                 btnRetHumiOut, txtRetHumiRange, QStringLiteral("[%]"), 1, txtHumiOutBias, btnHRet_SBOut);
    setBody(body);
}
