#pragma once
// What the system editor tests share: a store and request slot to open an
// editor on, the entry of a box as a user makes it, and the request posted.

#include "LinkState.h"
#include "MyText.h"
#include "ParameterStore.h"
#include "SpreadWidget.h"
#include "SysEditorFrame.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

namespace syskit {

// A request 102 as the slot holds it.
struct Posted {
    int index = 0;
    int high = 0;
    int low = 0;
    bool operator==(const Posted& o) const { return index == o.index && high == o.high && low == o.low; }
};
inline std::ostream& operator<<(std::ostream& os, const Posted& p)
{
    return os << "(" << p.index << ", [" << p.high << ", " << p.low << "])";
}

class EditorTest : public ::testing::Test {
protected:
    LinkState link;
    ParameterStore store;
    QString folder = QStringLiteral(".");

    SysEditorContext context() { return SysEditorContext{link, store, folder}; }
    void setUP(const std::map<int, int>& values)
    {
        for (const auto& [n, v] : values)
            store.sprdUP.setText(1, n, QString::number(v));
    }
    QString up(int n) const { return store.sprdUP.text(1, n); }
    // A fresh store holding 12345 in the seeded parameters (words that no
    // entry of a test gives, so that each entry is a change) and the values,
    // and an editor opened on it.
    template <class Editor>
    std::unique_ptr<Editor> openOn(std::initializer_list<int> seeded, const std::map<int, int>& values, int dp = 2)
    {
        store.sprdUP.clear();
        for (int n : seeded)
            setUP({{n, 12345}});
        setUP(values);
        link.DecimalPlaces = dp;
        auto editor = std::make_unique<Editor>(context());
        open(*editor);
        return editor;
    }
    static void open(QWidget& editor)
    {
        editor.show();
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }
    // The refresh the engine fires after a read of the user parameters.
    static void refresh(SysEditorFrame& editor)
    {
        editor.tmrRefresh.start(0);
        QTest::qWait(5);
        QApplication::processEvents();
    }
    // Types text into a box the way a user does and ends the entry.
    static void enter(MyText* box, const QString& text)
    {
        type(box, text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    // An entry, the box's text after the check and the write it posts (the
    // request carries the word; the store keeps the controller's value).
    void expectEntry(MyText* box, const char* typed, const char* shown, const Posted& post)
    {
        const QString held = up(post.index);
        enter(box, QString::fromUtf8(typed));
        EXPECT_EQ(box->text(), QString::fromUtf8(shown)) << typed;
        EXPECT_EQ(posted(), post) << typed;
        EXPECT_EQ(up(post.index), held) << typed;
    }
    // Types without ending the entry.
    static void type(MyText* box, const QString& text)
    {
        box->setFocus();
        box->lineEdit()->selectAll();
        typeInto(box->lineEdit(), text);
    }
    // Qt Test types only ASCII keys; other text arrives as an input method would give it.
    static void typeInto(QLineEdit* edit, const QString& text)
    {
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }
    // The request posted since the slot was last cleared; index 0 when none.
    // It carries its word as the user's entry for the parameter's cell, which
    // the windows show over the controller's value while it waits.
    Posted posted()
    {
        Posted p;
        const LinkRequest r = link.lastWaiting();
        if (r.code == SysEditorFrame::RequestUserWrite) {
            p = {r.index, r.data[0], r.data[1]};
            const StoreCell* entry = r.entryFor(StoreGrid::UP, 1, r.index);
            EXPECT_TRUE(entry && entry->entry == QString::number(p.high * 256 + p.low)) << "request " << p;
        }
        link.clearWaiting();
        return p;
    }
    // Grid cells, as a user types into them and moves on.
    static void editCell(SpreadWidget* grid, int col, int row, const QString& text)
    {
        QTableView* view = grid->dataView();
        const QModelIndex index = view->model()->index(row - 1, col);
        view->setFocus();
        view->setCurrentIndex(index);
        view->edit(index);
        QPointer<QLineEdit> editor = view->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor) << "no cell editor opened at " << col << "," << row;
        editor->selectAll();
        typeInto(editor, text);
        QTest::keyClick(editor, Qt::Key_Return); // committed through the event loop
        // The delegate commits, then closes the editor and deletes it later:
        // once it is gone the grid holds the text.
        for (int i = 0; i < 1000 && editor; ++i)
            QTest::qWait(5);
        ASSERT_FALSE(editor) << "the cell editor at " << col << "," << row << " was not closed";
    }
    // A cell entry, the cell's text after the check, and the write posted
    // when the cell is then left for (leaveCol, row); the store keeps the
    // controller's value.
    void expectCellEntry(SpreadWidget* grid, int col, int row, const char* typed, const char* shown,
                         const Posted& post, int leaveCol)
    {
        const QString held = up(post.index);
        editCell(grid, col, row, QString::fromUtf8(typed));
        EXPECT_EQ(grid->spread().text(col, row), QString::fromUtf8(shown)) << typed;
        goToCell(grid, leaveCol, row);
        EXPECT_EQ(posted(), post) << typed;
        EXPECT_EQ(up(post.index), held) << typed;
    }
    static void goToCell(SpreadWidget* grid, int col, int row)
    {
        QTableView* view = grid->dataView();
        view->setCurrentIndex(view->model()->index(row - 1, col));
    }
    static void clickCell(SpreadWidget* grid, int col, int row)
    {
        QTableView* view = grid->dataView();
        const QRect r = view->visualRect(view->model()->index(row - 1, col));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace syskit
