#pragma once
// Spreadsheet export of a data file: a new .xlsx workbook whose first sheet
// "Graph Data" holds a header row and then one row per line of the file, one
// field a column. A field that is a number (blanks around it allowed) goes in
// as a number, every other field as text, never as a formula.

#include <QString>

namespace ExcelExport {

// Column letters of column n from 1: 1 "A", 26 "Z", 27 "AA", 703 "AAA";
// empty below 1.
QString ExcelColumnName(int n);

enum class Status {
    Written,    // every line is in the sheet
    Cut,        // written, but lines or fields beyond the sheet's size were left out
    ReadFailed, // the data file could not be read; the workbook holds the header
    WriteFailed // the workbook could not be written
};

// The workbook is written under a temporary name beside workbookPath and renamed to it only when it is
// whole; on WriteFailed nothing is left and `reason` holds the system's reason.
Status ExportToExcel(const QString& dataPath, const QString& workbookPath, QString* reason = nullptr);

// A path for a new workbook named after the data file, in a new folder of
// the user's own under the temporary folder; empty (with the system's reason)
// when none can be made. What a killed export left goes first.
QString newWorkbookPath(const QString& dataPath, QString* reason = nullptr);

// Removes what a killed export of this user left in the temporary folder (a
// workbook's temporary in a "Plotwise-" folder, and the folder when it holds
// nothing else); never an export at work, never a finished workbook.
void removeLeftovers();

} // namespace ExcelExport
