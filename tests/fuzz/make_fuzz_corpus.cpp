// Writes the start corpus of the fuzz targets that talk to a meter: the simulated meter's own
// answers, recorded in ByteMeter's form while Tarnwick reads its calibration and runs a datalog
// and a scan on it. Run from the source tree: build-check/tests/fuzz/make_fuzz_corpus.

#include "logger/app/frmMain.h"
#include "logger/core/AcquisitionPoll.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimCalibration.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/meter/SimRuns.h"
#include "platform/time/Clock.h"
#include "platform/visa/visa.h"
#include "tests/fuzz/FuzzScanProject.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

// Records the exchanges between the logger and a simulated meter and writes them as start-corpus
// files for the fuzz targets that talk to a meter. Backend installation wraps the simulated
// backend in RecordingBackend, whose Recorder connections append each status and answer to g_tape,
// but only while g_recording is set. Calibration and Run each reset the program's state, install a
// fresh meter, switch recording on just around the exchanges worth keeping, and finish with Save,
// which writes the tape and empties it for the next file.
std::vector<std::uint8_t> g_tape;
bool g_recording = false;

// Every byte of the tape passes through here, so clearing g_recording is enough to keep setup or
// teardown traffic out of a file.
void Put(const std::uint8_t* data, std::size_t n) {
    if (g_recording) g_tape.insert(g_tape.end(), data, data + n);
}

// An answer is recorded as one byte: 0 for a timeout, 1 for any other failure, or 3 followed by
// the length, low byte first, and the bytes themselves. For example, a successful 10-byte reply
// becomes 3, 10, 0 and then the 10 bytes.
void PutAnswer(ViStatus status, const std::uint8_t* data, std::size_t n) {
    if (status == VI_ERROR_TMO) return Put((const std::uint8_t*)"\x00", 1);
    if (status < 0) return Put((const std::uint8_t*)"\x01", 1);
    const std::uint8_t head[3] = {3, static_cast<std::uint8_t>(n),
                                  static_cast<std::uint8_t>(n >> 8)};
    Put(head, 3);
    Put(data, n);
}

// A sent command leaves only its outcome: 0 if it failed, 2 if it went through.
void PutSent(ViStatus status) {
    const std::uint8_t b = status < 0 ? 0 : 2;
    Put(&b, 1);
}

// Forwards every call to the wrapped connection unchanged and records the result only after the
// call returns. A write or controlOut adds a single status byte, and a read or controlIn adds an
// answer, so the tape follows the exact order of the logger's traffic.
class Recorder final : public platform::visa::Connection {
public:
    explicit Recorder(std::unique_ptr<platform::visa::Connection> inner)
        : inner_(std::move(inner)) {}
    ViStatus write(const char* data, std::size_t length) override {
        const ViStatus s = inner_->write(data, length);
        PutSent(s);
        return s;
    }
    ViStatus read(char* buffer, std::size_t capacity, std::size_t* received) override {
        const ViStatus s = inner_->read(buffer, capacity, received);
        PutAnswer(s, reinterpret_cast<std::uint8_t*>(buffer), *received);
        return s;
    }
    ViStatus controlOut(std::uint8_t t, std::uint8_t r, std::uint16_t v, std::uint16_t i,
                        const std::uint8_t* d, std::uint16_t l) override {
        const ViStatus s = inner_->controlOut(t, r, v, i, d, l);
        PutSent(s);
        return s;
    }
    ViStatus controlIn(std::uint8_t t, std::uint8_t r, std::uint16_t v, std::uint16_t i,
                       std::uint8_t* b, std::uint16_t l, std::uint16_t* received) override {
        // Uses its own counter so that the answer can be recorded even when the caller passes no
        // received pointer.
        std::uint16_t got = 0;
        const ViStatus s = inner_->controlIn(t, r, v, i, b, l, &got);
        if (received) *received = got;
        PutAnswer(s, b, got);
        return s;
    }

private:
    std::unique_ptr<platform::visa::Connection> inner_;
};

// Only opened connections are wrapped. Listing resources passes straight through and is never
// recorded, and a failed open returns its status without a Recorder.
class RecordingBackend final : public platform::visa::Backend {
public:
    explicit RecordingBackend(std::unique_ptr<platform::visa::Backend> inner)
        : inner_(std::move(inner)) {}
    ViStatus list(std::vector<std::string>& names) override { return inner_->list(names); }
    ViStatus open(const std::string& name, ViUInt32 t,
                  std::unique_ptr<platform::visa::Connection>& c) override {
        std::unique_ptr<platform::visa::Connection> inner;
        const ViStatus s = inner_->open(name, t, inner);
        if (s >= 0) c = std::make_unique<Recorder>(std::move(inner));
        return s;
    }

private:
    std::unique_ptr<platform::visa::Backend> inner_;
};

