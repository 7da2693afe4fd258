#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// True while the scan run configuration dialog fills its controls; the handlers that test it then
// leave the working copies alone.
extern std::int16_t ConfigLoading;

// The scan run configuration dialog: how the Auto table starts, stops and repeats, how the Manual
// and External-trigger tables run per trigger, which trigger edge counts, and timed saving. It
// edits ScanRunConfigEdit and ScanSaveEdit, commits them on OK, and exists only while it is open.
class ConfigureFrm : public QDialog {
    Q_OBJECT

public:
    explicit ConfigureFrm(QWidget* parent = nullptr);
    ~ConfigureFrm() override;

    // The open dialog, or none.
    static ConfigureFrm* Loaded();

    void Form_Load();
    void AutoStartOption_Click(int index);
    void AutoStartDTPicker_Change();
    void AutoEndOption_Click(int index);
    void AutoEndDTPicker_Change();
    // The box lost the focus or an entry was picked from its list.
    void AutoEndCombo_LostFocus();
    void AutoInterCombo_Scroll();
    void ManualOption_Click(int index);
    void ExtOption_Click(int index);
    void ExtTriggerCombo_Change();
    void TimerSaveOption_Click();
    void CommonSaveOption_Click();
    void SaveList_Scroll();
    void OkButton_Click();
    void CancelButton_Click();

    std::array<QGroupBox*, 3> ConfigureFrame;
    std::array<QGroupBox*, 3> Auto_SubFrame;
    std::array<QRadioButton*, 2> AutoStartOption;
    // 0 the date, 1 the time of day.
    std::array<QDateTimeEdit*, 2> AutoStartDTPicker;
    std::array<QRadioButton*, 3> AutoEndOption;
    QLabel* Label2;
    std::array<QDateTimeEdit*, 2> AutoEndDTPicker;
    QComboBox* AutoEndCombo;
    QLabel* Times_Label;
    std::array<QSpinBox*, 3> AutoInterCombo;
    std::array<QLabel*, 3> Label4;
    QLabel* Manual_Label;
    std::array<QRadioButton*, 3> ManualOption;
    QLabel* Ext_Label;
    std::array<QRadioButton*, 3> ExtOption;
    QComboBox* ExtTriggerCombo;
    QGroupBox* TimerSave;
    QRadioButton* TimerSaveOption;
    QRadioButton* CommonSaveOption;
    QSpinBox* CHourList;
    QSpinBox* CMinuteList;
    QSpinBox* CSecondList;
    QLabel* HLabel;
    QLabel* MLabel;
    QLabel* SLabel;
    QLabel* Label1;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void buildLayout();
    void ShowCommitted();
    void SetSaveListsEnabled(bool enabled);

    QButtonGroup* startGroup_;
    QButtonGroup* endGroup_;
    QButtonGroup* manualGroup_;
    QButtonGroup* extGroup_;
};

// Opens the dialog modally (the task list's Configure button).
void ShowConfigureFrm(QWidget* owner);
