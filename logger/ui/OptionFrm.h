#pragma once

#include <QDialog>

#include <array>

class QGroupBox;
class QPushButton;
class QRadioButton;

// The Options dialog: the language of every window, the warning beep on a limit violation, and
// the I/O type, of which only USB is taken (its group is never shown). Loaded when shown and
// unloaded by OK, Cancel or its close box, so every showing starts from the program's values; only
// OK changes them, and only the language is stored.
class OptionFrm : public QDialog {
    Q_OBJECT

public:
    explicit OptionFrm(QWidget* parent = nullptr);
    ~OptionFrm() override;

    // The dialog while it is loaded, else null.
    static OptionFrm* Loaded();

    void Form_Load();
    void OkButton_Click();
    void CancelButton_Click();
    void I_O_Option_Click(int index);
    void LimitWarningSoundOption_Click(int index);
    void Language_Option_Click(int index);

    QGroupBox* LimitSettingFrame;
    std::array<QRadioButton*, 2> LimitWarningSoundOption{};
    QGroupBox* Language_Frame;
    std::array<QRadioButton*, 2> Language_Option{};
    QGroupBox* IO_Frame;
    std::array<QRadioButton*, 4> I_O_Option{};
    QPushButton* OkButton;
    QPushButton* CancelButton;
};

// Tools > Options: the dialog, modally.
void ShowOptionFrm(QWidget* owner);
