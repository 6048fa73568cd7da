#pragma once
// Sorting a data file by the time stamps of its lines, earliest first.
//
// The file is read whole with one read, each line's stamp becomes a whole
// number, a stable radix sort orders the lines, and they are written once,
// with CR LF ends, into "<name>.qz415-sort" beside the file (every write checked,
// then fdatasync), which then replaces it; on any failure the file is left as
// it was. The lines are written out in pieces, so that the sort needs little
// more memory than the file itself. Lines whose date and
// time cannot be read (not an uploader line, a damaged line) follow the dated
// lines in their file order; lines with equal stamps keep their file order.

#include <ctime>
#include <string>
#include <string_view>

namespace DataFileSort {

// The line's stamp, read after its first blank: "YYYY/MM/DD", a blank,
// "hh:mm:ss" (an uploader line " 2026/12/16\t 14:05:09"), as the seconds from
// 1970-01-01 00:00:00 to that calendar date and time, with no time zone and no
// daylight saving time: a function of the line's own fields alone. False when
// the separators are missing or the numbers do not form a date and time.
bool ParseLineTime(std::string_view line, std::time_t* time);

// -1 when a's stamp is earlier than b's, 1 when later, 0 when equal.
int CompareLineTime(std::string_view a, std::string_view b);

// True when the file was rewritten sorted; otherwise the file is as it was and
// `error` (when given) holds the system's error number. `lineCount` (when
// given) receives the number of lines.
bool SortDataFile(const std::string& name, int* error = nullptr, std::size_t* lineCount = nullptr);

// The name of the temporary file the sort writes before the rename.
std::string SortTempName(const std::string& name);

} // namespace DataFileSort
