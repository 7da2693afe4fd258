/*
 * Shows a summary of one project's sensor definition and sends it to the meter over USB. Form_Load
 * fills the labels and builds the global download source and standard sensor block. ComSend_Click
 * reads those globals, so Form_Load must run before Send. Send turns them into a list of control
 * requests, sends each in order, and stops at the first request whose VISA status is negative.
 */
#include "sensor/windows/SendProjFrm.h"

#include "platform/ui/Ui.h"
#include "platform/visa/visa.h"
#include "sensor/link/SensorDownload.h"
#include "sensor/link/SystemStatus.h"
#include "sensor/model/CodeModule.h"
#include "sensor/windows/LoadLanguageCode.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

// This is passed as the request-type argument of every control transfer below.
constexpr ViInt16 kVendorOut = 0x40;

}  // namespace

SendProjFrm::SendProjFrm(int slot, QWidget* parent)
    : QDialog(parent),
      InforFrame(new QGroupBox(this)),
      LabNameTitle(new QLabel(InforFrame)),
      LabTypeTitle(new QLabel(InforFrame)),
      LabUnitTitle(new QLabel(InforFrame)),
      LabLenTitle(new QLabel(InforFrame)),
      LabName(new QLabel(InforFrame)),
      LabType(new QLabel(InforFrame)),
      LabUnit(new QLabel(InforFrame)),
      LabLength(new QLabel(InforFrame)),
      ComSend(new QPushButton(this)),
      ComCancel(new QPushButton(this)),
      slot_(slot) {
    NameControls({{InforFrame, "InforFrame"},
                  {LabNameTitle, "LabNameTitle"},
                  {LabTypeTitle, "LabTypeTitle"},
                  {LabUnitTitle, "LabUnitTitle"},
                  {LabLenTitle, "LabLenTitle"},
                  {ComSend, "ComSend"},
                  {ComCancel, "ComCancel"}});
    auto* grid = new QGridLayout(InforFrame);
    QLabel* const rows[][2] = {{LabNameTitle, LabName},
                               {LabTypeTitle, LabType},
                               {LabUnitTitle, LabUnit},
                               {LabLenTitle, LabLength}};
    // Each of the four rows has its title in column 0 and its value in column 1.
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(rows[r][0], r, 0);
        grid->addWidget(rows[r][1], r, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ComSend);
    buttons->addWidget(ComCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InforFrame);
    layout->addLayout(buttons);
    ComSend->setDefault(true);
    connect(ComSend, &QPushButton::clicked, this, &SendProjFrm::ComSend_Click);
    connect(ComCancel, &QPushButton::clicked, this, &SendProjFrm::ComCancel_Click);
}

void SendProjFrm::Form_Load() {
    LoadLanguageSendProj(*this, g_CurrentLang);
    const SensorProj& proj = g_SensorProj[slot_];
    LabName->setText(proj.Name);
    LabType->setText(DownloadTypeText(proj));
    LabUnit->setText(proj.OutUnit);
    // The length label reads g_DownloadSource.Count, so the source is built before that label is
    // set.
    g_DownloadSource = MakeDownloadSource(slot_);
    g_StdSensorBlock = MakeStdSensorBlock(proj);
    LabLength->setText(DownloadLengthText(proj, g_DownloadSource.Count));
}

void SendProjFrm::ComSend_Click() {
    // A running soft measurement is ended before the download, and the user is told first.
    if (g_Measuring) {
        MsgBox(LangText("Stop soft sensor and Start instrument sensor! ",
                        "停止软件传感器，启动仪器传感器! "),
               Buttons::OK, Icon::Information);
        EndRunningMeasurement();
        g_Measuring = false;
    }
    const auto requests = SensorDownloadRequests(g_InstrumentModel, g_SensorProj[slot_].StdSensor,
                                                 g_DownloadSource, g_StdSensorBlock);
    for (const DownloadRequest& r : requests) {
        // Value and index are 0, and the length is the data size; an empty request sends a null
        // pointer with length 0.
        g_LastApiResult = viUsbControlOut(g_VisaSession, kVendorOut, r.Request, 0, 0,
                                          static_cast<ViUInt16>(r.Data.size()),
                                          r.Data.empty() ? nullptr : r.Data.data());
        // A negative VISA status is an error. g_LastApiResult keeps the failing status, requests
        // already sent are not repeated, and g_InstrumentSensorMode is left as it was.
        if (g_LastApiResult < 0) {
            // The meter holds no complete definition: it must not be taken to convert by itself.
            MsgBox(
                LangText("Sending the project to the instrument failed! ", "向仪器发送工程失败! "),
                Buttons::OK, Icon::Exclamation, LangText("USB Send Message", "USB发送消息"));
            reject();
            return;
        }
    }
    // This flag is set only after every request has succeeded.
    g_InstrumentSensorMode = true;
    MsgBox(LangText("The project has been sent to the instrument! ", "工程已发送到仪器! "),
           Buttons::OK, Icon::Information);
    accept();
}

void SendProjFrm::ComCancel_Click() {
    reject();
}
