/*
 * Constructs the main window around its MDI area, titled and sized 1024 by 700.
 */
#include "logger/core/frmMain.h"

#include <QMdiArea>

frmMain::frmMain(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this)) {
    setWindowTitle(QStringLiteral("Kestrelview"));
    setCentralWidget(mdiArea_);
    resize(1024, 700);
}
