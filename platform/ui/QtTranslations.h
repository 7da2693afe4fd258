#pragma once

#include <QLocale>

namespace platform::ui {

// Qt's own texts (standard buttons, file and print dialogs) in Chinese, or back in English.
// Without Qt's Chinese translations installed they stay English. The default locale follows,
// so that dates Qt writes speak the same language (see LanguageLocale).
void UseQtChinese(bool chinese);
// Whether the last call chose Chinese: what the buttons Qt has no text of its own for follow.
bool QtChineseInUse();

// The locale whose dates go with a language: China's for Chinese; for English the desktop's
// region, unless that is a Chinese one, then the United States'.
QLocale LanguageLocale(bool chinese);

}  // namespace platform::ui
