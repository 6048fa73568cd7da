#pragma once
// The list of the 300 patterns that the segment editor and pattern
// management show above their work: name, wait action, repeat and link,
// start condition, one row per pattern, for display only.

class ParameterStore;
class SpreadWidget;

namespace PatternList {

// Ten columns, three header rows with their merged cells, alternating rows.
// The start-temperature and -humidity headers read "  온도  S.SV", "  습도  S.SV",
// or "온도", "습도" when `shortStartHeaders`.
void setUp(SpreadWidget& list, bool shortStartHeaders = false);
// FillPatternList: every row from the store.
void fill(SpreadWidget& list, const ParameterStore& store);

} // namespace PatternList
