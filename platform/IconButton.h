#pragma once
// Button that shows only an icon: its tooltip is also the name a screen
// reader says.

#include <QToolButton>

class IconButton : public QToolButton {
    Q_OBJECT
public:
    IconButton(const QIcon& icon, const QString& tip, QWidget* parent = nullptr);

    void setTip(const QString& tip);
};
