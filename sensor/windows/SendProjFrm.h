#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

// The send dialog: a summary of the active project's sensor definition, and Send, which downloads
// it into the meter.
class SendProjFrm : public QDialog {
    Q_OBJECT

public:
    SendProjFrm(int slot, QWidget* parent = nullptr);

    QGroupBox* InforFrame;
    QLabel* LabNameTitle;
    QLabel* LabTypeTitle;
    QLabel* LabUnitTitle;
    QLabel* LabLenTitle;
    QLabel* LabName;
    QLabel* LabType;
    QLabel* LabUnit;
    QLabel* LabLength;
    QPushButton* ComSend;
    QPushButton* ComCancel;

    // Captions, summary and the download records of the slot.
    void Form_Load();
    // Sends, says so and closes; a request the meter refuses ends the download with a message.
    void ComSend_Click();
    void ComCancel_Click();

private:
    int slot_;
};
