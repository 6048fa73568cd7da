/*
 * Shows a small dialog with the device, the current value and an edit box for one run-screen item,
 * chosen by its display name. The name picks a RunEntry rule that sets the box's number format,
 * clamps the text while it is typed and turns the confirmed text into a word. OK accepts only when
 * such a word was produced and keeps its bytes in m_value; otherwise the dialog is rejected.
 */
#include "frmQZ415_DataInput.h"
#include "PushButtons.h"

#include "LeadingNumber.h"
#include "MyText.h"
#include "RunDialogParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Names are matched exactly, and both PID items share one rule. Any other name gives nullptr,
// which leaves typing unchecked and makes OK reject.
const RunEntry::Rule* frmQZ415_DataInput::ruleOf(const QString& itemName)
{
    if (itemName == QStringLiteral("온도 SV"))
        return &RunEntry::TemperatureSV();
    if (itemName == QStringLiteral("습도 SV"))
        return &RunEntry::HumiditySV();
    if (itemName == QStringLiteral("시작 PTN"))
        return &RunEntry::StartPattern();
    if (itemName == QStringLiteral("시작 SEG"))
        return &RunEntry::StartSegment();
    if (itemName == QStringLiteral("온도 PID") || itemName == QStringLiteral("습도 PID"))
        return &RunEntry::PidGroup();
    return nullptr;
}

frmQZ415_DataInput::frmQZ415_DataInput(const QString& itemName, const QString& deviceText, const QString& oldText,
                                       QWidget* parent)
    : QDialog(parent), m_rule(ruleOf(itemName))
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("frmQZ415_DataInput"));
    // An empty item name gives the window the title Data Input.
    setWindowTitle(itemName.isEmpty() ? QStringLiteral("Data Input") : itemName);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);

    auto header = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("background: rgb(0, 0, 128); color: white; font-weight: bold; padding: 3px;"));
        return l;
    };
    auto value = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(90);
        return l;
    };
    lblMC_No = value(deviceText);
    lblMC_No->setObjectName(QStringLiteral("lblMC_No"));
    lblOld = value(oldText);
    lblOld->setObjectName(QStringLiteral("lblOld"));
    txtNew = new MyText(this);
    txtNew->setObjectName(QStringLiteral("txtNew"));
    // A whole-number item still takes a decimal point: "2.5" is rounded (half to
    // even) when the entry is confirmed, as the run screen's box does.
    txtNew->setNumberFormat(4, m_rule && m_rule->scale > 0 ? m_rule->scale : 1);
    txtNew->setAlignment(Qt::AlignCenter);
    txtNew->setCaption(QStringLiteral("변경값"));
    lblMC_No->setAccessibleName(QStringLiteral("기기번호"));
    lblOld->setAccessibleName(QStringLiteral("현재값"));

    auto* grid = new QGridLayout;
    grid->addWidget(header(QStringLiteral("기기번호")), 0, 0);
    grid->addWidget(header(QStringLiteral("현재값")), 0, 1);
    grid->addWidget(header(QStringLiteral("변경값")), 0, 2);
    grid->addWidget(lblMC_No, 1, 0);
    grid->addWidget(lblOld, 1, 1);
    grid->addWidget(txtNew, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // okCancelRow creates btnOK and btnCancel through the two pointers; only btnOK is connected in
    // this file.
    layout->addLayout(RunDialogParts::okCancelRow(this, &btnOK, &btnCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(txtNew, &MyText::changed, this, &frmQZ415_DataInput::txtNew_Change);
    connect(btnOK, &QPushButton::clicked, this, &frmQZ415_DataInput::btnOK_Click);
    txtNew->setFocus();
}

void frmQZ415_DataInput::txtNew_Change()
{
    // Without a rule the text stays exactly as typed.
    if (!m_rule)
        return;
    // A text below a lower bound above zero ("", "-", "0") may still grow into
    // the range while typed: it is brought up by OK, not here.
    if (m_rule->low > 0 && Num::Val(txtNew->text()) < m_rule->low)
        return;
    // The text is written back only when clampOnChange actually changed it, so an unchanged text
    // is never set again.
    const QString clamped = RunEntry::clampOnChange(txtNew->text(), *m_rule);
    if (clamped != txtNew->text())
        txtNew->setText(clamped);
}

void frmQZ415_DataInput::btnOK_Click()
{
    // Cleared first so that a commit which fails cannot leave an earlier value behind.
    m_value.reset();
    if (m_rule) {
        // commitWord gives no value for a text it cannot commit, and m_value then stays empty.
        if (const auto word = RunEntry::commitWord(txtNew->text(), *m_rule))
            m_value = RunEntry::wordBytes(*word);
    }
    // An empty m_value, from a missing rule or from a text that could not be committed, ends the
    // dialog as rejected.
    if (m_value)
        accept();
    else
        reject(); // nothing to send
}
