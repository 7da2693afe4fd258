/*
 * Keeps the registered main window in a file-local pointer; MainWidget gives its widget, or null
 * before registration.
 */
#include "logger/core/MainWindowServices.h"

namespace {

MainWindowServices* mainServices = nullptr;

}  // namespace

MainWindowServices* MainServices() {
    return mainServices;
}

void SetMainServices(MainWindowServices* services) {
    mainServices = services;
}

QWidget* MainWidget() {
    return mainServices ? mainServices->Widget() : nullptr;
}
