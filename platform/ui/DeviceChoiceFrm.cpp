/*
 * Builds a modal dialog with a label, a content-sized combo box and a right-aligned default OK
 * button. Every time it is shown, the first entry is selected, and OK stores the current text
 * before accepting.
 */
#include "platform/ui/DeviceChoiceFrm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DeviceChoiceFrm::DeviceChoiceFrm(QWidget* parent)
    : QDialog(parent),
      LabelInfo(new QLabel(this)),
      CbDeviceList(new QComboBox(this)),
      BtOk(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Device Choice"));
    setModal(true);
    // Resource names run long; the list shows them whole.
    CbDeviceList->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelInfo);
    layout->addWidget(CbDeviceList);
    layout->addWidget(BtOk, 0, Qt::AlignRight);

    BtOk->setDefault(true);
    connect(BtOk, &QPushButton::clicked, this, &DeviceChoiceFrm::BtOk_Click);
}

void DeviceChoiceFrm::Form_Activate() {
    if (CbDeviceList->count() > 0) CbDeviceList->setCurrentIndex(0);
}

void DeviceChoiceFrm::BtOk_Click() {
    // An empty list gives empty text, and a rejected dialog leaves the choice empty.
    choice_ = CbDeviceList->currentText();
    accept();
}

void DeviceChoiceFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs after the base show, so every showing resets the selection to the first entry,
    // overriding any selection made before exec.
    Form_Activate();
}
