#include "platform/meter/Link.h"
#include "platform/ui/Ui.h"
#include "sensor/link/MainFrm.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

// Main: one running Tallowprobe per user; a second start ends at once, without a window.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallowprobe"));

    const QString lockFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QLockFile instance(QDir(lockFolder).filePath(QStringLiteral("Tallowprobe.lock")));
    instance.setStaleLockTime(0);
    if (!instance.tryLock(0)) return 0;

    platform::ui::SetDefaultTitle(QStringLiteral("Tallowprobe"));
    std::string message;
    if (!platform::meter::InstallLinkFromEnvironment(message))
        platform::ui::MsgBox(QString::fromStdString(message), platform::ui::Buttons::OK,
                             platform::ui::Icon::Critical);

    MainFrm window;
    window.show();
    return QApplication::exec();
}
