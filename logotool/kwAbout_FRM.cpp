/*
 * Builds the About dialog and scrolls its text. The constructor places four white labels, centred,
 * at the tops in LabelTops; showEvent puts them back there and starts the timer at 3 s; the first
 * tick drops it to 50 ms and each tick lifts every label one pixel, wrapping the block below once
 * it has left the top. Hiding or closing stops the timer, and paintEvent draws the background the
 * labels sit over.
 */
#include "kwAbout_FRM.h"
#include "PushButtons.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

TkwAboutForm::TkwAboutForm(QWidget* parent) : QDialog(parent)
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("kwAboutForm"));
    setWindowTitle(QApplication::applicationDisplayName() + QStringLiteral(" 정보"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(320, 240);

    // Parallel arrays: index i gives each label its text, object name and member pointer, and only
    // index 0 is bold.
    const QString texts[] = {ProductNameText(), FileVersionText(), CopyrightText(), CommentsText()};
    QLabel** targets[] = {&ProductName, &Version, &Copyright, &Comments};
    const char* names[] = {"ProductName", "Version", "Copyright", "Comments"};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(texts[i], this);
        l->setObjectName(QString::fromLatin1(names[i]));
        QFont f(QStringLiteral("Tahoma"));
        f.setPointSize(8);
        f.setBold(i == 0);
        l->setFont(f);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        l->adjustSize();
        // Forced to 13 px high, so the 16-px steps in LabelTops leave 3 px between lines.
        l->resize(l->width(), 13);
        // Centred across the box.
        l->move((width() - l->width()) / 2, LabelTops[i]);
        *targets[i] = l;
    }
    tmScroll.setInterval(3000);
    connect(&tmScroll, &QTimer::timeout, this, &TkwAboutForm::tmScrollTimer);
}

QString TkwAboutForm::ProductNameText() { return QStringLiteral("QZ-415 화면 전송 프로그램"); }
QString TkwAboutForm::FileVersionText() { return QStringLiteral("1.0.0.4"); }
QString TkwAboutForm::CopyrightText() { return QStringLiteral("Copyright (C) QZ415 suite developers"); }
QString TkwAboutForm::CommentsText() { return QStringLiteral("로고 화면과 현재 화면을 주고받습니다."); }

QList<QLabel*> TkwAboutForm::labels() const { return {ProductName, Version, Copyright, Comments}; }

void TkwAboutForm::showEvent(QShowEvent* event)
{
    const QList<QLabel*> all = labels();
    // Only y is reset, so each showing begins from the resting layout rather than wherever the
    // last scroll stopped.
    for (int i = 0; i < 4; ++i)
        all[i]->move(all[i]->x(), LabelTops[i]);
    // Reset to 3000 so every showing starts with the pause; tmScrollTimer uses that value to spot
    // the first tick.
    tmScroll.setInterval(3000);
    tmScroll.start();
    QDialog::showEvent(event);
}

void TkwAboutForm::closeEvent(QCloseEvent* event)
{
    tmScroll.stop();
    QDialog::closeEvent(event);
}

void TkwAboutForm::hideEvent(QHideEvent* event)
{
    tmScroll.stop();
    QDialog::hideEvent(event);
}

void TkwAboutForm::tmScrollTimer()
{
    // Only the first tick after the pause changes the interval; later ticks find 50 and leave it.
    if (tmScroll.interval() == 3000)
        tmScroll.setInterval(50);
    for (QLabel* l : labels())
        l->move(l->x(), l->y() - 1);
    // Once the last line has left at the top, the block comes in again from
    // below with its spacing kept.
    if (Comments->y() + Comments->height() < 0) {
        // Worked example: Comments at -14 puts ProductName at -62, 48 px above it, so shift is 240
        // + 48 = 288, moving them to 274 and 226; the top line reappears near the bottom edge with
        // the 16-px steps unchanged.
        const int shift = height() + (Comments->y() - ProductName->y());
        for (QLabel* l : labels())
            l->move(l->x(), l->y() + shift);
    }
}

void TkwAboutForm::paintEvent(QPaintEvent*)
{
    // Our own background: a dark blue sky over a band of the controller's screen colours.
    QPainter p(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(10, 20, 70));
    sky.setColorAt(1, QColor(20, 60, 140));
    p.fillRect(rect(), sky);
    const QColor bars[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::white, Qt::gray};
    // 320 / 8 = 40 px per bar, so the eight bars fill the width exactly.
    const int barWidth = width() / 8;
    for (int i = 0; i < 8; ++i)
        p.fillRect(i * barWidth, 40, barWidth, 60, bars[i]);
    QFont title = font();
    title.setPointSize(16);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 108, width(), 36), Qt::AlignCenter, QStringLiteral("Lumasend"));
}
