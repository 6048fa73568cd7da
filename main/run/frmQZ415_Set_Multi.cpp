/*
 * Edits the run configuration, which is either one device number or, in multi mode, a grid with a
 * use mark and a text for each device number from 1 to kMax. The constructor builds both frames,
 * and Get_RunCFG then fills them from DeviceList's run file. The radio pair enables only the frame
 * of the chosen mode. On OK, refusal() judges the entries and Put_RunCFG writes contents() as
 * lines. Only after a successful write does the main window apply the new mode and re-check its
 * current device. A refused entry or a failed write keeps the dialog open.
 */
#include "frmQZ415_Set_Multi.h"
#include "PushButtons.h"

#include "ErrLog.h"
#include "frmQZ415_Main.h"
#include "LeadingNumber.h"
#include "LinkSettings.h"
#include "MessageBoxes.h"
#include "RunDialogParts.h"
#include "SpreadWidget.h"
#include "WholeFile.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
const QString kSingle = QStringLiteral("단독운전");
const QString kMulti = QStringLiteral("멀티운전");
// The grid's row count and the highest accepted single device number both come from this one
// bound.
constexpr int kMax = DeviceList::MaxDevices;

// Characters that would break the line-per-row file.
bool breaksLine(const QString& text)
{
    return text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}
} // namespace

frmQZ415_Set_Multi::frmQZ415_Set_Multi(frmQZ415_Main& main, QWidget* parent)
    : QDialog(parent ? parent : &main), m_main(main)
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("frmQZ415_Set_Multi"));
    setWindowTitle(QStringLiteral("운전 설정"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* modeFrame = new QGroupBox(QStringLiteral("운전모드 선택"), this);
    auto* modeLayout = new QHBoxLayout(modeFrame);
    optRunMode[0] = new QRadioButton(kSingle, modeFrame);
    optRunMode[1] = new QRadioButton(kMulti, modeFrame);
    // Both buttons share one parent group box, so Qt makes them mutually exclusive.
    for (QRadioButton* o : optRunMode) {
        modeLayout->addWidget(o);
        // toggled fires for the button turning off as well as the one turning on. The handler
        // reacts only to the one turning on, so it runs once per switch.
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                optRunMode_Click();
        });
    }

    fraSingle = new QGroupBox(kSingle, this);
    auto* singleLayout = new QHBoxLayout(fraSingle);
    auto* numberLabel = new QLabel(QStringLiteral("기기번호"), fraSingle);
    txtMC_No = new QLineEdit(QStringLiteral("1"), fraSingle);
    txtMC_No->setObjectName(QStringLiteral("txtMC_No"));
    txtMC_No->setMaxLength(3);
    // Allows digits only, at most three, so the number box can hold 0 to 999. Whether the value is
    // in range is left to refusal().
    txtMC_No->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), txtMC_No));
    numberLabel->setBuddy(txtMC_No);
    singleLayout->addWidget(numberLabel);
    singleLayout->addWidget(txtMC_No);
    singleLayout->addStretch(1);

    fraMulti = new QGroupBox(kMulti, this);
    auto* multiLayout = new QVBoxLayout(fraMulti);
    sprdList = new SpreadWidget(nullptr, fraMulti);
    sprdList->setObjectName(QStringLiteral("sprdList"));
    sprdList->setCaption(kMulti);
    Spread& grid = sprdList->spread();
    // Each row starts with its number and the mark "X". AnyDeviceSelected looks only for "O", so a
    // dialog without a file shows every device as unused.
    grid.resize(2, kMax);
    for (int r = 1; r <= kMax; ++r) {
        grid.setText(0, r, QString::number(r));
        grid.setText(1, r, QStringLiteral("X"));
    }
    // 1. Alternating row colours and the corner header.
    sprdList->setAlternatingRowColors(true);
    sprdList->setHeaderText(0, 0, QStringLiteral("기기번호"));
    sprdList->setHeaderText(0, 1, QStringLiteral("사용 여부"));
    sprdList->setHeaderText(0, 2, QStringLiteral("채널 명칭"));
    sprdList->setColumnWidth(0, 70);
    sprdList->setColumnWidth(1, 70);
    sprdList->setColumnWidth(2, 200);
    // Only the use mark and the text are editable. The number column is fixed and matches the row
    // index.
    sprdList->setColumnEditable(1, true);
    sprdList->setColumnEditable(2, true);
    multiLayout->addWidget(sprdList);
    fraMulti->setMinimumSize(390, 300);

    QHBoxLayout* buttons = RunDialogParts::okCancelRow(this, &btnOK, &btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &frmQZ415_Set_Multi::btnOK_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(modeFrame);
    layout->addWidget(fraSingle);
    layout->addWidget(fraMulti, 1);
    layout->addLayout(buttons);

    // Defaults to single mode with the frames enabled to match. Get_RunCFG below may switch the
    // mode from the file.
    optRunMode[0]->setChecked(true);
    optRunMode_Click();
    // 2. The file.
    Get_RunCFG();
}

bool frmQZ415_Set_Multi::multiChosen() const { return optRunMode[1]->isChecked(); }

void frmQZ415_Set_Multi::optRunMode_Click()
{
    fraMulti->setEnabled(multiChosen());
    fraSingle->setEnabled(!multiChosen());
}

