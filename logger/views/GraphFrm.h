#pragma once

#include <QWidget>

// A trend-graph window, an MDI child of the main window held in GraphWindows. Until graphs are
// built it only keeps GraphCount when it goes.
class GraphFrm : public QWidget {
    Q_OBJECT

public:
    explicit GraphFrm(QWidget* parent = nullptr) : QWidget(parent) {}
    ~GraphFrm() override;
};
