#include "logger/core/frmMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo Kestrelview"));
    frmMain window;
    window.show();
    return QApplication::exec();
}
