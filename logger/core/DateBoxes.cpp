/*
 * Widens date boxes to their widest date: FitDateBox measures dates in the box's own font, locale
 * and format, and ShowDatesInLanguage sets the language's locale and a four-figure-year format
 * before calling it, so the width follows them.
 */
#include "logger/core/DateBoxes.h"

#include "platform/ui/QtTranslations.h"

#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLocale>

#include <algorithm>

void FitDateBox(QDateTimeEdit& box) {
    const QFontMetrics metrics(box.font());
    const QString format = box.displayFormat();
    const auto width = [&](const QDateTime& when) {
        return metrics.horizontalAdvance(box.locale().toString(when, format));
    };
    // The box's own measure, of its range's ends, and what it adds for its frame and buttons.
    const int measured = std::max(width(box.minimumDateTime()), width(box.maximumDateTime()));
    // What the size hint adds beyond the text of the range's ends is taken as the frame and
    // buttons.
    const int frame = box.sizeHint().width() - measured;
    int widest = measured;
    for (int month = 1; month <= 12; ++month)
        widest = std::max(widest, width(QDateTime(QDate(2088, month, 28), QTime(23, 58, 58))));
    box.setMinimumWidth(widest + frame);
}

void ShowDatesInLanguage(QDateTimeEdit& box, bool chinese) {
    const QLocale locale = platform::ui::LanguageLocale(chinese);
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-figure year becomes four, such as "d/M/yy" to "d/M/yyyy".
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    box.setLocale(locale);
    box.setDisplayFormat(format);
    FitDateBox(box);
}
