#pragma once

#include "logger/core/DataLogHead.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The datalog settings dialog: channel, function, range, rate, start and stop of the run and timed
// saving of a datalog project. It edits the working copies DataLogConfigEdit and DataLogSaveEdit
// and commits them on OK. OK and Cancel only hide it, so it keeps its lists until a datalog
// project is created or opened; closing it any other way unloads it and commits nothing.
// Setting a list, an option or a box from code runs the same handler as the user's action.
class DataLogFrm : public QDialog, public DataLogStopBoxes {
    Q_OBJECT

public:
    explicit DataLogFrm(QWidget* parent = nullptr);
    ~DataLogFrm() override;

    // The loaded dialog, or none.
    static DataLogFrm* Loaded();

    void Form_Load();
    // Fills the range list for a function keyword and the meter's range family.
    void RangeCombo_Disp(const QString& keyword);

    void ChannelCombo_Click();
    void MeasCombo_Click();
    void RangeCombo_Click();
    void ResolutionCombo_Click();
    void DataLogStartOption_Click(int index);
    void DelayTimeList_Scroll();
    void DataLogEndOption_Click(int index);
    void DataLogEndTimeCombo_Change();
    void DataLogEndTimeCombo_Click();
    void DataLogEndCountCombo_Change();
    void DataLogEndCountCombo_Click();
    void TimerSaveOption_Click();
    void CommonSaveOption_Click();
    void SaveList_Scroll();
    void OkButton_Click();
    void CancelButton_Click();

    // DataLogStopBoxes
    void ClearEndTimeList() override;
    void AddEndTimeItem(const QString& text) override;
    void SetEndTimeText(const QString& text) override;
    void SetEndCountText(const QString& text) override;

    QComboBox* ChannelCombo;
    QComboBox* MeasCombo;
    QComboBox* RangeCombo;
    QComboBox* ResolutionCombo;
    std::array<QRadioButton*, 2> DataLogStartOption;
    std::array<QSpinBox*, 3> DelayTimeList;
    std::array<QRadioButton*, 3> DataLogEndOption;
    QComboBox* DataLogEndTimeCombo;
    QComboBox* DataLogEndCountCombo;
    QRadioButton* TimerSaveOption;
    QRadioButton* CommonSaveOption;
    QSpinBox* HourList;
    QSpinBox* MinuteList;
    QSpinBox* SecondList;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // Caption-only frames and labels.
    std::array<QGroupBox*, 2> ConfigureFrame;
    std::array<QGroupBox*, 2> Mode_Frame;
    QGroupBox* TimerSave;
    std::array<QLabel*, 4> Function_Label;
    QLabel* Delay_Label;
    QLabel* h_Label;
    QLabel* m_Label;
    QLabel* s_Label;
    QLabel* Label6;
    QLabel* Lable1;
    QLabel* HLabel;
    QLabel* MLabel;
    QLabel* SLabel;

protected:
    void reject() override;

private:
    void buildLayout();
    void ResolutionCombo_Disp();
    // The controls from the committed settings, as the load and Cancel set them.
    void ShowRunSetting();
    void ShowSaveSetting();
    void SelectCombo(QComboBox* combo, int index);
    void SelectOption(const std::array<QRadioButton*, 2>& options, int index);
    void SelectOption(const std::array<QRadioButton*, 3>& options, int index);
    void SetWheels(const std::array<QSpinBox*, 3>& wheels, std::int32_t seconds);
    void SetComboText(QComboBox* combo, const QString& text);
    void ApplyEndRule(QComboBox* box, std::int32_t limit, bool seconds, std::int32_t& target);

    QButtonGroup* startGroup_;
    QButtonGroup* endGroup_;
    bool settingText_ = false;
};

// Shows the dialog modally, loading it first when it is not loaded.
void ShowDataLogFrm(QWidget* owner);
// Unloads the dialog (a datalog project was created or opened).
void UnloadDataLogFrm();
