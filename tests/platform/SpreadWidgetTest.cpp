#include "SpreadWidget.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class SpreadWidgetTest : public ::testing::Test {
protected:
    Spread grid{3, 4};
    std::unique_ptr<SpreadWidget> widget;

    void SetUp() override
    {
        widget = std::make_unique<SpreadWidget>(&grid);
        widget->resize(500, 300);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }

    // Model index of grid cell (col, row), row from 1.
    QModelIndex cell(int col, int row) const { return widget->dataView()->model()->index(row - 1, col); }

    void click(int col, int row)
    {
        QTableView* view = widget->dataView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell(col, row)).center());
    }
};

TEST_F(SpreadWidgetTest, ShowsTextsColoursAndNotesOfTheGrid)
{
    grid.setText(2, 3, "가나다");
    grid.setBackColor(2, 3, QColor(255, 0, 0));
    grid.setNote(1, 2, "메모");
    widget->setAlternatingRowColors(true);

    QAbstractItemModel* model = widget->dataView()->model();
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(cell(2, 3).data().toString(), "가나다");
    EXPECT_EQ(cell(2, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(cell(1, 2).data(Qt::ToolTipRole).toString(), "메모");
    EXPECT_EQ(cell(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 255, 192));
    EXPECT_EQ(cell(1, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(cell(3, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 255, 192));

    // Later changes of the grid reach the view, size changes included.
    grid.setText(3, 4, "new");
    EXPECT_EQ(cell(3, 4).data().toString(), "new");
    grid.insertRows(1, 2);
    EXPECT_EQ(model->rowCount(), 6);
    EXPECT_EQ(cell(2, 5).data().toString(), "가나다");
}

TEST_F(SpreadWidgetTest, TextContrastsWithTheBackColour)
{
    struct Case {
        QColor back;
        QColor text;
    };
    for (const Case& c : {Case{QColor(0, 0, 0), Qt::white}, Case{QColor(0, 0, 192), Qt::white},
                          Case{QColor(0, 255, 0), Qt::black}, Case{QColor(255, 255, 255), Qt::black}}) {
        grid.setBackColor(2, 1, c.back);
        EXPECT_EQ(cell(2, 1).data(Qt::ForegroundRole).value<QColor>(), c.text) << c.back.name().toStdString();
    }
}

TEST_F(SpreadWidgetTest, CaptionIsTheAccessibleName)
{
    widget->setCaption("편집 기기번호 목록");
    EXPECT_EQ(widget->dataView()->accessibleName(), "편집 기기번호 목록");
}

TEST_F(SpreadWidgetTest, HeaderRowsWithMergedCellsAndHiddenColumns)
{
    widget->setHeaderRowCount(2);
    widget->setHeaderText(0, 1, "온도");
    widget->setHeaderSpan(0, 1, 1, 2);
    widget->setHeaderText(1, 1, "SV");
    widget->setHeaderText(1, 2, "PV");
    EXPECT_EQ(grid.text(2, 0), "PV"); // the last header row is the grid's row 0
    QTableView* header = widget->headerView();
    EXPECT_EQ(header->model()->index(0, 1).data().toString(), "온도");
    EXPECT_EQ(header->model()->index(1, 2).data().toString(), "PV");
    EXPECT_EQ(header->columnSpan(0, 1), 2);

    widget->setColumnHidden(3, true);
    widget->setColumnWidth(1, 77);
    grid.insertCols(1); // a change of the whole grid keeps the layout
    EXPECT_TRUE(widget->dataView()->isColumnHidden(3));
    EXPECT_TRUE(header->isColumnHidden(3));
    EXPECT_EQ(widget->columnWidth(1), 77);
    EXPECT_EQ(header->columnSpan(0, 1), 2);
}

// A caption too wide for its column goes onto two lines, each of which fits,
// and the header row under it grows to show both.
TEST_F(SpreadWidgetTest, NarrowHeaderCaptionsWrapOntoTwoLines)
{
    widget->setHeaderRowCount(2);
    widget->setHeaderText(0, 1, "패턴번호");
    widget->setHeaderSpan(0, 1, 2, 1);
    widget->setHeaderText(1, 2, "  온도  S.SV");
    widget->setHeaderText(1, 3, "분");
    QTableView* header = widget->headerView();
    const QFontMetrics fm = header->fontMetrics();
    const int oneLine = header->rowHeight(1);
    const int margin = SpreadWidget::textMargin(header);
    widget->setColumnWidth(1, fm.horizontalAdvance("패턴번호") * 3 / 5 + margin);
    widget->setColumnWidth(2, fm.horizontalAdvance("온도  S.SV") * 3 / 5 + margin);

    struct Case {
        int col;
        QString first, second;
    };
    for (const Case& c : {Case{1, "패턴", "번호"}, Case{2, "온도", "S.SV"}}) {
        const int row = c.col == 1 ? 0 : 1;
        const QString shown = SpreadWidget::wrapHeaderText(header->model()->index(row, c.col).data().toString(), fm,
                                                           widget->columnWidth(c.col) - margin);
        EXPECT_EQ(shown, c.first + "\n" + c.second);
        EXPECT_LE(fm.horizontalAdvance(c.first), widget->columnWidth(c.col) - margin);
        EXPECT_LE(fm.horizontalAdvance(c.second), widget->columnWidth(c.col) - margin);
    }
    EXPECT_GE(header->rowHeight(1), 2 * fm.lineSpacing());
    EXPECT_GT(header->rowHeight(1), oneLine);
    EXPECT_EQ(SpreadWidget::wrapHeaderText("분", fm, 100), "분");
    // Wide enough again: one line, and the row back to its height.
    widget->setColumnWidth(2, 200);
    widget->setColumnWidth(1, 200);
    EXPECT_EQ(header->rowHeight(1), oneLine);
}

TEST_F(SpreadWidgetTest, ClicksGiveColumnAndRowFromOne)
{
    grid.setColumnKind(3, Spread::CellKind::Button);
    grid.setBackColor(3, 2, QColor(0, 255, 0));
    QSignalSpy clicked(widget.get(), &SpreadWidget::cellClicked);
    QSignalSpy buttons(widget.get(), &SpreadWidget::buttonClicked);
    QSignalSpy left(widget.get(), &SpreadWidget::leaveCell);

    click(2, 4);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0), (QList<QVariant>{2, 4}));
    EXPECT_EQ(buttons.count(), 0);

    click(3, 2);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1), (QList<QVariant>{3, 2}));
    ASSERT_EQ(buttons.count(), 1);
    EXPECT_EQ(buttons.at(0), (QList<QVariant>{3, 2}));
    // The view made its first cell current when it took the focus.
    ASSERT_EQ(left.count(), 2);
    EXPECT_EQ(left.at(0), (QList<QVariant>{0, 1, 2, 4}));
    EXPECT_EQ(left.at(1), (QList<QVariant>{2, 4, 3, 2}));

    // The button cell is drawn in its colour.
    const QImage image = widget->dataView()->viewport()->grab().toImage();
    const QRect rect = widget->dataView()->visualRect(cell(3, 2));
    int green = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x * image.width() / widget->dataView()->viewport()->width(),
                                              y * image.height() / widget->dataView()->viewport()->height());
            green += c.green() > 180 && c.red() < 120 && c.blue() < 120;
        }
    EXPECT_GT(green, rect.width() * rect.height() / 3);

    widget->setEnabled(false);
    click(1, 1);
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(SpreadWidgetTest, UserEditOfAnEditableColumnChangesTheGridAndTellsIt)
{
    widget->setColumnEditable(2, true);
    QSignalSpy changed(widget.get(), &SpreadWidget::textChanged);
    QTableView* view = widget->dataView();

    // Type into the cell's editor and commit with Enter, as a user does.
    view->setCurrentIndex(cell(2, 3));
    view->edit(cell(2, 3));
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "25");
    QTest::keyClick(editor, Qt::Key_Return); // committed through the event loop
    EXPECT_TRUE(testsupport::waitFor([&] { return changed.count() > 0; }, 5000));
    EXPECT_EQ(grid.text(2, 3), "25");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0), (QList<QVariant>{2, 3}));

    // A column that is not editable opens no editor.
    EXPECT_FALSE(cell(1, 3).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(widget->dataView()->model()->setData(cell(1, 3), "9"));
    EXPECT_EQ(grid.text(1, 3), "");
    EXPECT_EQ(changed.count(), 1);
    // Changes made by the program are no user edits.
    grid.setText(2, 1, "x");
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SpreadWidgetTest, RowHeaderColumnsLeftOfColumnZeroWithMergedCells)
{
    widget->setRowHeaderColumnCount(2);
    widget->setColumnWidth(-1, 90);
    widget->setHeaderText(0, -1, "구분");
    widget->setHeaderText(0, 0, "항목");
    widget->setRowHeaderText(-1, 1, "묶음");
    widget->setCellSpan(-1, 1, 3, 1);
    widget->setRowHeaderText(0, 2, "둘째");
    widget->setCellSpan(2, 4, 1, 2);
    QTableView* view = widget->dataView();

    // Data cells keep their view columns; column -1 is drawn leftmost.
    EXPECT_EQ(grid.text(0, 2), "둘째");
    EXPECT_EQ(widget->rowHeaderText(-1, 1), "묶음");
    EXPECT_EQ(cell(2, 3), view->model()->index(2, 2));
    const QModelIndex lead = view->model()->index(0, widget->viewColumn(-1));
    EXPECT_EQ(lead.data().toString(), "묶음");
    EXPECT_FALSE(lead.flags() & Qt::ItemIsEditable);
    EXPECT_LT(view->visualRect(lead).left(), view->visualRect(cell(0, 1)).left());
    EXPECT_EQ(widget->columnWidth(-1), 90);
    EXPECT_EQ(view->rowSpan(0, widget->viewColumn(-1)), 3);
    EXPECT_EQ(view->columnSpan(3, 2), 2);
    QTableView* header = widget->headerView();
    EXPECT_EQ(header->model()->index(0, widget->viewColumn(-1)).data().toString(), "구분");
    EXPECT_EQ(grid.text(0, 0), "항목");

    // Clicks and moves name the grid's columns, the extra one as -1; a
    // merged cell is named by its first cell.
    QSignalSpy clicked(widget.get(), &SpreadWidget::cellClicked);
    QSignalSpy left(widget.get(), &SpreadWidget::leaveCell);
    click(1, 2);
    const QRect second = view->visualRect(view->model()->index(1, widget->viewColumn(-1)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0), (QList<QVariant>{1, 2}));
    EXPECT_EQ(clicked.at(1), (QList<QVariant>{-1, 1}));
    ASSERT_GE(left.count(), 1);
    EXPECT_EQ(left.last(), (QList<QVariant>{1, 2, -1, 1}));

    // A change of the whole grid keeps the columns, texts and merges.
    grid.insertRows(5);
    EXPECT_LT(view->visualRect(view->model()->index(0, widget->viewColumn(-1))).left(),
              view->visualRect(cell(0, 1)).left());
    EXPECT_EQ(view->rowSpan(0, widget->viewColumn(-1)), 3);
    EXPECT_EQ(widget->columnWidth(-1), 90);
}

