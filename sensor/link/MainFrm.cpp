/*
 * Builds the main window around its MDI area, the central widget.
 */
#include "sensor/link/MainFrm.h"

#include <QMdiArea>

MainFrm::MainFrm(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this)) {
    setWindowTitle(QStringLiteral("Tallowprobe"));
    setCentralWidget(mdiArea_);
    resize(1024, 700);
}
