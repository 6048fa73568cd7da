/*
 * Checks that once QtKorean::install succeeds on the application, a standard button box shows
 * Korean captions: Yes and No with their bracketed access keys, and Ok and Cancel compared with
 * the '&' removed.
 */
#include "QtKorean.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(QtKoreanTest, MessageBoxButtonsReadKorean)
{
    ASSERT_TRUE(QtKorean::install(*qApp));
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Qt's translation adds the access key in brackets: "예(&Y)".
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), "예(&Y)");
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), "아니요(&N)");
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text().remove('&'), "확인");
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "취소");
}