// An open cell editor, or none.
QLineEdit* openEditor(SpreadWidget& w)
{
    for (QLineEdit* e : w.dataView()->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// A typed key on a cell that takes no entry does nothing: no search to
// another row (whose text starts with the key), no editor.
TEST_F(SpreadWidgetTest, KeysOnACellThatTakesNoEntryDoNothing)
{
    widget->setColumnEditable(2, true);
    widget->setCellLocked(2, 3, true);
    for (int r = 1; r <= 4; ++r) {
        grid.setText(1, r, QString::number(r) + "0");
        grid.setText(2, r, QString::number(r) + "1");
    }
    QSignalSpy changed(widget.get(), &SpreadWidget::textChanged);
    QTableView* view = widget->dataView();
    for (const QModelIndex& start : {cell(1, 1), cell(2, 3)}) {
        view->setFocus();
        view->setCurrentIndex(start);
        testsupport::typeKeys(view, "40");
        QTest::keyClick(view, Qt::Key_Tab);
        EXPECT_EQ(openEditor(*widget), nullptr);
        EXPECT_EQ(view->currentIndex().row(), start.row()) << start.column();
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(grid.text(2, 4), "41");
    EXPECT_EQ(grid.text(2, 3), "31");

    // A key on an editable cell opens the editor there, and only there.
    view->setCurrentIndex(cell(2, 2));
    QTest::keyClicks(view, "7");
    QLineEdit* editor = openEditor(*widget);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(view->visualRect(cell(2, 2)).center().y(), editor->geometry().center().y());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid.text(2, 2), "7");
    EXPECT_EQ(changed.count(), 1);
}

// Enter ends an entry in the grid and never reaches the dialog's default
// button: with an editor open it commits it, without one it moves down.
TEST(SpreadWidgetInDialog, EnterCommitsThenMovesAndPressesNoButton)
{
    Spread grid(2, 3);
    QDialog dialog;
    auto* ok = new QPushButton("확인", &dialog);
    ok->setDefault(true);
    auto* widget = new SpreadWidget(&grid, &dialog);
    widget->setColumnEditable(1, true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(widget);
    layout->addWidget(ok);
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTableView* view = widget->dataView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 1));
    QTest::keyClicks(view, "O");
    ASSERT_NE(openEditor(*widget), nullptr);
    QTest::keyClick(openEditor(*widget), Qt::Key_Return);
    EXPECT_EQ(grid.text(1, 1), "O");
    EXPECT_EQ(openEditor(*widget), nullptr);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->currentIndex(), view->model()->index(1, 1));
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(view, Qt::Key_Return); // at the last row: stays
    EXPECT_EQ(view->currentIndex(), view->model()->index(2, 1));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(dialog.isVisible());
}

