// Qt's own texts and the dates Qt writes follow the program's language.

#include "platform/ui/QtTranslations.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Any ASCII Latin letter; in a Chinese date it would mean a month or day name left in another
// language.
const QRegularExpression kLatinLetter(QStringLiteral("[A-Za-z]"));
// The CJK Unified Ideographs block, U+4E00 to U+9FFF, which holds the characters a Chinese date
// uses.
const QRegularExpression kChineseCharacter(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));

TEST(QtTranslations, DatesFollowTheLanguage) {
    const QDate day(2026, 12, 15);
    // The switch must also change the default QLocale, because the unnamed QLocale() calls below
    // read that.
    platform::ui::UseQtChinese(true);
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    // No month name of another language in Chinese, short or long.
    EXPECT_FALSE(QLocale().toString(day, QLocale::ShortFormat).contains(kLatinLetter));
    EXPECT_FALSE(QLocale().toString(day, QLocale::LongFormat).contains(kLatinLetter));

    platform::ui::UseQtChinese(false);
    EXPECT_NE(QLocale().language(), QLocale::Chinese);
    EXPECT_FALSE(QLocale().toString(day, QLocale::LongFormat).contains(kChineseCharacter));
}

TEST(QtTranslations, EnglishKeepsTheDesktopsRegionUnlessItIsChinese) {
    const QLocale desktop = QLocale::system();
    const QLocale english = platform::ui::LanguageLocale(false);
    // Only a Chinese desktop is replaced by an English locale; any other desktop locale is kept
    // whole, region included.
    if (desktop.language() == QLocale::Chinese)
        EXPECT_EQ(english.language(), QLocale::English);
    else
        EXPECT_EQ(english, desktop);
    // Chinese always gives mainland China's locale, whatever the desktop uses.
    EXPECT_EQ(platform::ui::LanguageLocale(true), QLocale(QLocale::Chinese, QLocale::China));
}

}  // namespace
