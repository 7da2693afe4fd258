#include "platform/meter/SimMeterKinds.h"

#include "platform/meter/SensorSide.h"
#include "platform/meter/SimCalibration.h"
#include "platform/meter/SimRuns.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace platform::meter {

namespace {

struct Kind {
    const char* name;
    const char* usbIds;    // vendor and product ids in the resource name
    const char* model;     // the type reply and the model field of the identity
    const char* maker;     // the first field of the identity
    const char* scanCard;  // reply to ":system:scanserial?"
};

// The 6th character of the type reply tells the logger the variant: "4" scans, "1" does not,
// "8" is one it leaves out. The 5th picks the range family ("6" family 0, "5" family 1).
constexpr Kind kKinds[] = {
    {"qt7700", "0x5345::0x7700", "QT7764", "TALVO Technologies", "Installed"},
    {"qt7700-noscan", "0x5345::0x7700", "QT7761", "TALVO Technologies", "NONE"},
    {"qt7758", "0x5345::0x7700", "QT7758", "TALVO Technologies", "NONE"},
    {"qt7768", "0x5345::0x7700", "QT7768", "TALVO Technologies", "NONE"},
    {"other", "0x1000::0x0001", "DM3000", "Other Instruments", "NONE"},
};

constexpr const char* kFirmware = "03.03.33.20";
// The maker whose meters speak the sensor program's commands.
constexpr const char* kTalvo = "TALVO Technologies";

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::shared_ptr<SimMeter> MakeSimMeter(const std::string& kind, int number) {
    const std::string wanted = lower(trimmed(kind));
    const auto it = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&](const Kind& k) { return wanted == k.name; });
    if (it == std::end(kKinds)) return nullptr;

    const std::string serial = upper(it->name) + "-SIM" + std::to_string(number);
    MeterIdentity identity;
    identity.model = it->model;
    identity.typeReply = it->model;
    identity.idnReply = std::string(it->maker) + "," + it->model + "," + serial + "," + kFirmware;
    identity.scanSerial = it->scanCard;
    identity.lanSerial = "NONE";
    auto meter = std::make_shared<SimMeter>(
        std::string("USB0::") + it->usbIds + "::" + serial + "::INSTR", identity);
    // Identity constants, so readings pass through the programs' calibration unchanged.
    SetCalibration(*meter, CalibrationLayout::Medium);
    // The logger's variants run datalogs, and scans when they carry the scanner card.
    if (std::string_view(it->name).starts_with("qt7700"))
        InstallRunHandlers(*meter, std::string_view(it->scanCard) == "Installed");
    if (std::string(it->maker) == kTalvo) InstallSensorSide(*meter);
    return meter;
}

bool ParseSimMeterList(const std::string& list, std::vector<std::shared_ptr<SimMeter>>& meters,
                       std::string& message) {
    meters.clear();
    if (trimmed(list).empty()) {
        message = "The list of simulated meters is empty.";
        return false;
    }
    std::vector<std::shared_ptr<SimMeter>> made;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string item = trimmed(list.substr(start, comma - start));
        if (item.empty()) {
            message = "The list of simulated meters has an empty item: \"" + list + "\".";
            return false;
        }
        auto meter = MakeSimMeter(item, static_cast<int>(made.size()) + 1);
        if (!meter) {
            std::string known;
            for (const std::string& name : SimMeterKindNames())
                known += (known.empty() ? "" : ", ") + name;
            message = "Unknown simulated meter \"" + item + "\"; known: " + known + ".";
            return false;
        }
        made.push_back(std::move(meter));
        start = comma + 1;
    }
    meters = std::move(made);
    return true;
}

std::vector<std::string> SimMeterKindNames() {
    std::vector<std::string> names;
    for (const Kind& k : kKinds)
        names.emplace_back(k.name);
    return names;
}

}  // namespace platform::meter
