/*
 * Holds the one installed host pointer, unowned; installing replaces it and nullptr clears it.
 */
#include "sensor/windows/ProjectWindowsHost.h"

namespace {

ProjectWindowsHost* installed = nullptr;

}  // namespace

ProjectWindowsHost* InstalledProjectWindowsHost() {
    return installed;
}

void InstallProjectWindowsHost(ProjectWindowsHost* host) {
    installed = host;
}
