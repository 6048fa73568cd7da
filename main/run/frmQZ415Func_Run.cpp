/*
 * Lays out two panels for user parameters 1 to 11 on the FuncSettingsFrame base. Its redrawExtra
 * override then enables the fixed-run boxes from the stored run method.
 */
#include "frmQZ415Func_Run.h"

#include "MyText.h"

#include <QGridLayout>

frmQZ415Func_Run::frmQZ415Func_Run(const RunContext& context, QWidget* parent)
    : FuncSettingsFrame(context, QStringLiteral("frmQZ415Func_Run"), QStringLiteral("운전설정"), parent)
{
    QGridLayout* p1 = addPanel(QStringLiteral("동작 설정1"));
    // A stored 0 selects 프로그램, and any other value, negative included, selects 정치.
    addChoice(p1, {1, QStringLiteral("운 전 방 법"), {QStringLiteral("프로그램"), QStringLiteral("정치")}, {0, 1},
                   [](qint64 v) { return v == 0 ? 0 : 1; }});
    addEntry(p1, {4, QStringLiteral("T.SV 변화율"), QStringLiteral("[℃/분]"), tenths(0, 6000), 4, 1});
    addEntry(p1, {5, QStringLiteral("H.SV 변화율"), QStringLiteral("[%/분]"), tenths(0, 6000), 4, 1});
    addEntry(p1, {2, QStringLiteral("정치운전시간"), QStringLiteral("시간"), whole(0, 9999), 4, 0});
    // Parameter 3 holds the minutes (0 to 59) of the fixed-run time, whose hours are parameter 2,
    // so this box has no label of its own.
    addEntry(p1, {3, QString(), QStringLiteral("분"), whole(0, 59), 2, 0, true});
    addChoice(p1, onOff(7, QStringLiteral("MV TRACKING")));

    QGridLayout* p2 = addPanel(QStringLiteral("동작 설정2"));
    addChoice(p2, onOff(8, QStringLiteral("FUZZY 기능")));
    // 0 picks STOP and 1 picks COLD; any other value, such as 5 or -1, picks HOT.
    addChoice(p2, {6, QStringLiteral("정전복귀처리"), {QStringLiteral("STOP"), QStringLiteral("COLD"), QStringLiteral("HOT")},
                   {0, 1, 2}, [](qint64 v) { return v == 0 ? 0 : v == 1 ? 1 : 2; }});
    addChoice(p2, onOff(9, QStringLiteral("BEEP 음")));
    addChoice(p2, onOff(10, QStringLiteral("터치입력잠금"), QStringLiteral("잠금")));
    addEntry(p2, {11, QStringLiteral("화면자동꺼짐"), QStringLiteral("분"), whole(0, 99), 2, 0});
    finish();
}

void frmQZ415Func_Run::redrawExtra()
{
    // Program run: the fixed-run boxes are off.
    const bool fixed = stored(1) != 0;
    for (int param : {4, 5, 2, 3})
        box(param)->setEnabled(fixed);
}

