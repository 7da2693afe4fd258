#include "platform/meter/Link.h"
#include "platform/ui/Ui.h"
#include "sensor/app/MainFrm.h"
#include "sensor/link/RunningInstance.h"

#include <QApplication>
#include <QStandardPaths>

// Main: one running Tallowprobe per user; a second start brings its window forward and ends,
// without a window of its own.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallowprobe"));

    RunningInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                             QStringLiteral("Tallowprobe"));
    if (!instance.Claim()) return 0;

    platform::ui::SetDefaultTitle(QStringLiteral("Tallowprobe"));
    std::string message;
    if (!platform::meter::InstallLinkFromEnvironment(message))
        platform::ui::MsgBox(QString::fromStdString(message), platform::ui::Buttons::OK,
                             platform::ui::Icon::Critical);

    MainFrm window;
    QObject::connect(&instance, &RunningInstance::secondStart, &window,
                     [&window] { BringToFront(window); });
    window.show();
    return QApplication::exec();
}
