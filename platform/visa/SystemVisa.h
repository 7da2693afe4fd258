#pragma once

#include "platform/visa/Backend.h"

#include <memory>
#include <string>

namespace platform::visa {

// The entry points taken from a VISA library, with the C signatures the VISA standard gives them.
struct SystemVisaApi {
    using OpenDefaultRMFn = ViStatus (*)(ViSession* rm);
    using FindRsrcFn = ViStatus (*)(ViSession rm, const ViChar* expr, ViFindList* list,
                                    ViUInt32* count, ViChar* desc);
    using FindNextFn = ViStatus (*)(ViFindList list, ViChar* desc);
    using OpenFn = ViStatus (*)(ViSession rm, const ViChar* name, ViAccessMode mode,
                                ViUInt32 openTimeoutMs, ViSession* vi);
    using CloseFn = ViStatus (*)(ViObject obj);
    using ReadFn = ViStatus (*)(ViSession vi, ViByte* buffer, ViUInt32 count, ViUInt32* returned);
    using WriteFn = ViStatus (*)(ViSession vi, const ViByte* buffer, ViUInt32 count,
                                 ViUInt32* returned);
    using UsbControlOutFn = ViStatus (*)(ViSession vi, ViInt16 requestType, ViInt16 request,
                                         ViUInt16 value, ViUInt16 index, ViUInt16 length,
                                         const ViByte* data);
    using UsbControlInFn = ViStatus (*)(ViSession vi, ViInt16 requestType, ViInt16 request,
                                        ViUInt16 value, ViUInt16 index, ViUInt16 length,
                                        ViByte* buffer, ViUInt16* returned);
    using ClearFn = ViStatus (*)(ViSession vi);

    OpenDefaultRMFn openDefaultRM = nullptr;
    FindRsrcFn findRsrc = nullptr;
    FindNextFn findNext = nullptr;
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    ReadFn read = nullptr;
    WriteFn write = nullptr;
    UsbControlOutFn usbControlOut = nullptr;
    UsbControlInFn usbControlIn = nullptr;
    // Not needed: without it a device clear is not supported.
    ClearFn clear = nullptr;

    // Whether every entry point the back end needs is there.
    bool complete() const;
};

// A VISA library installed on the system, loaded when the back end is made. When the library or
// one of its entry points is missing, every call fails with VI_ERROR_LIBRARY_NFOUND.
class SystemVisaBackend final : public Backend {
public:
    static constexpr const char* kDefaultLibrary = "libvisa.so";

    explicit SystemVisaBackend(const std::string& library = kDefaultLibrary);
    // Entry points already at hand, for a library loaded some other way.
    explicit SystemVisaBackend(const SystemVisaApi& api);
    ~SystemVisaBackend() override;

    bool ready() const;

    ViStatus list(std::vector<std::string>& names) override;
    ViStatus open(const std::string& name, ViUInt32 openTimeoutMs,
                  std::unique_ptr<Connection>& connection) override;

    struct Library;

private:
    // Shared with the open connections, so the library and its manager session outlive them.
    std::shared_ptr<Library> library_;
};

}  // namespace platform::visa
