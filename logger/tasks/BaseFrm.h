#pragma once

#include <QWidget>

#include <cstdint>

// The task-list window, an MDI child of the main window with one tab per task kind. Until it is
// built it only takes the call that rebuilds a kind's list, and has no list to rebuild.
class BaseFrm : public QWidget {
    Q_OBJECT

public:
    explicit BaseFrm(QWidget* parent = nullptr) : QWidget(parent) {}

    void RefreshTaskListView(std::int16_t) {}
};
