#include "sensor/link/MainFrm.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallowprobe"));
    MainFrm window;
    window.show();
    return QApplication::exec();
}
