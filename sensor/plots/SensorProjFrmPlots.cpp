// The plots' part of the project window, as far as the run handlers drive it.

#include "platform/ui/Ui.h"
#include "sensor/link/Measurement.h"
#include "sensor/model/CodeModule.h"
#include "sensor/plots/DispFunctionModule.h"
#include "sensor/windows/SensorProjFrm.h"

#include <QCoreApplication>
#include <QScrollBar>

void SensorProjFrm::exportCom_MouseClick() {
    // The measured-data file itself comes with the plots' export.
    platform::ui::FileDialogRequest request;
    request.title = QStringLiteral("Export measure datas");
    request.folder = QCoreApplication::applicationDirPath() + QStringLiteral("/Temp");
    request.filter = QStringLiteral("CSV file(.CSV) (*.CSV);;Text file(.txt)(T) (*.txt)");
    platform::ui::ui().saveFileName(request);
}

void SensorProjFrm::HScroll1_Change() {
    const int slot = Slot();
    const int first = HScroll1->value() * TimeBarStep(g_MeasView[slot].Count);
    for (WaveView* view : {&g_MeasView[slot], &g_ValueView[slot]}) {
        view->FirstVisible = first;
        view->LastVisible = first + view->PointsPerScreen - 1;
        view->ViewStart = view->FirstVisible * view->Period;
        view->ViewEnd = view->LastVisible * view->Period;
    }
    DrawWaveMeas(slot);
    DrawWaveValue(slot);
}
