#pragma once
// Check box with a caption; value 1 is checked, 0 unchecked. changed() comes
// only from the user's click, not from setValue.

#include <QCheckBox>

class MyCheck : public QCheckBox {
    Q_OBJECT
public:
    explicit MyCheck(const QString& caption = QString(), QWidget* parent = nullptr);

    int value() const { return isChecked() ? 1 : 0; }
    void setValue(int value) { setChecked(value == 1); }

signals:
    void changed(int value);
};
