/*
 * Switches Qt's own texts and the default locale between Chinese and English. UseQtChinese records
 * the choice in a file-level flag that QtChineseInUse reports, sets the default locale from
 * LanguageLocale, and installs or removes one translator that is loaded on the first Chinese
 * request and then kept.
 */
#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace platform::ui {

namespace {
bool chineseInUse = false;
}  // namespace

QLocale LanguageLocale(bool chinese) {
    if (chinese) return QLocale(QLocale::Chinese, QLocale::China);
    const QLocale desktop = QLocale::system();
    // A Chinese desktop that asks for English gets United States dates, not Chinese ones.
    return desktop.language() == QLocale::Chinese ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                  : desktop;
}

void UseQtChinese(bool chinese) {
    chineseInUse = chinese;
    QLocale::setDefault(LanguageLocale(chinese));
    static std::unique_ptr<QTranslator> translator;
    if (!chinese) {
        if (translator) QCoreApplication::removeTranslator(translator.get());
        return;
    }
    if (!translator) {
        translator = std::make_unique<QTranslator>();
        if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            // A failed load drops the translator, so the next Chinese request tries again; the
            // flag and the locale are already Chinese.
            translator.reset();
            return;
        }
    }
    // Installed once: a second install would stack a copy in front of the first.
    QCoreApplication::removeTranslator(translator.get());
    QCoreApplication::installTranslator(translator.get());
}

bool QtChineseInUse() {
    return chineseInUse;
}

}  // namespace platform::ui
