#pragma once

#include <QMainWindow>

class QMdiArea;

// Tarnwick's main window: an MDI frame titled Kestrelview.
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return mdiArea_; }

private:
    QMdiArea* mdiArea_;
};
