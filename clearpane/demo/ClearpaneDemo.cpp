// The Clearpane demo: its host window, with Qt's own texts in the desktop's language.
#include "clearpane/demo/DemoHost.h"

#include <QApplication>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTranslator qtTexts;
    InstallQtTranslations(app, qtTexts);
    DemoHost host;
    host.move(200, 150);
    host.show();
    return app.exec();
}
