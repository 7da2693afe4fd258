#pragma once

#include <QWidget>

// The text list of readings, an MDI child of the main window. Until it is built it only takes the
// call that rebuilds its list, and has no list to rebuild.
class TextFrm : public QWidget {
    Q_OBJECT

public:
    explicit TextFrm(QWidget* parent = nullptr) : QWidget(parent) {}

    void RefreshTextListView() {}
};