void frmQZ415_Set_Multi::Get_RunCFG()
{
    const DeviceList::RunIniFile file = DeviceList::readRunIniFile(m_main.programFolder());
    // When the file cannot be read, the failure is logged and the constructor's defaults stay in
    // place.
    if (!file.readOk) {
        ErrLog::write(m_main.programFolder(), 53, QStringLiteral("File not found: ") + DeviceList::runIniPath(m_main.programFolder()),
                      QStringLiteral("Get_RunCFG"));
        return;
    }
    // Only an exact match with the multi-mode word selects multi mode. Any other word selects
    // single mode.
    if (file.modeWord == kMulti)
        optRunMode[1]->setChecked(true);
    else
        optRunMode[0]->setChecked(true);
    // The number text is taken only when the file had a second line.
    if (file.linesRead >= 2)
        txtMC_No->setText(file.numberText);
    Spread& grid = sprdList->spread();
    // Grid rows are 1-based and the file's per-device lists are 0-based, hence r - 1.
    for (int r = 1; r <= kMax; ++r) {
        grid.setText(1, r, file.marks.value(r - 1));
        grid.setText(2, r, file.texts.value(r - 1));
    }
}

DeviceList::RunIniFile frmQZ415_Set_Multi::contents() const
{
    DeviceList::RunIniFile f;
    // Rebuilds the file contents from the widgets alone. Nothing read earlier is carried over.
    f.modeWord = multiChosen() ? kMulti : kSingle;
    f.numberText = txtMC_No->text();
    const Spread& grid = sprdList->spread();
    for (int r = 1; r <= kMax; ++r) {
        f.marks[r - 1] = grid.text(1, r);
        f.texts[r - 1] = grid.text(2, r);
    }
    f.readOk = true;
    // Counts the mode line and the number line plus one line per device row.
    f.linesRead = 2 + kMax;
    return f;
}

bool frmQZ415_Set_Multi::AnyDeviceSelected() const
{
    const Spread& grid = sprdList->spread();
    for (int r = 1; r <= kMax; ++r)
        if (grid.text(1, r) == QLatin1String("O"))
            return true;
    return false;
}

QString frmQZ415_Set_Multi::refusal() const
{
    // Multi mode needs at least one row in use. Single mode needs a whole number from 1 to kMax.
    // For example, "0" is refused by n < 1.
    if (multiChosen()) {
        if (!AnyDeviceSelected())
            return QStringLiteral("사용여부에 O 표시된 기기번호가 존재하지 않습니다.");
    } else {
        bool ok = false;
        const int n = Num::ToInt32(txtMC_No->text(), &ok);
        if (!LeadingNumber(txtMC_No->text()).whole() || !ok || n < 1 || n > kMax)
            return QStringLiteral("기기번호를 입력하시오.(1 ~ 999)");
    }
    // Checked in both modes, because contents() writes every row whichever mode is chosen.
    const Spread& grid = sprdList->spread();
    for (int r = 1; r <= kMax; ++r) {
        if (breaksLine(grid.text(1, r)) || breaksLine(grid.text(2, r)))
            return QStringLiteral("기기번호 %1의 사용 여부나 채널 명칭에 탭이나 줄바꿈 문자를 넣을 수 없습니다.").arg(r);
    }
    return {};
}

bool frmQZ415_Set_Multi::Put_RunCFG()
{
    const QString path = DeviceList::runIniPath(m_main.programFolder());
    // Creates the CFG folder under the program folder first, so that the write has a folder to
    // land in.
    QDir(m_main.programFolder()).mkpath(QStringLiteral("CFG"));
    QString reason;
    if (LinkSettings::writeLines(path, DeviceList::runIniLines(contents()), &reason))
        return true;
    // On failure the error is logged and the user is warned. Returning false keeps the dialog open
    // and the previous settings in force.
    ErrLog::writeFileFailure(m_main.programFolder(), path, reason, QStringLiteral("Put_RunCFG"));
    MessageBoxes::warning(this, windowTitle(),
                          WholeFile::failureText(QStringLiteral("운전 설정을 저장하지 못했습니다. 설정은 바뀌지 않았습니다."),
                                                 path, reason));
    return false;
}

void frmQZ415_Set_Multi::ApplyRunMode()
{
    // Applies the mode from the same contents() that was just written, not from a fresh read of
    // the file.
    m_main.applyRunMode(DeviceList::runModeOf(contents()));
}

void frmQZ415_Set_Multi::EnsureCurrentDevice()
{
    LinkEngine& e = m_main.engine();
    const DeviceList& list = m_main.devices();
    // Runs after ApplyRunMode, so it checks against the device list as it stands once the new mode
    // is applied. A current device still in the list is kept.
    if (list.indexOfNumber(e.CurrentDevice) >= 0)
        return;
    // Otherwise the first device number in the list becomes the current device.
    e.setCurrentDevice(list.DeviceNumbers.value(0));
}

void frmQZ415_Set_Multi::btnOK_Click()
{
    // The order matters: nothing is written while an entry is refused, and nothing is applied
    // unless the write succeeded.
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        MessageBoxes::information(this, windowTitle(), refused);
        return;
    }
    if (!Put_RunCFG())
        return;
    ApplyRunMode();
    EnsureCurrentDevice();
    accept();
}
