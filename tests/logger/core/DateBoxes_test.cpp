// A date box as a layout sizes it holds every date of its range, whatever the day and month.

#include "logger/core/DateBoxes.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Every date of the year fits the box at the width a layout gives it.
void ExpectEveryMonthFits(QDateEdit& box) {
    box.resize(std::max(box.sizeHint().width(), box.minimumWidth()), box.sizeHint().height());
    box.show();
    const QLineEdit* field = box.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    for (int month = 1; month <= 12; ++month) {
        box.setDate(QDate(2025, month, 28));
        // The field keeps two pixels each side of its text.
        EXPECT_GE(field->contentsRect().width() - 4,
                  field->fontMetrics().horizontalAdvance(box.text()))
            << box.text().toStdString();
    }
}

TEST(DateBoxes, ABoxAsALayoutSizesItHoldsTheWidestDate) {
    QDateEdit box;
    box.setDisplayFormat(QStringLiteral("d MMM yyyy"));
    box.setDateRange(QDate(1980, 1, 1), QDate(2045, 1, 1));
    box.setCalendarPopup(true);
    FitDateBox(box);
    ExpectEveryMonthFits(box);
}

TEST(DateBoxes, DatesFollowTheChosenLanguage) {
    QDateEdit box;
    box.setDateRange(QDate(1980, 1, 1), QDate(2045, 1, 1));
    box.setCalendarPopup(true);
    box.setDate(QDate(2026, 12, 15));
    ShowDatesInLanguage(box, true);
    // No month or day name of another language in Chinese.
    EXPECT_FALSE(box.text().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << box.text().toStdString();
    EXPECT_TRUE(box.text().contains(QStringLiteral("2026")) &&
                box.text().contains(QStringLiteral("12")) &&
                box.text().contains(QStringLiteral("15")))
        << box.text().toStdString();
    EXPECT_EQ(box.date(), QDate(2026, 12, 15));
    ExpectEveryMonthFits(box);

    ShowDatesInLanguage(box, false);
    box.setDate(QDate(2026, 12, 15));
    // No Chinese in English; the year in four figures whatever the region writes.
    EXPECT_FALSE(box.text().contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
        << box.text().toStdString();
    EXPECT_TRUE(box.text().contains(QStringLiteral("2026"))) << box.text().toStdString();
    EXPECT_EQ(box.date(), QDate(2026, 12, 15));
    ExpectEveryMonthFits(box);
}

}  // namespace
