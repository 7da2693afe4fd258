/*
 * Defines the link's shared globals with their starting values: USB as the transport, no VISA
 * session or serial port, and empty texts. ResetLinkState puts every global defined here back to
 * these values.
 */
#include "sensor/model/CodeModule.h"

std::uint8_t g_IoType = IoUsb;
QString g_GpibAddress;
QString g_ComPort;
std::int32_t g_BaudRate = 0;
std::uint8_t g_ParityDataBits = 0;
QString g_HandShake;
QIODevice* g_SerialPort = nullptr;

bool g_Connecting = false;
ViSession g_VisaRM = VI_NULL;
QString g_VisaResource;
std::array<QString, VisaResourceListSize> g_VisaResourceList;
ViSession g_VisaSession = VI_NULL;
std::int32_t g_LateReplies = 0;

QString g_FuncCmd;
QString g_MeasQuery;
std::int32_t g_LastApiResult = 0;

DownloadSource g_DownloadSource;
StdSensorBlock g_StdSensorBlock;

// The VISA handles and the serial port pointer are only set back to null here; nothing is closed.
void ResetLinkState() {
    g_IoType = IoUsb;
    g_GpibAddress.clear();
    g_ComPort.clear();
    g_BaudRate = 0;
    g_ParityDataBits = 0;
    g_HandShake.clear();
    g_SerialPort = nullptr;
    g_Connecting = false;
    g_VisaRM = VI_NULL;
    g_VisaResource.clear();
    g_VisaResourceList.fill(QString());
    g_VisaSession = VI_NULL;
    g_LateReplies = 0;
    g_FuncCmd.clear();
    g_MeasQuery.clear();
    g_LastApiResult = 0;
    g_DownloadSource = DownloadSource{};
    g_StdSensorBlock = StdSensorBlock{};
}
