#pragma once
// A sweep over a shown window that writes to the controller: a value typed
// into a box or a grid cell, its entry left open, then at once a button of
// the window pressed, once with the mouse and once with its access key where
// it has one. The typed value must reach the wire before the button's own
// request, or within it when the button sends what was typed.

#include "MyText.h"
#include "SpreadWidget.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct EntryButtonCase {
    std::string what;
    // Types the value of a pass (0 mouse, 1 access key): two values that
    // differ from each other and from what the controller holds.
    std::function<void(int pass)> type;
    // The start of the frame that carries the typed value of the pass.
    std::function<QByteArray(int pass)> valueFrame;
    // The button pressed in a pass, and the start of the frame of its own
    // request (empty: the button sends the typed value itself).
    std::function<QAbstractButton*(int pass)> button;
    QByteArray buttonFrame;
    // After the frames: the controller holds the typed value of the pass (may be empty).
    std::function<bool(int pass)> held;
};

// The frames the controller has received so far, and a wait until the link
// is ready for the next gesture (nothing waiting, polling under way).
struct SweepLink {
    std::function<QList<QByteArray>()> frames;
    std::function<bool()> idle;
    int waitMs = 60000;
};

// Types text into a box as a user does, the entry left open.
inline void typeIntoBox(MyText* box, const QString& text)
{
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

// Opens the editor of a grid cell and types text into it; the editor stays open.
inline void typeIntoCell(SpreadWidget* grid, int col, int row, const QString& text)
{
    QTableView* v = grid->dataView();
    const QModelIndex index = v->model()->index(row - 1, grid->viewColumn(col));
    v->setFocus();
    v->scrollTo(index);
    v->setCurrentIndex(index);
    v->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << grid->objectName().toStdString() << " " << col << "," << row;
    editor->selectAll();
    QTest::keyClicks(editor, text);
}

// The access key of a button ("설정[&S]": S); 0 when it has none.
inline int accessKey(const QAbstractButton* b)
{
    const QKeySequence k = QKeySequence::mnemonic(b->text());
    return k.isEmpty() ? 0 : k[0].key();
}

inline qsizetype frameAt(const QList<QByteArray>& frames, const QByteArray& start)
{
    for (qsizetype i = 0; i < frames.size(); ++i)
        if (frames[i].startsWith(start))
            return i;
    return -1;
}

// Each case: pass 0 presses the button with the mouse, pass 1 with Alt and
// its access key (when it has none, the pass is left out).
inline void sweepEntryThenButton(const std::vector<EntryButtonCase>& cases, const SweepLink& link)
{
    for (const EntryButtonCase& c : cases) {
        for (int pass = 0; pass < 2; ++pass) {
            QAbstractButton* button = c.button(pass);
            const int key = accessKey(button);
            if (pass == 1 && key == 0)
                continue;
            const std::string what = c.what + (pass == 0 ? ", mouse" : ", access key");
            ASSERT_TRUE(waitFor(link.idle, link.waitMs)) << what;
            const qsizetype from = link.frames().size();
            c.type(pass);
            if (pass == 0) {
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : button->window(), Qt::Key(key), Qt::AltModifier);
            }
            const QByteArray value = c.valueFrame(pass);
            auto sent = [&] {
                const QList<QByteArray> f = link.frames().mid(from);
                return frameAt(f, value) >= 0 && (c.buttonFrame.isEmpty() || frameAt(f, c.buttonFrame) >= 0);
            };
            EXPECT_TRUE(waitFor(sent, link.waitMs)) << what;
            const QList<QByteArray> f = link.frames().mid(from);
            if (!c.buttonFrame.isEmpty()) {
                EXPECT_LT(frameAt(f, value), frameAt(f, c.buttonFrame)) << what;
            }
            if (c.held) {
                EXPECT_TRUE(waitFor([&] { return c.held(pass); }, link.waitMs)) << what;
            }
        }
    }
}

} // namespace testsupport
