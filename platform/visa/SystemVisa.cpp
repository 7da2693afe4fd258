/*
 * Loads a VISA shared library with dlopen, resolves its entry points into a SystemVisaApi and
 * adapts them to Backend and Connection. The Library record is shared by the back end and each
 * connection, so the manager session and library handle live until the last of them goes. Each
 * connection owns one VISA session and closes it when destroyed.
 */
#include "platform/visa/SystemVisa.h"

#include <dlfcn.h>

#include <algorithm>

namespace platform::visa {

bool SystemVisaApi::complete() const {
    // viClear is left out, so a library without it still counts as complete and clear() reports
    // the operation unsupported.
    return openDefaultRM && findRsrc && findNext && open && close && read && write &&
           usbControlOut && usbControlIn;
}

struct SystemVisaBackend::Library {
    void* handle = nullptr;
    SystemVisaApi api;
    ViSession rm = VI_NULL;

    ~Library() {
        // Closing the manager closes every session the library still holds through it.
        if (rm != VI_NULL) api.close(rm);
        // The manager is closed before dlclose because the close entry point lives in the library
        // being unloaded. A back end built from a SystemVisaApi has no handle and unloads nothing.
        if (handle) dlclose(handle);
    }

    bool ready() const { return api.complete(); }

    // The manager session is opened on first use, so a library that loads but cannot start
    // reports its own status there.
    ViStatus manager() {
        if (rm != VI_NULL) return VI_SUCCESS;
        ViSession opened = VI_NULL;
        const ViStatus st = api.openDefaultRM(&opened);
        // A failed open leaves rm at VI_NULL, so the next list or open tries again.
        if (!ViFailed(st)) rm = opened;
        return st;
    }
};

namespace {

template <typename Fn>
void resolve(void* handle, const char* symbol, Fn& fn) {
    // dlsym gives null for a missing symbol, which leaves that entry null and makes complete()
    // false.
    fn = reinterpret_cast<Fn>(dlsym(handle, symbol));
}

class SystemVisaConnection final : public Connection {
public:
    SystemVisaConnection(std::shared_ptr<SystemVisaBackend::Library> library, ViSession vi)
        : library_(std::move(library)), vi_(vi) {}
    ~SystemVisaConnection() override { library_->api.close(vi_); }

    ViStatus write(const char* data, std::size_t length) override {
        ViUInt32 sent = 0;
        return library_->api.write(vi_, reinterpret_cast<const ViByte*>(data),
                                   static_cast<ViUInt32>(length), &sent);
    }

    ViStatus read(char* buffer, std::size_t capacity, std::size_t* received) override {
        *received = 0;
        ViUInt32 got = 0;
        ViStatus st = library_->api.read(vi_, reinterpret_cast<ViByte*>(buffer),
                                         static_cast<ViUInt32>(capacity), &got);
        *received = std::min<std::size_t>(got, capacity);
        if (st != VI_SUCCESS_MAX_CNT) return st;
        // The buffer is full before the end of the message: read the rest and drop it, so the
        // next reply starts clean.
        ViByte rest[256];
        do {
            got = 0;
            st = library_->api.read(vi_, rest, sizeof rest, &got);
        } while (st == VI_SUCCESS_MAX_CNT && got > 0);
        // A failed drain reports its own error; otherwise the caller still learns that the reply
        // was cut.
        return ViFailed(st) ? st : VI_SUCCESS_MAX_CNT;
    }

    ViStatus clear() override {
        return library_->api.clear ? library_->api.clear(vi_) : VI_ERROR_NSUP_OPER;
    }

    ViStatus controlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                        std::uint16_t index, const std::uint8_t* data,
                        std::uint16_t length) override {
        // VISA takes the length before the data, the reverse of Connection's order.
        return library_->api.usbControlOut(vi_, requestType, request, value, index, length, data);
    }

    ViStatus controlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                       std::uint16_t index, std::uint8_t* buffer, std::uint16_t length,
                       std::uint16_t* received) override {
        *received = 0;
        ViUInt16 got = 0;
        const ViStatus st = library_->api.usbControlIn(vi_, requestType, request, value, index,
                                                       length, buffer, &got);
        *received = std::min(got, length);
        return st;
    }

private:
    std::shared_ptr<SystemVisaBackend::Library> library_;
    ViSession vi_;
};

}  // namespace

SystemVisaBackend::SystemVisaBackend(const std::string& library)
    : library_(std::make_shared<Library>()) {
    Library& lib = *library_;
    // RTLD_NOW resolves every symbol at load, and RTLD_LOCAL keeps them out of the global
    // namespace. On failure every entry stays null, so ready() is false.
    lib.handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) return;
    SystemVisaApi& api = lib.api;
    resolve(lib.handle, "viOpenDefaultRM", api.openDefaultRM);
    resolve(lib.handle, "viFindRsrc", api.findRsrc);
    resolve(lib.handle, "viFindNext", api.findNext);
    resolve(lib.handle, "viOpen", api.open);
    resolve(lib.handle, "viClose", api.close);
    resolve(lib.handle, "viRead", api.read);
    resolve(lib.handle, "viWrite", api.write);
    resolve(lib.handle, "viUsbControlOut", api.usbControlOut);
    resolve(lib.handle, "viUsbControlIn", api.usbControlIn);
    resolve(lib.handle, "viClear", api.clear);
}

SystemVisaBackend::SystemVisaBackend(const SystemVisaApi& api)
    : library_(std::make_shared<Library>()) {
    library_->api = api;
}

SystemVisaBackend::~SystemVisaBackend() = default;

bool SystemVisaBackend::ready() const {
    return library_->ready();
}

ViStatus SystemVisaBackend::list(std::vector<std::string>& names) {
    names.clear();
    if (!ready()) return VI_ERROR_LIBRARY_NFOUND;
    ViStatus st = library_->manager();
    if (ViFailed(st)) return st;

    const SystemVisaApi& api = library_->api;
    ViChar desc[VI_FIND_BUFLEN] = {};
    ViFindList found = VI_NULL;
    ViUInt32 count = 0;
    st = api.findRsrc(library_->rm, "?*INSTR", &found, &count, desc);
    // "?*INSTR" matches every name ending in INSTR with at least one character before it. No match
    // at all gives an empty list, not an error.
    if (st == VI_ERROR_RSRC_NFOUND) return VI_SUCCESS;
    if (ViFailed(st)) return st;
    for (ViUInt32 i = 0; i < count; ++i) {
        // findRsrc already filled desc with the first name, and each later one comes from
        // findNext. A failing findNext keeps the names found so far.
        if (i > 0 && ViFailed(api.findNext(found, desc))) break;
        desc[VI_FIND_BUFLEN - 1] = '\0';
        names.emplace_back(desc);
    }
    api.close(found);
    return VI_SUCCESS;
}

ViStatus SystemVisaBackend::open(const std::string& name, ViUInt32 openTimeoutMs,
                                 std::unique_ptr<Connection>& connection) {
    // Reset first, so that any failure below leaves the caller with no connection.
    connection.reset();
    if (!ready()) return VI_ERROR_LIBRARY_NFOUND;
    ViStatus st = library_->manager();
    if (ViFailed(st)) return st;
    ViSession vi = VI_NULL;
    st = library_->api.open(library_->rm, name.c_str(), 0, openTimeoutMs, &vi);
    if (ViFailed(st)) return st;
    // The connection takes a share of the library, so it may outlive this back end.
    connection = std::make_unique<SystemVisaConnection>(library_, vi);
    return st;
}

}  // namespace platform::visa
