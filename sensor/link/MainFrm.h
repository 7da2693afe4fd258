#pragma once

#include <QMainWindow>

class QMdiArea;

// Tallowprobe's main window: an MDI frame for the sensor project windows.
class MainFrm : public QMainWindow {
    Q_OBJECT

public:
    explicit MainFrm(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return mdiArea_; }

private:
    QMdiArea* mdiArea_;
};