// A redraw of the whole grid (clear and fill again) keeps the current cell
// and the editor the user is typing in; a new size still shows.
TEST_F(SpreadWidgetTest, RedrawOfTheWholeGridKeepsCurrentCellAndEditor)
{
    widget->setColumnEditable(2, true);
    QSignalSpy left(widget.get(), &SpreadWidget::leaveCell);
    QTableView* view = widget->dataView();
    view->setFocus();
    view->setCurrentIndex(cell(2, 3));
    testsupport::typeKeys(view, "33");
    QLineEdit* editor = openEditor(*widget);
    ASSERT_NE(editor, nullptr);
    left.clear();

    grid.clearRange(1, 1, 3, 4);
    grid.setText(2, 3, "5");
    grid.setText(1, 1, "new");
    EXPECT_EQ(view->currentIndex(), cell(2, 3));
    EXPECT_EQ(openEditor(*widget), editor);
    EXPECT_EQ(editor->text(), "33");
    EXPECT_EQ(cell(1, 1).data().toString(), "new");
    EXPECT_EQ(left.count(), 0);
    QTest::keyClicks(editor, "4");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid.text(2, 3), "334");

    // More rows: the current cell is still the same cell.
    grid.setMaxRows(6);
    EXPECT_EQ(view->model()->rowCount(), 6);
    EXPECT_EQ(view->currentIndex(), cell(2, 3));
}

