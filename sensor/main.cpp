#include "platform/files/FileOutput.h"
#include "platform/meter/Link.h"
#include "platform/ui/KeepOnScreen.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/Ui.h"
#include "sensor/app/MainFrm.h"
#include "sensor/link/CommunicateFunBox.h"
#include "sensor/link/RunningInstance.h"
#include "sensor/model/CodeModule.h"

#include <QApplication>
#include <QStandardPaths>

// Main: one running Tallowprobe per user; a second start brings its window forward and ends,
// without a window of its own.
int main(int argc, char** argv) {
    platform::files::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallowprobe"));
    platform::ui::SetDefaultTitle(QStringLiteral("Tallowprobe"));
    // What the start check has to say comes before any window, in the user's language.
    g_CurrentLang = StoredLanguage();
    platform::ui::UseQtChinese(g_CurrentLang == 0);

    RunningInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                             QStringLiteral("Tallowprobe"));
    if (!StartHere(instance)) return 0;

    std::string message;
    if (!platform::meter::InstallLinkFromEnvironment(message))
        platform::ui::MsgBox(QString::fromStdString(message), platform::ui::Buttons::OK,
                             platform::ui::Icon::Critical);

    MainFrm window;
    QObject::connect(&instance, &RunningInstance::secondStart, &window,
                     [&window] { BringToFront(window); });
    window.show();
    // The frame guessed before the window was shown is corrected once the window manager has
    // added the real one.
    platform::ui::KeepOnScreen(window);
    return QApplication::exec();
}
