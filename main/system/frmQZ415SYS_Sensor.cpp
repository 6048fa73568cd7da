/*
 * Edits the two sensor inputs and the settings they share. buildLayout makes four titled panels in
 * a 2 x 2 grid, bindRows ties each box and option group to its controller parameter, and drawOwn
 * switches the input range units to the painted sensor types. The input range and bias boxes are
 * each bound twice, once to an RTD parameter and once to a Vdc parameter, and the painted sensor
 * type picks which binding applies. The temperature resolution option also sets the link's
 * DecimalPlaces.
 */
#include "frmQZ415SYS_Sensor.h"

#include "LinkState.h"
#include "MyText.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
using namespace ValueEncoding;
using F = ValueEncoding::Format;
} // namespace

frmQZ415SYS_Sensor::frmQZ415SYS_Sensor(const SysEditorContext& context, QWidget* parent)
    : SysEditorFrame(context, QStringLiteral("frmQZ415SYS_Sensor"), QStringLiteral("센서입력 설정"), parent)
{
    // bindRows passes bind the widget pointers that buildLayout sets, so this order is required;
    // reversed, every row would be bound to null pointers.
    buildLayout();
    bindRows();
}

// Index 0 is the first option, "RTD (Pt100)"; these read the painted choice, not the stored word.
bool frmQZ415SYS_Sensor::rtd1() const { return btnSensorType1->chosen() == 0; }
bool frmQZ415SYS_Sensor::rtd2() const { return btnSensorType2->chosen() == 0; }