// A cell editor's text set the way a screen reader or an input tool sets it
// (the accessibility interface) is the user's entry: a redraw of the cell
// leaves it, and Enter writes it.
TEST_F(SpreadWidgetTest, ATextSetThroughTheAccessibilityInterfaceIsAnEntry)
{
    widget->setColumnEditable(2, true);
    grid.setText(2, 3, "5");
    QTableView* view = widget->dataView();
    view->setFocus();
    view->setCurrentIndex(cell(2, 3));
    view->edit(cell(2, 3));
    QLineEdit* editor = openEditor(*widget);
    ASSERT_NE(editor, nullptr);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(editor);
    ASSERT_TRUE(iface && iface->editableTextInterface() && iface->textInterface());
    iface->editableTextInterface()->replaceText(0, iface->textInterface()->characterCount(), "77");
    grid.setText(2, 3, "6"); // the redraw
    EXPECT_EQ(editor->text(), "77");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid.text(2, 3), "77");
}

// Leaving the grid for another control tells the window, after an open
// editor committed; commitEdit commits one without a focus move.
TEST(SpreadWidgetFocus, LeavingTheGridAndCommittingAnOpenEditor)
{
    Spread grid(2, 3);
    QWidget window;
    auto* widget = new SpreadWidget(&grid, &window);
    auto* other = new QLineEdit(&window);
    widget->setColumnEditable(1, true);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(widget);
    layout->addWidget(other);
    QStringList events;
    QObject::connect(widget, &SpreadWidget::textChanged,
                     [&](int c, int r) { events << QStringLiteral("text %1,%2 %3").arg(c).arg(r).arg(grid.text(c, r)); });
    QObject::connect(widget, &SpreadWidget::leaveGrid,
                     [&](int c, int r) { events << QStringLiteral("leave %1,%2").arg(c).arg(r); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView* view = widget->dataView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(1, 1));
    testsupport::typeKeys(view, "12");
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(events, QStringList({"text 1,2 12", "leave 1,2"}));
    EXPECT_EQ(view->currentIndex(), view->model()->index(1, 1));

    events.clear();
    view->setFocus();
    QTest::keyClicks(view, "9");
    widget->commitEdit();
    EXPECT_EQ(events, QStringList({"text 1,2 9"}));
    EXPECT_EQ(openEditor(*widget), nullptr);
    widget->commitEdit(); // nothing open: nothing
    EXPECT_EQ(events.size(), 1);
}

TEST(SpreadWidgetLifetime, GridOutlivesItsWidget)
{
    Spread grid(2, 2);
    {
        SpreadWidget widget(&grid);
        grid.setText(1, 1, "a");
    }
    grid.setText(1, 1, "b"); // no call into the gone widget
    grid.resize(3, 3);
    EXPECT_EQ(grid.text(1, 1), "b");

    SpreadWidget own;
    own.spread().resize(2, 2);
    EXPECT_EQ(own.dataView()->model()->rowCount(), 2);
}

} // namespace

