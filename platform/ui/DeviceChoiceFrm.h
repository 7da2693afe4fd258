#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

// The device chooser both programs show when more than one meter is attached. The caller fills
// CbDeviceList, sets the captions of LabelInfo and BtOk for its language and runs the dialog
// modally; OK accepts it with the selected name, the close box rejects it with no choice.
class DeviceChoiceFrm : public QDialog {
    Q_OBJECT

public:
    explicit DeviceChoiceFrm(QWidget* parent = nullptr);

    QLabel* LabelInfo;
    QComboBox* CbDeviceList;
    QPushButton* BtOk;

    // Selects the first entry of a filled list.
    void Form_Activate();
    void BtOk_Click();

    // The name OK took; empty unless the dialog was accepted.
    QString Choice() const { return choice_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString choice_;
};
