/*
 * Builds one panel for user parameters 77 (save action) and 76 (save period, 1 to 360 seconds) on
 * the FuncSettingsFrame base, then calls finish().
 */
#include "frmQZ415Func_GrpSave.h"

#include <QGridLayout>

frmQZ415Func_GrpSave::frmQZ415Func_GrpSave(const RunContext& context, QWidget* parent)
    : FuncSettingsFrame(context, QStringLiteral("frmQZ415Func_GrpSave"), QStringLiteral("그래프/저장 설정"), parent)
{
    QGridLayout* p = addPanel(QStringLiteral("그래프/저장 설정"));
    // The label, its note, then the four buttons under them.
    addLabel(p, QStringLiteral("저장 동작"), 0, 0, -1);
    // The lambda maps a stored value to a button: 0, 1 and 2 pick their own button, and any other
    // value, negative included, picks Prog ON.
    addChoice(p, {77, QStringLiteral("(날짜/시간/온습도SV,PV,MV)"),
                  {QStringLiteral("ALL ON"), QStringLiteral("RUN ON"), QStringLiteral("FIX ON"), QStringLiteral("Prog ON")},
                  {0, 1, 2, 3}, [](qint64 v) { return v >= 0 && v <= 2 ? int(v) : 3; }, true});
    addEntry(p, {76, QStringLiteral("저장 주기"), QStringLiteral("[초]"), whole(1, 360), 4, 0});
    finish();
}
