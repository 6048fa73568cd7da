/*
 * Lays out and fills the pattern list grid. setUp gives the grid 300 pattern rows and three header
 * rows with merged cells, and numbers each row in column 0. fill then writes columns 1..10 of
 * every row from the store's shown values. fill writes only cell text, so the headers, spans and
 * row numbers from setUp stay as they are.
 */
#include "PatternList.h"

#include "ParameterStore.h"
#include "ProgramModel.h"
#include "SpreadWidget.h"

namespace PM = ProgramModel;

namespace PatternList {

void setUp(SpreadWidget& g, bool shortStartHeaders)
{
    g.spread().resize(10, PM::Patterns);
    g.setHeaderRowCount(3);
    g.setAlternatingRowColors(true);
    struct Header {
        int row, col, rowSpan, colSpan;
        const char* text;
    };
    const Header headers[] = {
        {0, 0, 3, 1, "패턴번호"},        {0, 1, 3, 1, "프로그램 운전명"}, {0, 2, 1, 4, "대기동작"},
        {1, 2, 2, 1, "온도대기동작범위"}, {1, 3, 2, 1, "습도대기동작범위"}, {1, 4, 1, 2, "대기동작시간"},
        {2, 4, 1, 1, "시간"},            {2, 5, 1, 1, "분"},              {0, 6, 3, 1, "패턴반복"},
        {0, 7, 3, 1, "연결패턴"},        {0, 8, 1, 3, "운전시작조건"},    {1, 8, 2, 1, "운전시작모드"},
        {1, 9, 2, 1, "  온도  S.SV"},    {1, 10, 2, 1, "  습도  S.SV"},
    };
    for (const Header& h : headers) {
        QString text = QString::fromUtf8(h.text);
        // With shortStartHeaders, columns 9 and 10 keep the two characters from index 2, dropping
        // the leading spaces and the trailing S.SV, so "  온도  S.SV" becomes "온도".
        if (shortStartHeaders && h.col >= 9)
            text = text.mid(2, 2);
        g.setHeaderText(h.row, h.col, text);
        // Only headers that cover more than one cell get a span; single cells such as the hour and
        // minute headers under the wait time need none.
        if (h.rowSpan > 1 || h.colSpan > 1)
            g.setHeaderSpan(h.row, h.col, h.rowSpan, h.colSpan);
    }
    // One pixel width for each column 0..10; the loop reads indexes 0 through 10, so this array
    // must keep eleven entries.
    const int widths[] = {48, 130, 70, 70, 40, 40, 48, 48, 56, 64, 64};
    for (int c = 0; c <= 10; ++c)
        g.setColumnWidth(c, widths[c]);
    // Rows 1..300 each show their own pattern number in column 0; header row 0 is not touched.
    for (int r = 1; r <= PM::Patterns; ++r)
        g.spread().setText(0, r, QString::number(r));
}

void fill(SpreadWidget& g, const ParameterStore& store)
{
    Spread& s = g.spread();
    const ParameterStore& pd = store;
    for (int r = 1; r <= PM::Patterns; ++r) {
        // The wait time is one word with hours in the high byte and minutes in the low byte; e.g.
        // 770 (3*256+2) shows 3 hours and 2 minutes.
        const int time = PM::cellValue(PM::patternItem(pd, r, PM::ItemWaitTime));
        const int mode = PM::cellValue(PM::patternItem(pd, r, PM::ItemStartMode));
        // The name comes from text grid row nameRow(r), which is r+11, so pattern 1 reads row 12.
        s.setText(1, r, store.shown(StoreGrid::TD, 1, PM::nameRow(r)));
        // Wait ranges are stored as value x 10 and shown with one decimal: word 25 reads 2.5.
        s.setText(2, r, PM::decode(PM::patternItem(pd, r, PM::ItemWaitTemp), PM::Enc::WaitRange, 1));
        s.setText(3, r, PM::decode(PM::patternItem(pd, r, PM::ItemWaitHum), PM::Enc::WaitRange, 1));
        s.setText(4, r, QString::number(PM::hi(time)));
        s.setText(5, r, QString::number(PM::lo(time)));
        s.setText(6, r, PM::patternItem(pd, r, PM::ItemRepeat));
        s.setText(7, r, PM::patternItem(pd, r, PM::ItemLink));
        // Start mode 0 shows S.SV and 1 shows S.PV; any other value leaves the cell empty.
        s.setText(8, r, mode == 0 ? QStringLiteral("S.SV") : mode == 1 ? QStringLiteral("S.PV") : QString());
        // Start temperature has offset 1000 at scale 1: word 1250 shows 25.0 and word 0 shows
        // -100.0.
        s.setText(9, r, PM::decode(PM::patternItem(pd, r, PM::ItemStartTemp), PM::Enc::StartTemp, 1));
        s.setText(10, r, PM::decode(PM::patternItem(pd, r, PM::ItemStartHum), PM::Enc::StartHum, 1));
    }
}

} // namespace PatternList
