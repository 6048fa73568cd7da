#pragma once
// Value-entry dialog of the multi run grid: shows the device and the current
// text of the clicked cell and takes a new value. Its caption names the item
// and chooses the clamp and the encoding ("온도 SV", "습도 SV", "시작 PTN",
// "시작 SEG", "온도 PID", "습도 PID"). The entry clamps while typed where no
// further key could bring it back into range; OK with a number gives the word,
// rounded half to even and clamped into the item's range; Cancel, the close
// box or an entry without a number give nothing.

#include "RunEntry.h"

#include <QDialog>
#include <array>
#include <optional>

class MyText;
class QLabel;
class QPushButton;

class frmQZ415_DataInput : public QDialog {
    Q_OBJECT
public:
    frmQZ415_DataInput(const QString& itemName, const QString& deviceText, const QString& oldText,
                       QWidget* parent = nullptr);

    QLabel* lblMC_No = nullptr;
    QLabel* lblOld = nullptr;
    MyText* txtNew = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // MultiInputValue after OK: [0] high, [1] low byte; empty when nothing is to be sent.
    std::optional<std::array<quint8, 2>> MultiInputValue() const { return m_value; }

    // The rule of an item name; null for a name without one.
    static const RunEntry::Rule* ruleOf(const QString& itemName);

private:
    void txtNew_Change();
    void btnOK_Click();

    const RunEntry::Rule* m_rule;
    std::optional<std::array<quint8, 2>> m_value;
};
