#pragma once

namespace platform::ui {

// Qt's own texts (standard buttons, file and print dialogs) in Chinese, or back in English.
// Without Qt's Chinese translations installed they stay English.
void UseQtChinese(bool chinese);

}  // namespace platform::ui
