// A date box as a layout sizes it holds every date of its range, whatever the day and month.

#include "logger/core/DateBoxes.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>

#include <algorithm>

namespace {

TEST(DateBoxes, ABoxAsALayoutSizesItHoldsTheWidestDate) {
    QDateEdit box;
    box.setDisplayFormat(QStringLiteral("d MMM yyyy"));
    box.setDateRange(QDate(1980, 1, 1), QDate(2045, 1, 1));
    box.setCalendarPopup(true);
    FitDateBox(box);
    // The width a layout gives it.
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

}  // namespace
