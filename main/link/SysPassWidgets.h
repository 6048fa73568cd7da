#pragma once
// Look shared by the two lock password dialogs: caption strips, light blue
// buttons and masked password boxes without input composition.

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace SysPassWidgets {

QLabel* captionStrip(const QString& text, QWidget* parent);
QPushButton* button(const QString& text, QWidget* parent);
QLineEdit* passwordBox(QWidget* parent);

} // namespace SysPassWidgets
