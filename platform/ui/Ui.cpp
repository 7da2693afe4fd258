/*
 * Sends every box and dialog to the installed layer, or else to one Qt layer made on the first
 * call to ui(). It also keeps the title that untitled boxes get.
 */
#include "platform/ui/Ui.h"

#include "platform/ui/QtUi.h"

#include <QRegularExpression>

namespace platform::ui {

namespace {
Ui* current = nullptr;
QString& defaultTitle() {
    static QString title;
    return title;
}
}  // namespace

Ui& ui() {
    static QtUi qtUi;
    return current ? *current : qtUi;
}

void setUi(Ui* layer) {
    current = layer;
}

QString FilterEnding(const QString& filter, int chosen) {
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.[A-Za-z0-9]+)"));
    // Entry 0 or one past the end gives an empty text, so no ending. An entry such as "All (*)"
    // has no "*." and gives none either.
    const QRegularExpressionMatch match =
        pattern.match(filter.split(QStringLiteral(";;")).value(chosen - 1));
    return match.hasMatch() ? match.captured(1) : QString();
}

QString WithFilterEnding(const QString& name, const QString& filter, int chosen) {
    const qsizetype nameStart = name.lastIndexOf(QLatin1Char('/')) + 1;
    // Only the part after the last '/' is searched, so "/a.b/press1" still gets ".spj" for
    // "Project (*.spj)", while ".hidden" is kept as it is.
    if (name.isEmpty() || name.indexOf(QLatin1Char('.'), nameStart) >= 0) return name;
    return name + FilterEnding(filter, chosen);
}

void SetDefaultTitle(const QString& title) {
    defaultTitle() = title;
}
QString DefaultTitle() {
    return defaultTitle();
}

Answer CancellingAnswer(Buttons buttons) {
    switch (buttons) {
        case Buttons::OK:
            return Answer::OK;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::AbortRetryIgnore:
            return Answer::Abort;
        default:
            return Answer::Cancel;
    }
}

Answer MsgBox(const QString& text, Buttons buttons, Icon icon, const QString& title,
              DefaultButton focus) {
    return ui().messageBox(text, buttons, icon, title.isEmpty() ? DefaultTitle() : title, focus);
}

}  // namespace platform::ui
