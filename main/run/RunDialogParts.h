#pragma once
// Pieces the dialogs of this folder share.

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace RunDialogParts {

// The right-aligned row of the buttons "확인[&O]" and "취소[&C]"; Cancel rejects the dialog.
QHBoxLayout* okCancelRow(QWidget* dialog, QPushButton** ok, QPushButton** cancel);

} // namespace RunDialogParts
