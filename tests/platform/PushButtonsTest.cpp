#include "MyText.h"
#include "PushButtons.h"
#include "SpreadWidget.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// A dialog with a box, a grid, a list and a button 설정[&S], with the input
// rules set up; events record what the button saw.
struct RulesDialog {
    Spread grid{1, 2};
    QDialog dialog;
    MyText* box = new MyText(&dialog);
    SpreadWidget* widget = new SpreadWidget(&grid, &dialog);
    QComboBox* list = new QComboBox(&dialog);
    QComboBox* other = new QComboBox(&dialog);
    QPushButton* set = new QPushButton(QStringLiteral("설정[&S]"), &dialog);
    QStringList events;
    bool active = false;

    RulesDialog()
    {
        widget->setColumnEditable(1, true);
        list->addItems({"1200", "9600", "19200"});
        other->addItems({"a", "b"});
        auto* layout = new QVBoxLayout(&dialog);
        for (QWidget* w : std::initializer_list<QWidget*>{box, widget, list, other, set})
            layout->addWidget(w);
        PushButtons::noAutoDefault(&dialog);
        QObject::connect(box, &MyText::committed, [this](const QString& t) { events << "box " + t; });
        QObject::connect(set, &QPushButton::clicked,
                         [this] { events << QStringLiteral("set reads %1 %2").arg(box->text(), grid.text(1, 1)); });
        dialog.show();
        dialog.activateWindow();
        active = QTest::qWaitForWindowActive(&dialog);
    }
    void openCellEditor(const QString& keys)
    {
        QTableView* view = widget->dataView();
        view->setFocus(Qt::TabFocusReason);
        view->setCurrentIndex(view->model()->index(0, 1));
        testsupport::typeKeys(view, keys);
    }
};

// A button pressed by its access key commits the box entry and the open
// cell editor first, so that it reads what the user typed.
TEST(InputRules, AccessKeyCommitsTheOpenEntriesBeforeTheButtonReadsThem)
{
    RulesDialog d;
    ASSERT_TRUE(d.active);
    d.box->setFocus();
    QTest::keyClicks(d.box->lineEdit(), "66");
    QTest::keyClick(&d.dialog, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(d.events, QStringList({"box 66", "set reads 66 "}));

    d.events.clear();
    d.openCellEditor("08:30");
    QTest::keyClick(&d.dialog, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(d.events, QStringList({"set reads 66 08:30"}));
}

// Closing by the window's close event commits a pending entry; Escape
// drops it.
TEST(InputRules, ClosingCommitsPendingEntriesEscapeDropsThem)
{
    {
        RulesDialog d;
        ASSERT_TRUE(d.active);
    ASSERT_TRUE(d.active);
        d.box->setFocus();
        QTest::keyClicks(d.box->lineEdit(), "4321");
        d.openCellEditor("7");
        d.box->setFocus(); // the grid's entry is committed by the move
        QTest::keyClicks(d.box->lineEdit(), "5");
        d.dialog.close();
        EXPECT_EQ(d.events, QStringList({"box 4321", "box 43215"}));
        EXPECT_EQ(d.grid.text(1, 1), "7");
    }
    {
        RulesDialog d;
        ASSERT_TRUE(d.active);
    ASSERT_TRUE(d.active);
        d.box->setFocus();
        QTest::keyClicks(d.box->lineEdit(), "12");
        QTest::keyClick(d.box->lineEdit(), Qt::Key_Escape);
        EXPECT_FALSE(d.dialog.isVisible());
        EXPECT_TRUE(d.events.isEmpty());
    }
}

// The wheel over a list without the focus leaves it as it is, and so does
// the wheel over a list that holds the focus a window gives when it opens or
// that code gives; with the focus the user gave it by a click or Tab it
// changes it, also once the window is active again.
TEST(InputRules, WheelChangesOnlyTheListTheUserFocused)
{
    RulesDialog d;
    ASSERT_TRUE(d.active);
    d.box->setFocus();
    const auto wheel = [](QComboBox* list) {
        const QPointF at(list->width() / 2.0, list->height() / 2.0);
        QWheelEvent event(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &event);
    };
    wheel(d.list);
    EXPECT_EQ(d.list->currentIndex(), 0);
    for (Qt::FocusReason notByUser : {Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
        d.list->setFocus(notByUser);
        ASSERT_TRUE(d.list->hasFocus());
        wheel(d.list);
        EXPECT_EQ(d.list->currentIndex(), 0) << notByUser;
    }
    d.box->setFocus();
    d.list->setFocus(Qt::TabFocusReason);
    wheel(d.list);
    EXPECT_EQ(d.list->currentIndex(), 1);
    wheel(d.other);
    EXPECT_EQ(d.other->currentIndex(), 0);
    d.box->setFocus();
    QTest::mouseClick(d.list, Qt::LeftButton); // opens its popup
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    ASSERT_TRUE(d.list->hasFocus());
    wheel(d.list);
    EXPECT_EQ(d.list->currentIndex(), 2);
}

} // namespace