// Clearing the tape here matters because main writes several files in a row and each one must
// start empty.
void Save(const char* path) {
    QFile f(QString::fromUtf8(path));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(reinterpret_cast<const char*>(g_tape.data()), static_cast<qint64>(g_tape.size()));
    std::printf("%s: %zu bytes\n", path, g_tape.size());
    g_tape.clear();
}

std::shared_ptr<platform::meter::SimMeter> Install(
    std::shared_ptr<platform::meter::SimRuns>* runs) {
    auto meter = platform::meter::MakeSimMeter("qt7700", 1);
    if (runs) *runs = platform::meter::InstallRunHandlers(*meter);
    platform::visa::InstallBackend(
        std::make_unique<RecordingBackend>(std::make_unique<platform::meter::SimBackend>(
            std::vector<std::shared_ptr<platform::meter::SimMeter>>{meter})));
    return meter;
}

// The meter is installed without run handlers, and the session opens before recording starts, so
// the file holds the calibration reads and nothing from the open. A layout the meter refuses is
// only reported, and the run goes on.
void Calibration(platform::meter::CalibrationLayout layout, const char* path) {
    ResetGlobalState();
    InitGlobalDefaults();
    auto meter = Install(nullptr);
    if (!platform::meter::SetCalibration(*meter, layout)) std::printf("layout refused\n");
    viOpenDefaultRM(&VisaResourceManager);
    viOpen(VisaResourceManager, meter->resourceName().c_str(), 0, 2000, &InstrumentSession);
    g_recording = true;
    ReadCalibrationData();
    // Words to convert: DCV range 1, positive, negative and overloaded.
    for (std::uint32_t word : {0x001000u, 0x800200u, 0x40000000u, 0x7FFFFFu}) {
        // Each conversion record is the function, the range, and then the four bytes of the word,
        // low byte first.
        const std::uint8_t rec[6] = {FuncDCV,
                                     1,
                                     std::uint8_t(word),
                                     std::uint8_t(word >> 8),
                                     std::uint8_t(word >> 16),
                                     std::uint8_t(word >> 24)};
        Put(rec, 6);
    }
    g_recording = false;
    viClose(InstrumentSession);
    Save(path);
}

// Drives one datalog or scan run through the main window's toolbar and timer, with a virtual
// clock, and records what the meter answers.
void Run(bool scan, const char* path) {
    ResetGlobalState();
    InitGlobalDefaults();
    LanguageIndex = 1;
    SetAlarmBeep([] {});
    std::shared_ptr<platform::meter::SimRuns> runs;
    Install(&runs);
    auto window = std::make_unique<frmMain>();
    window->MDIForm_Load();
    LanguageIndex = 1;
    if (scan) {
        fuzzsupport::ScanProject();
    } else {
        ProjectType = ProjectModeDatalog;
        DataLogConfig.RateIndex = 5;
        DataLogConfig.StopMode = StopCount;
        DataLogConfig.EndCount = 60;
        DataLogConfig.StartMode = StartAuto;
        DataLogConfig.MeasFunc = FuncDCV;
        DataLogConfig.Range = 1;
    }
    window->CommunicationToolbar_ButtonClick(QStringLiteral("Start"));
    const std::uint8_t mode = scan ? 1 : 0;
    // The mode byte is pushed straight onto the tape, bypassing Put, so it comes first in the file
    // even though recording is still off at this point.
    g_tape.push_back(mode);
    g_recording = true;
    // The loop runs at most 80 ticks and ends early once the read timer stops. Each tick moves the
    // virtual clock forward by 100 before the timer handler runs.
    for (int i = 0; i < 80 && window->USBReadTime->isActive(); ++i) {
        // In a scan, the Single click and the external trigger at the tenth tick are kept off the
        // tape, so only the readings that follow them are recorded.
        if (scan && i == 10) {
            g_recording = false;
            window->CommunicationToolbar_ButtonClick(QStringLiteral("Single"));
            runs->externalTrigger(platform::meter::TriggerEdge::Falling);
            g_recording = true;
        }
        platform::time::virtualClock().advance(100);
        window->USBReadTime_Timer();
    }
    g_recording = false;
    // The window is destroyed after recording stops, so anything it sends while closing stays out
    // of the file.
    window.reset();
    Save(path);
}

}  // namespace

int main() {
    fuzz::Init();
    using platform::meter::CalibrationLayout;
    Calibration(CalibrationLayout::Short, "tests/fuzz/corpus/calibration/short-image");
    Calibration(CalibrationLayout::Medium, "tests/fuzz/corpus/calibration/medium-image");
    Calibration(CalibrationLayout::Full, "tests/fuzz/corpus/calibration/full-image");
    Run(false, "tests/fuzz/corpus/acquisition/datalog");
    Run(true, "tests/fuzz/corpus/acquisition/scan");
    return 0;
}
