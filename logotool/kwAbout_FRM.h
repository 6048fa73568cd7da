#pragma once
// TkwAboutForm: the About box, 320 x 240, over a picture drawn at run time.
// Its four lines (product, version, copyright, comments) rest for 3 s, then
// scroll up a pixel every 50 ms and come in again from below.

#include <QDialog>
#include <QTimer>

class QLabel;

class TkwAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TkwAboutForm(QWidget* parent = nullptr);

    // The program's version texts.
    static QString ProductNameText();
    static QString FileVersionText();
    static QString CopyrightText();
    static QString CommentsText();

    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Comments;
    QTimer tmScroll;

    // One step of the scroll.
    void tmScrollTimer();

protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void closeEvent(QCloseEvent* event) override; // FormClose
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QLabel*> labels() const;
    int LabelTops[4] = {160, 176, 192, 208};
};
