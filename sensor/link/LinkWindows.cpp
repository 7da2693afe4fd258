/*
 * Holds the one installed LinkWindows pointer for callers to read back; nothing is owned.
 */
#include "sensor/link/LinkWindows.h"

namespace {

LinkWindows* installed = nullptr;

}  // namespace

LinkWindows* InstalledLinkWindows() {
    return installed;
}

void InstallLinkWindows(LinkWindows* windows) {
    installed = windows;
}
