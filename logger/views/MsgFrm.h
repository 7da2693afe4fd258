#pragma once

#include <QWidget>

class QLabel;

// The message pane, docked at the main window's foot. Until the pane is built it holds only its
// label, MessageLog.
class MsgFrm : public QWidget {
    Q_OBJECT

public:
    explicit MsgFrm(QWidget* parent = nullptr);

    QLabel* msg_label;
};
