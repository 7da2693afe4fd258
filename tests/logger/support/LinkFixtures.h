#pragma once

// Shared by the unit and end-to-end programs of this folder, so it is header-only.

#include "logger/core/DataDefine.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeter.h"
#include "platform/visa/visa.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace linkfixtures {

// The simulated meters as the only back end; the back end stays owned by the VISA layer.
inline platform::meter::SimBackend* InstallMeters(
    std::vector<std::shared_ptr<platform::meter::SimMeter>> meters) {
    auto backend = std::make_unique<platform::meter::SimBackend>(std::move(meters));
    platform::meter::SimBackend* raw = backend.get();
    platform::visa::InstallBackend(std::move(backend));
    return raw;
}

// A resource manager and InstrumentSession on the meter, as a connection leaves them.
inline void OpenSessionTo(const platform::meter::SimMeter& meter) {
    ASSERT_EQ(viOpenDefaultRM(&VisaResourceManager), VI_SUCCESS);
    ASSERT_EQ(
        viOpen(VisaResourceManager, meter.resourceName().c_str(), 0, 5000, &InstrumentSession),
        VI_SUCCESS);
}

inline QString Name(const platform::meter::SimMeter& meter) {
    return QString::fromStdString(meter.resourceName());
}

// Program state of a fresh start in English, before any window.
class LinkTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
    }
};

}  // namespace linkfixtures
