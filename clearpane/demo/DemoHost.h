#pragma once

#include <QLocale>
#include <QWidget>

class Clearpane;
class QCoreApplication;
class QTranslator;

// A host window shaped by Clearpane: a round badge with a tab, dragged by any point of it, with its
// system menu on the right button.
class DemoHost : public QWidget {
public:
    DemoHost();
    Clearpane* pane() const { return pane_; }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    Clearpane* pane_;
};

// Installs Qt's own texts in the language of `locale` (the desktop's), as any Qt program does, so
// that the system menu speaks it; false when Qt has no translation for that language.
bool InstallQtTranslations(QCoreApplication& app, QTranslator& translator,
                           const QLocale& locale = QLocale());
