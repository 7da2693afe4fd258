#include "platform/visa/UsbfsControl.h"

#include "platform/time/Clock.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::visa::usbfs {

namespace {

constexpr std::size_t kSetupSize = 8;
constexpr std::size_t kFullSpeedPacket = 64;
// A discarded URB comes back as soon as the host controller has unlinked it; this only bounds a
// controller that never gives it back.
constexpr long long kDiscardWaitMs = 1000;

bool MeansGone(int error) {
    return error == ENODEV || error == ESHUTDOWN;
}

}  // namespace

struct ControlPipe::Urb {
    std::vector<std::uint8_t> bytes;  // the setup packet, then the data stage
    usbdevfs_urb urb{};               // last: it ends in the (here unused) iso frame array
};

std::string DeviceNode(int bus, int address) {
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus, address);
    return node;
}

ViUInt32 ControlTimeoutMs(ViUInt32 usualMs, std::size_t length) {
    return usualMs + static_cast<ViUInt32>((length + kFullSpeedPacket - 1) / kFullSpeedPacket);
}

ControlPipe::ControlPipe() = default;

ControlPipe::~ControlPipe() {
    // Closing the descriptor makes the kernel kill whatever is still outstanding on it, so the
    // URBs given up may be freed after it.
    if (fd_ >= 0) ::close(fd_);
}

ViStatus ControlPipe::open(const std::string& node) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ >= 0) return openStatus_ = VI_SUCCESS;
    openStatus_ = errno == ENOENT ? VI_ERROR_RSRC_NFOUND : failure(errno);
    return openStatus_;
}

ViStatus ControlPipe::failure(int error) {
    if (MeansGone(error)) {
        gone_ = true;
        return VI_ERROR_CONN_LOST;
    }
    switch (error) {
        case EINVAL:
            return VI_ERROR_INV_PARAMETER;
        case ENOMEM:
            return VI_ERROR_ALLOC;
        case EACCES:
        case EPERM:
            return VI_ERROR_NPERMISSION;
        case EBUSY:
            return VI_ERROR_RSRC_BUSY;
        default:
            return VI_ERROR_IO;  // a stall (EPIPE), a protocol or overflow error
    }
}

ViStatus ControlPipe::transfer(const ControlSetup& setup, std::uint8_t* data, ViUInt32 timeoutMs,
                               int* moved) {
    *moved = 0;
    if (gone_) return VI_ERROR_CONN_LOST;
    if (fd_ < 0) return openStatus_;
    const bool in = (setup.requestType & 0x80) != 0;

    auto u = std::make_unique<Urb>();
    u->bytes.assign(kSetupSize + setup.length, 0);
    const std::uint8_t packet[kSetupSize] = {setup.requestType,
                                             setup.request,
                                             static_cast<std::uint8_t>(setup.value),
                                             static_cast<std::uint8_t>(setup.value >> 8),
                                             static_cast<std::uint8_t>(setup.index),
                                             static_cast<std::uint8_t>(setup.index >> 8),
                                             static_cast<std::uint8_t>(setup.length),
                                             static_cast<std::uint8_t>(setup.length >> 8)};
    std::copy_n(packet, kSetupSize, u->bytes.begin());
    if (!in && setup.length) std::copy_n(data, setup.length, u->bytes.begin() + kSetupSize);
    u->urb.type = USBDEVFS_URB_TYPE_CONTROL;
    u->urb.endpoint = 0;
    u->urb.buffer = u->bytes.data();
    u->urb.buffer_length = static_cast<int>(u->bytes.size());
    u->urb.usercontext = u.get();

    if (::ioctl(fd_, USBDEVFS_SUBMITURB, &u->urb) < 0) return failure(errno);

    int error = 0;
    Wait waited = await(*u, timeoutMs, error);
    bool discarded = false;
    if (waited == Wait::TimedOut) {
        // EINVAL: it completed in the meantime and waits to be reaped all the same.
        discarded = ::ioctl(fd_, USBDEVFS_DISCARDURB, &u->urb) == 0;
        waited = await(*u, kDiscardWaitMs, error);
    }
    if (waited != Wait::Reaped) {
        givenUp_.push_back(std::move(u));
        if (waited == Wait::Failed && MeansGone(error)) return failure(error);
        return VI_ERROR_TMO;
    }

    const int status = -u->urb.status;
    if (status != 0) {
        if (discarded && (status == ENOENT || status == ECONNRESET)) return VI_ERROR_TMO;
        return failure(status);
    }
    const int length = std::clamp(u->urb.actual_length, 0, static_cast<int>(setup.length));
    if (in) std::copy_n(u->bytes.begin() + kSetupSize, length, data);
    *moved = length;
    return VI_SUCCESS;
}

ControlPipe::Wait ControlPipe::await(const Urb& urb, long long waitMs, int& error) {
    // The device's time, not the program's: it runs on whether or not a test moves the clock.
    time::RealClock clock;
    const time::Millis deadline = clock.ticks() + waitMs;
    for (;;) {
        void* reaped = nullptr;
        if (::ioctl(fd_, USBDEVFS_REAPURBNDELAY, &reaped) == 0) {
            if (reaped == &urb.urb) return Wait::Reaped;
            letGo(reaped);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            error = errno;
            return Wait::Failed;
        }
        const time::Millis left = deadline - clock.ticks();
        if (left <= 0) return Wait::TimedOut;
        // usbfs reports a descriptor writable once one of its URBs has completed.
        pollfd ready{fd_, POLLOUT, 0};
        if (::poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
            error = errno;
            return Wait::Failed;
        }
    }
}

void ControlPipe::letGo(const void* reaped) {
    std::erase_if(givenUp_, [reaped](const auto& u) { return &u->urb == reaped; });
}

}  // namespace platform::visa::usbfs
