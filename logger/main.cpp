#include "logger/app/MainModule.h"
#include "logger/app/frmMain.h"
#include "logger/ui/RegeditModuleSettings.h"
#include "platform/files/FileOutput.h"
#include "platform/meter/Link.h"
#include "platform/ui/Ui.h"

#include <QApplication>

#include <cstdio>
#include <string>

// Main: the meters come from QT7700_LINK; the lock carrying the application title is held until
// shut-down, and the main window's load does the rest.
int main(int argc, char** argv) {
    platform::files::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(AppTitle));
    platform::ui::SetDefaultTitle(QString::fromLatin1(AppTitle));

    std::string message;
    if (!platform::meter::InstallLinkFromEnvironment(message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 2;
    }

    CreateAppMutex();
    frmMain window;
    window.MDIForm_Load();
    return QApplication::exec();
}
