/*
 * Forwards clicked, which setChecked never emits, as changed(value()).
 */
#include "MyCheck.h"

MyCheck::MyCheck(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent)
{
    connect(this, &QCheckBox::clicked, this, [this] { emit changed(value()); });
}