namespace {
// A grid with a number cell column (1, one decimal), a text column (2) and a
// box after it, in one window.
struct EntryWindow {
    Spread grid{2, 3};
    QWidget window;
    SpreadWidget* widget = new SpreadWidget(&grid, &window);
    QLineEdit* after = new QLineEdit(&window);
    QLineEdit* before = new QLineEdit(&window);
    QStringList changes;
    bool active = false;

    EntryWindow()
    {
        widget->setColumnEditable(1, true);
        widget->setColumnEditable(2, true);
        widget->setColumnDecimals(1, 1);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(widget);
        layout->addWidget(after);
        QWidget::setTabOrder(before, widget->dataView());
        QWidget::setTabOrder(widget->dataView(), after);
        QObject::connect(widget, &SpreadWidget::textChanged,
                         [this](int c, int r) { changes << QStringLiteral("%1,%2 %3").arg(c).arg(r).arg(grid.text(c, r)); });
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }
    QTableView* view() const { return widget->dataView(); }
    void goTo(int col, int row)
    {
        view()->setFocus(Qt::TabFocusReason);
        view()->setCurrentIndex(view()->model()->index(row - 1, col));
    }
};
} // namespace

// A number cell takes a number, rounded half to even to its decimals (one
// here); an entry that is not a number ("1e2", "1 2"), or an emptied one,
// changes nothing and the cell shows its text again.
TEST(SpreadWidgetEntries, NumberCellTakesOnlyANumber)
{
    struct Case {
        const char* keys; // typed on the cell, then Down; "\b" is Backspace
        const char* shown;
    };
    const Case cases[] = {
        {" ", "25.5"}, {"x", "25.5"}, {"\b", "25.5"}, {"-", "25.5"}, {".", "25.5"},
        {"1e2", "25.5"}, {"12.55", "12.6"}, {"2.25", "2.2"}, {"-3.5", "-3.5"}, {"7", "7"}, {"1 2", "25.5"},
    };
    for (const Case& c : cases) {
        EntryWindow w;
        ASSERT_TRUE(w.active);
    ASSERT_TRUE(w.active);
        w.grid.setText(1, 1, "25.5");
        w.goTo(1, 1);
        for (QChar k : QString::fromUtf8(c.keys)) {
            QWidget* target = openEditor(*w.widget) ? static_cast<QWidget*>(openEditor(*w.widget)) : w.view();
            if (k == u'\b')
                QTest::keyClick(target, Qt::Key_Backspace);
            else
                QTest::keyClicks(target, QString(k));
        }
        QWidget* target = openEditor(*w.widget) ? static_cast<QWidget*>(openEditor(*w.widget)) : w.view();
        QTest::keyClick(target, Qt::Key_Down);
        EXPECT_EQ(w.grid.text(1, 1), QString::fromUtf8(c.shown)) << c.keys;
        EXPECT_EQ(w.view()->model()->index(0, 1).data().toString(), QString::fromUtf8(c.shown)) << c.keys;
        EXPECT_EQ(w.changes.size(), QString::fromUtf8(c.shown) == "25.5" ? 0 : 1) << c.keys;
    }
}

