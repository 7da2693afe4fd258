#pragma once

#include "logger/core/DataDefine.h"
#include "logger/tasks/TaskEditRules.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

// The task editor: one modal dialog for the whole program that adds, inserts or edits a scan task.
// Cancel and Done only hide it, so every control keeps its value for the next opening; closing its
// window unloads it. The shared selectors sit at the top, one settings group per task kind below
// (element k of each control array belongs to kind k; element 4 of the interval spinners is the
// last interval of an Auto task).
//
// Choosing a channel rebuilds the function list and selects its first function; choosing a
// function rebuilds the range and resolution lists, the limit units and resets the limits. A
// selection set from code runs the same chain, once, and only when it changes the selection.
class EditTskFrm : public QDialog {
    Q_OBJECT

public:
    // The dialog, loaded on first use (its load sets it up and prepares it for TaskEditMode).
    static EditTskFrm& Instance();
    // The dialog while it is loaded, else null.
    static EditTskFrm* Loaded();
    static void Unload();

    // What the list's commands set before showing the dialog.
    void PrepareAdd();
    void PrepareInsert();
    // rowText is the list row of the task ("Item" and its code).
    void PrepareEdit(const QString& rowText, const TaskRecord& task);
    // Shows the dialog modally; returns when it is hidden, or unloaded when its window was closed.
    void ShowModal();

    // Sets a list's position as a user's choice would, running its handler when it changes.
    void SelectIndex(QComboBox* combo, int index);

    void ChannelToMeasFunc(int channelPosition);
    void RangeCombo_Disp(const QString& keyword);
    void LimitUnitList_Disp(const QString& keyword);
    void F_Limit_Up_Dn(const QString& keyword);
    bool F_Limit_Calibrate();

    // The trigger list's kinds in a language (Chinese for 0, English otherwise); the kind chosen
    // stays, and no handler runs.
    void SetTriggerCaptions(std::uint8_t language);

    void ChannelCombo_Click();
    void MeasCombo_Click();
    void TriggerCombo_Click();
    void loopcnttext_Change(int index);
    void Alarm_UpOption_Click(int index);
    void Alarm_DnOption_Click(int index);
    void TskCancelButton_Click();
    void ContinueButton_Click();
    void TskDoneButton_Click();

    // The value a spinner shows.
    static int SpinnerValue(const QSpinBox* spinner);

    std::array<QLabel*, 5> Function_Label{};
    QComboBox* ChannelCombo;
    QComboBox* MeasCombo;
    QComboBox* RangeCombo;
    QComboBox* ResolutionCombo;
    QComboBox* TriggerCombo;
    std::array<QGroupBox*, 4> AdvancedFrame{};
    QPushButton* ContinueButton;
    QPushButton* TskDoneButton;
    QPushButton* TskCancelButton;

    std::array<QLabel*, 4> counterlabel{};
    std::array<QComboBox*, 4> loopcnttext{};
    std::array<QLabel*, 4> Interval_Label{};
    std::array<QSpinBox*, 5> HourList{};
    std::array<QSpinBox*, 5> MinuteList{};
    std::array<QSpinBox*, 5> SecondList{};
    std::array<QLabel*, 5> h_Label{};
    std::array<QLabel*, 5> m_Label{};
    std::array<QLabel*, 5> s_Label{};
    std::array<QLabel*, 4> GroupNum_Label{};
    std::array<QSpinBox*, 4> GroupNumList{};
    std::array<QGroupBox*, 4> AlarmFrame{};
    std::array<QFrame*, 4> Frame1{};
    std::array<QFrame*, 4> Frame2{};
    std::array<QLabel*, 4> Alarm_UpLabel{};
    std::array<QRadioButton*, 4> Alarm_UpOption1{};
    std::array<QLineEdit*, 4> Alarm_UpText{};
    std::array<QComboBox*, 4> Alarm_UpUnit{};
    std::array<QRadioButton*, 4> Alarm_UpOption2{};
    std::array<QLabel*, 4> Alarm_DnLabel{};
    std::array<QRadioButton*, 4> Alarm_DnOption1{};
    std::array<QLineEdit*, 4> Alarm_DnText{};
    std::array<QComboBox*, 4> Alarm_DnUnit{};
    std::array<QRadioButton*, 4> Alarm_DnOption2{};

    std::array<QFrame*, 2> AutoTimeFrame{};
    QLabel* LastIntervalLabel;
    QLabel* Label8;
    QDateEdit* AutoDayDTPicker;
    QTimeEdit* AutoTimeDTPicker;
    QFrame* TimerTimeFrame;
    QLabel* startTimeLabel;
    QDateEdit* TimerDayDTPicker;
    QTimeEdit* TimerTimeDTPicker;

    // Set by F_Limit_Up_Dn for the function chosen, read by F_Limit_Calibrate.
    double LimitMax = 0;
    double LimitMin = 0;
    Bilingual LimitRangeMessage;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditTskFrm();
    void Form_Load();
    void Form_Unload();
    void buildControls();
    void layOut();
    void fill();
    void prepareForMode();
    // The kind chosen in TriggerCombo; fallback while none is.
    int triggerKind(int fallback) const;
    void SaveTaskItem(bool keepOpen);
    TaskRecord entryOf(int kind) const;
    void showLimitsDefault();
    void showStoredLimits(int kind, const TaskRecord& task);

    // The limits of the edited task, by kind, while its function is one whose limits the dialog
    // does not set; a change of function drops them.
    std::array<std::optional<TaskParams>, 4> keptLimits_{};
    bool normalising_ = false;
    bool closedByWindow_ = false;
};
