/*
 * Checks a chosen save path before writing: a path that timed saving is appending to is refused
 * with a warning, and an existing file is written over only if the user agrees.
 */
#include "logger/recording/SaveChecks.h"

#include "logger/core/DataDefine.h"
#include "platform/files/AppendingFile.h"
#include "platform/ui/Ui.h"

#include <QFileInfo>

// True means refused: the warning has already been shown, so the caller only has to stop.
bool RefuseTimedSaveFile(const QString& path) {
    if (!platform::files::IsAppendTarget(path)) return false;
    platform::ui::MsgBox(LanguageText(QStringLiteral("定时保存正在写入该文件，请另选一个文件！"),
                                      QStringLiteral("Timed saving is writing this file, please "
                                                     "choose another one!")),
                         platform::ui::Buttons::OK, platform::ui::Icon::Exclamation, Warnning());
    return true;
}

// No question when no file exists; otherwise the second button (No) is the default, so only an
// explicit Yes allows the write.
bool MayWriteOver(const QString& path) {
    if (!QFileInfo::exists(path)) return true;
    return platform::ui::MsgBox(LanguageText(QStringLiteral("是否覆盖已存在的文件？"),
                                             QStringLiteral("Write over the existed file? ")),
                                platform::ui::Buttons::YesNo, platform::ui::Icon::Information,
                                Warnning(),
                                platform::ui::DefaultButton::Second) == platform::ui::Answer::Yes;
}
