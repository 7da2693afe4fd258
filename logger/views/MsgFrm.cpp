#include "logger/views/MsgFrm.h"

#include <QLabel>
#include <QVBoxLayout>

MsgFrm::MsgFrm(QWidget* parent) : QWidget(parent), msg_label(new QLabel(this)) {
    msg_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(msg_label);
}
