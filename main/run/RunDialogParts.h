#pragma once
// Pieces the dialogs of this folder share.

class DataLogger;
class QHBoxLayout;
class Spread;
class QPushButton;
class QWidget;

namespace RunDialogParts {

// The right-aligned row of the buttons "확인[&O]" and "취소[&C]"; Cancel rejects the dialog.
QHBoxLayout* okCancelRow(QWidget* dialog, QPushButton** ok, QPushButton** cancel);

// The run screens' data-save strip (sprdSaveCFG), row 1: on/off, interval,
// unit, folder and file prefix of the logging settings in force.
void fillSaveConfig(Spread& strip, const DataLogger& log);

} // namespace RunDialogParts
