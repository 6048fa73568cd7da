#pragma once
// Label with a back and a fore colour, alignment and an optional border.

#include <QLabel>

class MyLabel : public QLabel {
    Q_OBJECT
public:
    explicit MyLabel(const QString& caption = QString(), QWidget* parent = nullptr);

    void setBackColor(const QColor& color);
    QColor backColor() const;
    void setForeColor(const QColor& color);
    QColor foreColor() const;
    void setBorder(bool on);
};