void frmQZ415SYS_Sensor::bindRows()
{
    auto rtd1 = [this] { return this->rtd1(); };
    auto vdc1 = [this] { return !this->rtd1(); };
    auto rtd2 = [this] { return this->rtd2(); };
    auto vdc2 = [this] { return !this->rtd2(); };
    // These read the stored type words instead: a nonzero parameter 24 (or 37) enables that
    // sensor's scale boxes, whatever is painted at the moment.
    auto vdc1Stored = [this] { return word(24) > 0; };
    auto vdc2Stored = [this] { return word(37) > 0; };

    // Sensor types first: the boxes below follow the painted type.
    bind(OptionRow{btnSensorType1, 24});
    bind(OptionRow{btnSensorType2, 37});
    bind(OptionRow{btnDryWetADJ_R, 50, onFirst(), onFirstValue()});
    // Stored 2 lights "0.01℃" (index 0), stored 1 lights "0.1℃", stored 0 lights nothing, and any
    // other value keeps the current painting. A click writes 2 - index, and the same 2 - index
    // becomes the link's DecimalPlaces, so "0.1℃" gives 1 decimal.
    bind(OptionRow{btnResolution, 80,
                   [](int stored) { return stored == 2 ? 0 : stored == 1 ? 1 : stored == 0 ? -1 : KeepPainting; },
                   [](int index) { return 2 - index; },
                   [this](int index) { context().link.DecimalPlaces = 2 - index; }});
    bind(OptionRow{btnAT_Button, 82, onFirst(), onFirstValue()});

    //   box                  param enc  bounds                  shown        applies / enabled
    bind(BoxRow{txtLPF1,             25, A, {2, 180, F::Fixed0},        F::Stored});
    // [1] is the upper end of a range and [0] the lower. For input 1 the range boxes go to 26/27
    // with T encoding when RTD is painted and to 30/31 with V encoding for Vdc; the bias goes to
    // 34 or 35.
    bind(BoxRow{txtInputRange1[1],   26, T, {-99.99, 200, F::Fixed2},   F::ByDP, rtd1});
    bind(BoxRow{txtInputRange1[0],   27, T, {-100, 199.99, F::Fixed2},  F::ByDP, rtd1});
    // Scale boxes are bound once and have no applies test; only the stored type enables them.
    bind(BoxRow{txtScale1[1],        28, T, {-99.99, 200, F::Fixed2},   F::ByDP, nullptr, vdc1Stored});
    bind(BoxRow{txtScale1[0],        29, T, {-100, 199.99, F::Fixed2},  F::ByDP, nullptr, vdc1Stored});
    bind(BoxRow{txtInputRange1[1],   30, V, {-99.99, 200, F::Fixed2},   F::ByDP, vdc1});
    bind(BoxRow{txtInputRange1[0],   31, V, {-100, 199.99, F::Fixed2},  F::ByDP, vdc1});
    bind(BoxRow{txtBias1,            34, T, {-100, 100, F::Fixed2},     F::ByDP, rtd1});
    bind(BoxRow{txtBias1,            35, T, {-100, 100, F::Fixed2},     F::ByDP, vdc1});
    bind(BoxRow{txtLPF2,             38, A, {2, 180, F::Fixed0},        F::Stored});
    bind(BoxRow{txtInputRange2[1],   39, T, {-99.99, 200, F::Fixed2},   F::ByDP, rtd2});
    bind(BoxRow{txtInputRange2[0],   40, T, {-100, 199.99, F::Fixed2},  F::ByDP, rtd2});
    // Input 2's scale is held to 0..100 (high) and 0..99.9 (low) with one decimal, unlike input
    // 1's two-decimal scale.
    bind(BoxRow{txtScale2[1],        41, V, {0, 100, F::Fixed1},        F::Fixed1, nullptr, vdc2Stored});
    bind(BoxRow{txtScale2[0],        42, V, {0, 99.9, F::Fixed1},       F::Fixed1, nullptr, vdc2Stored});
    bind(BoxRow{txtInputRange2[1],   43, V, {-99.99, 200, F::Fixed2},   F::ByDP, vdc2});
    bind(BoxRow{txtInputRange2[0],   44, V, {-100, 199.99, F::Fixed2},  F::ByDP, vdc2});
    // Bias 2 is bounded with two decimals but shown with one: parameter 47 for RTD, 48 for Vdc.
    bind(BoxRow{txtBias2,            47, H, {-100, 100, F::Fixed2},     F::Fixed1, rtd2});
    bind(BoxRow{txtBias2,            48, H, {-100, 100, F::Fixed2},     F::Fixed1, vdc2});
    bind(BoxRow{txtWetTemp,          51, T, {-99.99, 99.99, F::Fixed2}, F::ByDP});
    // Each end of the dry-bulb range is checked only against its own bounds: the upper end is at
    // least 0.01 and the lower end at most 99.99.
    bind(BoxRow{txtDryTemp_Range[1], 52, T, {0.01, 100, F::Fixed2},     F::ByDP});
    bind(BoxRow{txtDryTemp_Range[0], 53, T, {0, 99.99, F::Fixed2},      F::ByDP});
    bind(BoxRow{txtBurnOutWaitTime,  81, A, {0, 999, F::Fixed0},        F::Stored});
    bind(BoxRow{txtTempSV_Range[1],  83, T, {-99.99, 200, F::Fixed2},   F::ByDP});
    bind(BoxRow{txtTempSV_Range[0],  84, T, {-100, 199.99, F::Fixed2},  F::ByDP});
    bind(BoxRow{txtHumiSV_Range[1],  85, H, {0.1, 100, F::Fixed1},      F::Fixed1});
    bind(BoxRow{txtHumiSV_Range[0],  86, H, {0, 99.9, F::Fixed1},       F::Fixed1});
}

void frmQZ415SYS_Sensor::drawOwn()
{
    // The unit labels follow the painted type, so they change as soon as another type is picked.
    lblInput_Unit1->setText(rtd1() ? QStringLiteral("[℃]") : QStringLiteral("[V]"));
    lblInput_Unit2->setText(rtd2() ? QStringLiteral("[℃]") : QStringLiteral("[V]"));
}

// Reset of the wet-bulb correction to 0.00.
void frmQZ415SYS_Sensor::btnWetTempADJ_Click()
{
    // The box is set to "0" and parameter 51 is posted directly, not through the box's binding.
    txtWetTemp->setText(QStringLiteral("0"));
    PostParamWrite(51, 10000);
}

