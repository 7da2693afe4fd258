#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/core/MainModule.h"
#include "logger/core/frmMain.h"
#include "logger/views/BrowserFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/meter/Link.h"
#include "platform/ui/Ui.h"

#include <QApplication>

#include <cstdio>
#include <string>

namespace {

void AddTask(std::int16_t kind, std::int16_t channel, std::int16_t function, std::int16_t range,
             std::int16_t samples) {
    const std::int16_t row = TaskCount[kind]++;
    TaskRecord& task = Tasks[kind][row];
    task = {FlagTrue, row, channel, function, range, 0, kind, {}, StateWaiting};
    task.Params.SampleCount = samples;
    task.Params.SampleInterval = 1;
    task.Params.LastInterval = 1;
    ++TotalTaskCount;
}

// Until the project wizard and the task editor are built, the simulated meter can be given a scan
// project (TARNWICK_PROJECT=scan) with one task of each kind: two Auto tasks that loop until Stop,
// a Manual task for the Single button, an External-trigger task, and a Timer task due 20 s after
// start-up.
void OpenSimulatorScanProject() {
    ProjectType = ProjectModeScan;
    InitProjectWindows();
    ScanRunConfig.AutoEndMode = ScanEndByButton;
    ScanRunConfig.TableLoopInterval = 2;
    AddTask(KindAuto, 1, FuncDCV, 0, 5);
    AddTask(KindAuto, 2, Func2WR, 3, 5);
    AddTask(KindManual, 3, FuncACV, 0, 3);
    AddTask(KindExt, 4, FuncDCI, 0, 2);
    AddTask(KindTimer, 5, FuncCAP, 0, 3);
    Tasks[KindTimer][0].Params.StartTime = PresentSeconds() + 20;
    MainWindow->textFrm()->RefreshTextListView();
    MainWindow->browserFrm()->tsktreeview_gene();
    MainWindow->ShowChild(MainWindow->textFrm(), true);
}

}  // namespace

// Main: the meters come from QT7700_LINK; the lock carrying the application title is held until
// shut-down, and the main window's load does the rest.
int main(int argc, char** argv) {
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
    if (qEnvironmentVariable("QT7700_LINK").startsWith(QLatin1String("sim")) &&
        qEnvironmentVariable("TARNWICK_PROJECT") == QLatin1String("scan"))
        OpenSimulatorScanProject();
    return QApplication::exec();
}
