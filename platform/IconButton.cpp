/*
 * Tooltip and accessible name are always set together from one text.
 */
#include "IconButton.h"

IconButton::IconButton(const QIcon& icon, const QString& tip, QWidget* parent)
    : QToolButton(parent)
{
    setIcon(icon);
    setAutoRaise(false);
    setTip(tip);
}

void IconButton::setTip(const QString& tip)
{
    setToolTip(tip);
    setAccessibleName(tip);
}