void frmQZ415SYS_Sensor::buildLayout()
{
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    const QString unitT = QStringLiteral("[℃]");
    auto options = [](const char* first, const char* second, QWidget* host) {
        return new OptionButtons({QString::fromUtf8(first), QString::fromUtf8(second)}, Qt::Horizontal, host);
    };

    // Builds one sensor panel and returns its widgets through the reference parameters. The
    // temperature panel passes ℃ as its scale unit and the humidity panel "[%]". The input range
    // row always starts with "[℃]", and drawOwn rewrites that label.
    auto sensorPanel = [&](int index, const QString& title, const QString& headingText, const QString& scaleUnit,
                           OptionButtons*& type, std::array<MyText*, 2>& range, QLabel*& unit,
                           std::array<MyText*, 2>& scale, MyText*& bias, MyText*& lpf) {
        QGridLayout* rows = nullptr;
        QWidget* p = titledPanel(title, &rows);
        QWidget* host = rows->parentWidget();
        addHeading(rows, headingText);
        type = options("RTD (Pt100)", "Vdc (0-5V)", host);
        addRow(rows, QStringLiteral("센서종류"), {type});
        unit = addRangeRow(rows, QStringLiteral("입력범위"), range, unitT);
        addRangeRow(rows, QStringLiteral("스케일설정"), scale, scaleUnit);
        addBoxRow(rows, QStringLiteral("센서 Bias"), bias, scaleUnit);
        addBoxRow(rows, QStringLiteral("LPF 설정"), lpf, QStringLiteral("[초]"), 0);
        grid->addWidget(p, 0, index);
    };
    sensorPanel(0, QStringLiteral("센서입력 설정1"), QStringLiteral("온도센서관련설정"), unitT, btnSensorType1,
                txtInputRange1, lblInput_Unit1, txtScale1, txtBias1, txtLPF1);
    sensorPanel(1, QStringLiteral("센서입력 설정2"), QStringLiteral("습도센서관련설정"), QStringLiteral("[%]"),
                btnSensorType2, txtInputRange2, lblInput_Unit2, txtScale2, txtBias2, txtLPF2);

    QGridLayout* rows = nullptr;
    QWidget* p = titledPanel(QStringLiteral("센서입력 설정3"), &rows);
    QWidget* host = rows->parentWidget();
    addRangeRow(rows, QStringLiteral("건구온도범위"), txtDryTemp_Range, unitT);
    txtWetTemp = numberBox(host, QStringLiteral("건/습구 보정"));
    btnWetTempADJ = new QPushButton(QStringLiteral("보정초기화"), host);
    btnWetTempADJ->setObjectName(QStringLiteral("btnWetTempADJ"));
    addRow(rows, QStringLiteral("건/습구 보정"), {txtWetTemp, caption(unitT, host), btnWetTempADJ});
    btnDryWetADJ_R = options("설정", "해제", host);
    addRow(rows, QStringLiteral("보정동작모드"), {btnDryWetADJ_R});
    // An empty stretching row below the last keeps the rows at the top of the panel.
    rows->setRowStretch(rows->rowCount(), 1);
    grid->addWidget(p, 1, 0);

    p = titledPanel(QStringLiteral("센서입력 설정4"), &rows);
    host = rows->parentWidget();
    addRangeRow(rows, QStringLiteral("온도SV범위"), txtTempSV_Range, unitT);
    addRangeRow(rows, QStringLiteral("습도SV범위"), txtHumiSV_Range, QStringLiteral("[%]"));
    btnResolution = options("0.01℃", "0.1℃", host);
    addRow(rows, QStringLiteral("온도분해능"), {btnResolution});
    addBoxRow(rows, QStringLiteral("단선시 대기시간"), txtBurnOutWaitTime, QStringLiteral("[초]"), 0);
    btnAT_Button = options("설정", "해제", host);
    addRow(rows, QStringLiteral("A/T 버튼표시"), {btnAT_Button});
    grid->addWidget(p, 1, 1);

    // The click writes at once rather than waiting for a commit of the box.
    connect(btnWetTempADJ, &QPushButton::clicked, this, &frmQZ415SYS_Sensor::btnWetTempADJ_Click);
    setBody(body);
}
