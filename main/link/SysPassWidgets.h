#pragma once
// Look shared by the two lock password dialogs: caption strips, light blue
// buttons and masked password boxes without input composition.

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace SysPassWidgets {

// The caption names its buddy box for a screen reader.
QLabel* captionStrip(const QString& text, QWidget* parent, QWidget* buddy = nullptr);
QPushButton* button(const QString& text, QWidget* parent);
QLineEdit* passwordBox(QWidget* parent);

} // namespace SysPassWidgets