// Text cells take any text but control characters; a spreadsheet block
// pasted into a number cell keeps its first cell, shown as written.
TEST(SpreadWidgetEntries, PastedTextsLoseControlCharactersAndABlockKeepsItsFirstCell)
{
    EntryWindow w;
    ASSERT_TRUE(w.active);
    QApplication::clipboard()->setText(QStringLiteral("AB\tCD\r\nEF"));
    w.goTo(2, 1);
    QTest::keyClick(w.view(), Qt::Key_F2);
    ASSERT_NE(openEditor(*w.widget), nullptr);
    QTest::keyClick(openEditor(*w.widget), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(openEditor(*w.widget), Qt::Key_Return);
    EXPECT_EQ(w.grid.text(2, 1), "ABCDEF");

    QApplication::clipboard()->setText(QStringLiteral("12.5\t13\r\n14\t15\r\n"));
    w.goTo(1, 2);
    QTest::keyClick(w.view(), Qt::Key_F2);
    QTest::keyClick(openEditor(*w.widget), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(openEditor(*w.widget), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(openEditor(*w.widget), Qt::Key_Return);
    EXPECT_EQ(w.grid.text(1, 2), "12.5");
    EXPECT_EQ(w.view()->model()->index(1, 1).data().toString(), "12.5");
}

// Tab and Shift+Tab leave the grid for the next and previous control, with
// or without an open editor (whose entry is committed); arrows stay inside.
TEST(SpreadWidgetEntries, TabLeavesTheGridArrowsMoveWithinIt)
{
    EntryWindow w;
    ASSERT_TRUE(w.active);
    w.goTo(1, 1);
    QTest::keyClick(w.view(), Qt::Key_Right);
    EXPECT_EQ(w.view()->currentIndex(), w.view()->model()->index(0, 2));
    QTest::keyClick(w.view(), Qt::Key_Tab);
    EXPECT_TRUE(w.after->hasFocus());

    w.goTo(1, 2);
    testsupport::typeKeys(w.view(), "42");
    ASSERT_NE(openEditor(*w.widget), nullptr);
    QTest::keyClick(openEditor(*w.widget), Qt::Key_Tab);
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_EQ(w.grid.text(1, 2), "42");

    w.goTo(1, 3);
    QTest::keyClicks(w.view(), "7");
    QTest::keyClick(openEditor(*w.widget), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(w.before->hasFocus());
    EXPECT_EQ(w.grid.text(1, 3), "7");
    EXPECT_EQ(w.view()->currentIndex(), w.view()->model()->index(2, 1));
}

// Rows added at the end (a redraw of a longer list) keep the open editor on
// its row with what the user typed; rows removed below it too.
TEST(SpreadWidgetEntries, RowsAddedOrRemovedAtTheEndKeepTheOpenEditor)
{
    EntryWindow w;
    ASSERT_TRUE(w.active);
    w.goTo(2, 2);
    testsupport::typeKeys(w.view(), "ab");
    QLineEdit* editor = openEditor(*w.widget);
    ASSERT_NE(editor, nullptr);
    w.grid.setMaxRows(6);
    w.grid.setText(1, 6, "6");
    EXPECT_EQ(openEditor(*w.widget), editor);
    w.grid.setMaxRows(3);
    EXPECT_EQ(openEditor(*w.widget), editor);
    EXPECT_EQ(w.view()->model()->rowCount(), 3);
    QTest::keyClicks(editor, "c");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(w.grid.text(2, 2), "abc");
    EXPECT_EQ(w.view()->currentIndex(), w.view()->model()->index(1, 2));
}
