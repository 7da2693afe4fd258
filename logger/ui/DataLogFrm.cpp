/*
 * Runs the datalog settings dialog as one reusable instance kept in loadedForm. Form_Load copies
 * the committed DataLogConfig and DataLogSave into the working copies, fills the lists and then
 * shows the committed values through the same handlers the user's actions run. Each selection made
 * from code therefore cascades: the function fills the range list, the range fills the rate list,
 * and the rate adjusts the stop settings and the end-time list. OK validates and commits the
 * working copies; OK and Cancel hide the dialog through done(), which leaves it loaded, while
 * Escape or the close box lead ShowDataLogFrm to unload it.
 */
#include "logger/ui/DataLogFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/DataLogHead.h"
#include "logger/core/Function.h"
#include "logger/core/MainWindowServices.h"
#include "logger/core/ProjectFile.h"
#include "logger/ui/DataLogLists.h"
#include "logger/ui/RegeditModule.h"
#include "logger/views/MsgFrm.h"
#include "platform/ui/Ui.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Tracks the loaded dialog; the QPointer becomes null once the dialog is deleted, so Loaded and
// ShowDataLogFrm can tell whether it still exists.
QPointer<DataLogFrm> loadedForm;
// Set by OK and Cancel, which hide the dialog; any other way of closing it unloads it.
bool hiddenByButton = false;

// With these two values the channel list reads CH800 through CH816, 17 entries.
constexpr int kChannelCount = 17;
constexpr int kFirstChannelLabel = 800;
// Presets for the end-count box; a typed value is still accepted and goes through the entry rule.
const char* const kEndCountPresets[] = {"100", "500", "1000", "2000", "5000", "10000", "20000"};

// Builds a spin box from 0 to maximum that stops at its ends, so scrolling past 59 minutes does
// not fall back to 0.
QSpinBox* Wheel(int maximum, QWidget* parent) {
    auto* wheel = new QSpinBox(parent);
    wheel->setRange(0, maximum);
    wheel->setWrapping(false);
    return wheel;
}

// Shows an information box whose text and title follow the chosen language; OK uses it for the
// checks that keep the dialog open.
void Prompt(const QString& chinese, const QString& english) {
    platform::ui::MsgBox(LanguageText(chinese, english), platform::ui::Buttons::OK,
                         platform::ui::Icon::Information,
                         LanguageText(QStringLiteral("提示"), QStringLiteral("prompt")));
}

}  // namespace

// Every widget is parented to the dialog, so Qt deletes them with it. The delay wheels allow at
// most 1 hour, 59 minutes and 59 seconds, while the save-interval wheels allow up to 23 hours.
DataLogFrm::DataLogFrm(QWidget* parent)
    : QDialog(parent),
      ChannelCombo(new QComboBox(this)),
      MeasCombo(new QComboBox(this)),
      RangeCombo(new QComboBox(this)),
      ResolutionCombo(new QComboBox(this)),
      DataLogStartOption{new QRadioButton(this), new QRadioButton(this)},
      DelayTimeList{Wheel(1, this), Wheel(59, this), Wheel(59, this)},
      DataLogEndOption{new QRadioButton(this), new QRadioButton(this), new QRadioButton(this)},
      DataLogEndTimeCombo(new QComboBox(this)),
      DataLogEndCountCombo(new QComboBox(this)),
      TimerSaveOption(new QRadioButton(this)),
      CommonSaveOption(new QRadioButton(this)),
      HourList(Wheel(23, this)),
      MinuteList(Wheel(59, this)),
      SecondList(Wheel(59, this)),
      OkButton(new QPushButton(this)),
      CancelButton(new QPushButton(this)),
      ConfigureFrame{new QGroupBox(this), new QGroupBox(this)},
      Mode_Frame{new QGroupBox(this), new QGroupBox(this)},
      TimerSave(new QGroupBox(this)),
      Function_Label{new QLabel(this), new QLabel(this), new QLabel(this), new QLabel(this)},
      Delay_Label(new QLabel(this)),
      h_Label(new QLabel(QStringLiteral("h"), this)),
      m_Label(new QLabel(QStringLiteral("m"), this)),
      s_Label(new QLabel(QStringLiteral("s"), this)),
      Label6(new QLabel(QStringLiteral("S"), this)),
      Lable1(new QLabel(this)),
      HLabel(new QLabel(this)),
      MLabel(new QLabel(this)),
      SLabel(new QLabel(this)),
      startGroup_(new QButtonGroup(this)),
      endGroup_(new QButtonGroup(this)) {
    setWindowTitle(QStringLiteral("DataLog Task"));
    setModal(true);
    loadedForm = this;
    DataLogEndTimeCombo->setEditable(true);
    DataLogEndCountCombo->setEditable(true);
    // NoInsert keeps typed values out of the preset lists; the box only shows the text.
    DataLogEndTimeCombo->setInsertPolicy(QComboBox::NoInsert);
    DataLogEndCountCombo->setInsertPolicy(QComboBox::NoInsert);
    // The end time and count are taken as typed: the presets must not complete "1" to 100.
    DataLogEndTimeCombo->setCompleter(nullptr);
    DataLogEndCountCombo->setCompleter(nullptr);
    // The button-group id equals the array index, which is the value the start and stop handlers
    // store as the mode.
    for (int i = 0; i < 2; ++i)
        startGroup_->addButton(DataLogStartOption[i], i);
    for (int i = 0; i < 3; ++i)
        endGroup_->addButton(DataLogEndOption[i], i);
    buildLayout();
    SetDataLogFrmCaptions(*this, 1);

    // activated fires only for the user's choice, not for setCurrentIndex, so code that selects an
    // entry calls the handler itself through SelectCombo.
    connect(ChannelCombo, &QComboBox::activated, this, &DataLogFrm::ChannelCombo_Click);
    connect(MeasCombo, &QComboBox::activated, this, &DataLogFrm::MeasCombo_Click);
    connect(RangeCombo, &QComboBox::activated, this, &DataLogFrm::RangeCombo_Click);
    connect(ResolutionCombo, &QComboBox::activated, this, &DataLogFrm::ResolutionCombo_Click);
    connect(startGroup_, &QButtonGroup::idClicked, this, &DataLogFrm::DataLogStartOption_Click);
    connect(endGroup_, &QButtonGroup::idClicked, this, &DataLogFrm::DataLogEndOption_Click);
    // valueChanged also fires on setValue, so SetWheels writes the working copies through these
    // handlers.
    for (QSpinBox* wheel : DelayTimeList)
        connect(wheel, &QSpinBox::valueChanged, this, &DataLogFrm::DelayTimeList_Scroll);
    for (QSpinBox* wheel : {HourList, MinuteList, SecondList})
        connect(wheel, &QSpinBox::valueChanged, this, &DataLogFrm::SaveList_Scroll);
    // textEdited fires only for typing, once per keystroke, so every keystroke is clamped by the
    // entry rule; setEditText from code does not reach it.
    connect(DataLogEndTimeCombo->lineEdit(), &QLineEdit::textEdited, this,
            &DataLogFrm::DataLogEndTimeCombo_Change);
    connect(DataLogEndCountCombo->lineEdit(), &QLineEdit::textEdited, this,
            &DataLogFrm::DataLogEndCountCombo_Change);
    // Picking a preset runs the entry rule first and then reads the number back from the rewritten
    // text.
    connect(DataLogEndTimeCombo, &QComboBox::textActivated, this, [this] {
        DataLogEndTimeCombo_Change();
        DataLogEndTimeCombo_Click();
    });
    connect(DataLogEndCountCombo, &QComboBox::textActivated, this, [this] {
        DataLogEndCountCombo_Change();
        DataLogEndCountCombo_Click();
    });
    connect(TimerSaveOption, &QRadioButton::clicked, this, &DataLogFrm::TimerSaveOption_Click);
    connect(CommonSaveOption, &QRadioButton::clicked, this, &DataLogFrm::CommonSaveOption_Click);
    connect(OkButton, &QPushButton::clicked, this, &DataLogFrm::OkButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &DataLogFrm::CancelButton_Click);
    OkButton->setDefault(true);
}

DataLogFrm::~DataLogFrm() = default;

DataLogFrm* DataLogFrm::Loaded() {
    return loadedForm;
}

// The start grid puts the delay label in column 0 and the hour, minute and second wheels in
// columns 1, 3 and 5 with their unit labels after them, so the two option rows span all 7 columns.
void DataLogFrm::buildLayout() {
    auto* function = new QGridLayout(ConfigureFrame[0]);
    const std::array<QComboBox*, 4> lists = {ChannelCombo, MeasCombo, RangeCombo, ResolutionCombo};
    for (int i = 0; i < 4; ++i) {
        function->addWidget(Function_Label[i], i, 0);
        function->addWidget(lists[i], i, 1);
    }
    function->setColumnStretch(1, 1);

    auto* start = new QGridLayout(Mode_Frame[0]);
    start->addWidget(DataLogStartOption[0], 0, 0, 1, 7);
    start->addWidget(DataLogStartOption[1], 1, 0, 1, 7);
    start->addWidget(Delay_Label, 2, 0);
    const std::array<QLabel*, 3> units = {h_Label, m_Label, s_Label};
    for (int i = 0; i < 3; ++i) {
        start->addWidget(DelayTimeList[i], 2, 1 + 2 * i);
        start->addWidget(units[i], 2, 2 + 2 * i);
    }

    auto* stop = new QGridLayout(Mode_Frame[1]);
    stop->addWidget(DataLogEndOption[0], 0, 0);
    stop->addWidget(DataLogEndTimeCombo, 0, 1);
    stop->addWidget(Label6, 0, 2);
    stop->addWidget(DataLogEndOption[1], 1, 0);
    stop->addWidget(DataLogEndCountCombo, 1, 1);
    stop->addWidget(DataLogEndOption[2], 2, 0);
    stop->setColumnStretch(1, 1);

    auto* mode = new QHBoxLayout(ConfigureFrame[1]);
    mode->addWidget(Mode_Frame[0]);
    mode->addWidget(Mode_Frame[1]);

    auto* save = new QGridLayout(TimerSave);
    save->addWidget(CommonSaveOption, 0, 0);
    save->addWidget(TimerSaveOption, 1, 0);
    save->addWidget(Lable1, 1, 1);
    const std::array<QSpinBox*, 3> saveWheels = {HourList, MinuteList, SecondList};
    const std::array<QLabel*, 3> saveUnits = {HLabel, MLabel, SLabel};
    for (int i = 0; i < 3; ++i) {
        save->addWidget(saveWheels[i], 1, 2 + 2 * i);
        save->addWidget(saveUnits[i], 1, 3 + 2 * i);
    }
    // Column 8 takes the spare width, keeping the save wheels packed beside their label.
    save->setColumnStretch(8, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ConfigureFrame[0]);
    layout->addWidget(ConfigureFrame[1]);
    layout->addWidget(TimerSave);
    layout->addLayout(buttons);
}

void DataLogFrm::Form_Load() {
    SetDataLogFrmCaptions();
    // The working copies start from the committed settings because the handlers that run while the
    // controls are filled read and adjust them, for example ResolutionCombo_Disp clamps the
    // working rate index.
    DataLogConfigEdit = DataLogConfig;
    DataLogSaveEdit = DataLogSave;

    {
        // Signals are blocked while the list is rebuilt; ShowRunSetting makes the selection
        // afterwards through SelectCombo.
        const QSignalBlocker block(ChannelCombo);
        ChannelCombo->clear();
        for (int i = 0; i < kChannelCount; ++i)
            ChannelCombo->addItem(QStringLiteral("CH") + QString::number(kFirstChannelLabel + i));
    }
    {
        const QSignalBlocker block(MeasCombo);
        MeasCombo->clear();
        MeasCombo->addItems(DataLogFunctionEntries());
    }
    {
        const QSignalBlocker block(DataLogEndCountCombo);
        DataLogEndCountCombo->clear();
        for (const char* preset : kEndCountPresets)
            DataLogEndCountCombo->addItem(QString::fromLatin1(preset));
    }
    ShowRunSetting();
    ShowSaveSetting();
    SaveTimerEnabled = DataLogSave.TimerSave;

    // What the handlers wrote while the controls were filled is dropped.
    DataLogConfigEdit = DataLogConfig;
    DataLogSaveEdit = DataLogSave;
}

// The function is chosen first, since its handler rebuilds the range and rate lists and selects
// defaults; only then does the committed range replace the default. Selecting the range rebuilds
// the rate list, whose handler readjusts the stop setting, so the stop option is chosen after it.
void DataLogFrm::ShowRunSetting() {
    const DataLogConfigRecord& active = DataLogConfig;
    SelectCombo(ChannelCombo, active.Channel);
    // Choosing the function puts its default range into the working copy, so the range shown is
    // taken from the active settings.
    SelectCombo(MeasCombo, DataLogFunctionEntry(active.MeasFunc));
    SelectCombo(RangeCombo, active.Range);
    SelectOption(DataLogStartOption, active.StartMode);
    SelectOption(DataLogEndOption, active.StopMode);
    // The end count goes through the entry rule, so a committed count outside 1 to
    // GetDatalogMaxCount() is shown clamped, with a notice.
    SetEndCountText(QString::number(active.EndCount));
    // A delay of 3725 seconds shows as 1 h 2 min 5 s and is written back to the working copy by
    // DelayTimeList_Scroll.
    SetWheels(DelayTimeList, active.TriggerDelay);
}

void DataLogFrm::ShowSaveSetting() {
    // Any value other than FlagFalse counts as timed saving.
    const bool timed = DataLogSave.TimerSave != FlagFalse;
    TimerSaveOption->setChecked(timed);
    CommonSaveOption->setChecked(!timed);
    // The wheels always show the kept interval, so what is shown is what a later switch to timed
    // saving commits.
    SetWheels({HourList, MinuteList, SecondList}, DataLogSave.IntervalSeconds);
    for (QSpinBox* wheel : {HourList, MinuteList, SecondList})
        wheel->setEnabled(timed);
}

// An index outside the list, such as -1 from DataLogFunctionEntry or any index into an empty list,
// selects nothing and runs no handler. Otherwise the matching handler is called once directly,
// whether or not the index changed.
void DataLogFrm::SelectCombo(QComboBox* combo, int index) {
    if (index < 0 || index >= combo->count()) return;
    {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
    if (combo == ChannelCombo)
        ChannelCombo_Click();
    else if (combo == MeasCombo)
        MeasCombo_Click();
    else if (combo == RangeCombo)
        RangeCombo_Click();
    else if (combo == ResolutionCombo)
        ResolutionCombo_Click();
}

// Exclusivity is turned off so every button, the checked one included, can be unchecked; an
// out-of-range index leaves all unchecked and stores nothing. setChecked does not emit idClicked,
// so the handler is called here.
void DataLogFrm::SelectOption(const std::array<QRadioButton*, 2>& options, int index) {
    startGroup_->setExclusive(false);
    for (int i = 0; i < 2; ++i)
        options[i]->setChecked(i == index);
    startGroup_->setExclusive(true);
    if (index >= 0 && index < 2) DataLogStartOption_Click(index);
}

// Works like the two-button version for the stop options; the handler it runs may refuse the
// infinite stop and set the buttons back.
void DataLogFrm::SelectOption(const std::array<QRadioButton*, 3>& options, int index) {
    endGroup_->setExclusive(false);
    for (int i = 0; i < 3; ++i)
        options[i]->setChecked(i == index);
    endGroup_->setExclusive(true);
    if (index >= 0 && index < 3) DataLogEndOption_Click(index);
}

// Each setValue runs the connected scroll handler, which recomputes the total from all three
// wheels, so the working copy holds the full value after the third call. 3725 gives 1, 2 and 5; a
// part above a wheel's maximum is clamped by the spin box.
void DataLogFrm::SetWheels(const std::array<QSpinBox*, 3>& wheels, std::int32_t seconds) {
    const HmsParts parts = SplitSeconds(seconds);
    wheels[0]->setValue(parts.Hours);
    wheels[1]->setValue(parts.Minutes);
    wheels[2]->setValue(parts.Seconds);
}

// Signals are blocked so the rewrite does not count as an edit; callers that need the entry rule
// run it themselves, as SetEndTimeText does.
void DataLogFrm::SetComboText(QComboBox* combo, const QString& text) {
    const QSignalBlocker block(combo);
    combo->setEditText(text);
}

// For an unknown keyword the list is empty, SelectCombo rejects the default index and the working
// range keeps its value; the list is enabled either way.
void DataLogFrm::RangeCombo_Disp(const QString& keyword) {
    {
        const QSignalBlocker block(RangeCombo);
        RangeCombo->clear();
        RangeCombo->addItems(DataLogRangeEntries(keyword, RangeSet));
    }
    SelectCombo(RangeCombo, DataLogDefaultRange(keyword));
    RangeCombo->setEnabled(true);
}

// The working rate index is lowered to the last rate the function and range allow before the list
// is built: with last 3, a stored 5 becomes 3 and the list holds rates 0 to 3. Selecting it runs
// ResolutionCombo_Click, so a new range also refreshes the stop settings.
void DataLogFrm::ResolutionCombo_Disp() {
    DataLogConfigRecord& edit = DataLogConfigEdit;
    const int last = LastAllowedRate(edit.MeasFunc, edit.Range, RangeSet);
    if (edit.RateIndex > last) edit.RateIndex = static_cast<std::int16_t>(last);
    {
        const QSignalBlocker block(ResolutionCombo);
        ResolutionCombo->clear();
        for (std::int16_t rate = 0; rate <= last; ++rate)
            ResolutionCombo->addItem(SampleRateName(rate));
    }
    SelectCombo(ResolutionCombo, edit.RateIndex);
}

void DataLogFrm::ChannelCombo_Click() {
    // The list position is the stored channel index, 0 for CH800.
    DataLogConfigEdit.Channel = static_cast<std::int16_t>(ChannelCombo->currentIndex());
}

// The list position maps back to a function code, and the shown name is the keyword for the range
// list. When that list is empty no range gets selected, so the call after it is the one that
// rebuilds the rate list.
void DataLogFrm::MeasCombo_Click() {
    DataLogConfigEdit.MeasFunc =
        DataLogMeasIndexToFunction(static_cast<std::int16_t>(MeasCombo->currentIndex()));
    RangeCombo_Disp(MeasCombo->currentText());
    ResolutionCombo_Disp();
}

void DataLogFrm::RangeCombo_Click() {
    DataLogConfigEdit.Range = static_cast<std::int16_t>(RangeCombo->currentIndex());
    ResolutionCombo_Disp();
}

// AdjustDatalogStopSetting may change the working stop settings for the new rate; the stop option
// is then reselected from the working stop mode, which repeats the infinite-stop check, and the
// end-time list is refilled through the DataLogStopBoxes methods.
void DataLogFrm::ResolutionCombo_Click() {
    DataLogConfigEdit.RateIndex = static_cast<std::int16_t>(ResolutionCombo->currentIndex());
    AdjustDatalogStopSetting(*this);
    SelectOption(DataLogEndOption, DataLogConfigEdit.StopMode);
    FillEndTimeCombo(*this);
}

void DataLogFrm::DataLogStartOption_Click(int index) {
    DataLogConfigEdit.StartMode = static_cast<std::uint8_t>(index);
}

// 1 h 2 min 5 s gives 3725; the wheel limits keep the sum at most 7199, within int16.
void DataLogFrm::DelayTimeList_Scroll() {
    DataLogConfigEdit.TriggerDelay =
        static_cast<std::int16_t>(3600 * DelayTimeList[0]->value() +
                                  60 * DelayTimeList[1]->value() + DelayTimeList[2]->value());
}

// A stop option is stored unless it is the infinite stop and the current rate does not allow it.
// On refusal the clicked button is already checked, so the buttons are set back to the stored mode
// with exclusivity off, which lets the clicked one be unchecked.
void DataLogFrm::DataLogEndOption_Click(int index) {
    if (index != StopInfinite || RateAllowsInfinite(DataLogConfigEdit.RateIndex)) {
        DataLogConfigEdit.StopMode = static_cast<std::uint8_t>(index);
        return;
    }
    platform::ui::MsgBox(
        LanguageText(QStringLiteral("当前采样率不可用!"), QStringLiteral("Rate > 1kSa/s,Disable!")),
        platform::ui::Buttons::OK, platform::ui::Icon::Exclamation, Warnning());
    endGroup_->setExclusive(false);
    for (int i = 0; i < 3; ++i)
        DataLogEndOption[i]->setChecked(i == DataLogConfigEdit.StopMode);
    endGroup_->setExclusive(true);
}

// Reads the box text, clamps it to 1..limit with ApplyEntryRule, shows a notice when clamped,
// writes the result back and stores it in target. With limit 1000, typing 0 shows the minimum
// notice and the box reads 1; clearing the box also gives 1, as text without digits parses as 0.
void DataLogFrm::ApplyEndRule(QComboBox* box, std::int32_t limit, bool seconds,
                              std::int32_t& target) {
    // The rule rewrites the box, which must not run the rule again.
    if (settingText_) return;
    settingText_ = true;
    const EntryResult result = ApplyEntryRule(box->currentText(), limit);
    if (result.Shown != EntryResult::Notice::None)
        platform::ui::MsgBox(EntryNotice(result, limit, seconds, LanguageIndex),
                             platform::ui::Buttons::OK, platform::ui::Icon::Exclamation,
                             Warnning());
    // The box is rewritten even without a notice, so "12.6" becomes "13" and "-5" becomes "5".
    SetComboText(box, QString::number(result.Value));
    target = result.Value;
    settingText_ = false;
}

void DataLogFrm::DataLogEndTimeCombo_Change() {
    ApplyEndRule(DataLogEndTimeCombo, GetDatalogMaxEndTime(), true, DataLogConfigEdit.EndTime);
}

// The text is read after the rule has rewritten the box, so it holds the clamped value.
void DataLogFrm::DataLogEndTimeCombo_Click() {
    DataLogConfigEdit.EndTime =
        static_cast<std::int32_t>(LeadingDecimalNumber(DataLogEndTimeCombo->currentText()));
}

void DataLogFrm::DataLogEndCountCombo_Change() {
    ApplyEndRule(DataLogEndCountCombo, GetDatalogMaxCount(), false, DataLogConfigEdit.EndCount);
}

void DataLogFrm::DataLogEndCountCombo_Click() {
    DataLogConfigEdit.EndCount =
        static_cast<std::int32_t>(LeadingDecimalNumber(DataLogEndCountCombo->currentText()));
}

// clear() on an editable box empties its text, so the end time shown is put back.
void DataLogFrm::ClearEndTimeList() {
    const QSignalBlocker block(DataLogEndTimeCombo);
    const QString text = DataLogEndTimeCombo->currentText();
    DataLogEndTimeCombo->clear();
    DataLogEndTimeCombo->setEditText(text);
}

// Adding to an empty list selects the new entry and replaces the edit text, so the shown text is
// restored.
void DataLogFrm::AddEndTimeItem(const QString& text) {
    const QSignalBlocker block(DataLogEndTimeCombo);
    const QString shown = DataLogEndTimeCombo->currentText();
    DataLogEndTimeCombo->addItem(text);
    DataLogEndTimeCombo->setEditText(shown);
}

// The rule then clamps the text and stores the end time in the working copy.
void DataLogFrm::SetEndTimeText(const QString& text) {
    SetComboText(DataLogEndTimeCombo, text);
    DataLogEndTimeCombo_Change();
}

void DataLogFrm::SetEndCountText(const QString& text) {
    SetComboText(DataLogEndCountCombo, text);
    DataLogEndCountCombo_Change();
}

void DataLogFrm::TimerSaveOption_Click() {
    DataLogSaveEdit.TimerSave = FlagTrue;
    for (QSpinBox* wheel : {HourList, MinuteList, SecondList})
        wheel->setEnabled(true);
}

void DataLogFrm::CommonSaveOption_Click() {
    DataLogSaveEdit.TimerSave = FlagFalse;
    for (QSpinBox* wheel : {HourList, MinuteList, SecondList})
        wheel->setEnabled(false);
}

// 0 h 30 min 0 s gives 1800 seconds.
void DataLogFrm::SaveList_Scroll() {
    DataLogSaveEdit.IntervalSeconds =
        3600 * HourList->value() + 60 * MinuteList->value() + SecondList->value();
}

// The end time is read from the box text, and only when stopping by time; 0, or a value that is
// not a multiple of a slow rate's reading interval, keeps the dialog open. A trigger delay above
// MaxTriggerDelay does the same.
void DataLogFrm::OkButton_Click() {
    if (DataLogConfigEdit.StopMode == StopTime) {
        const auto endTime =
            static_cast<std::int32_t>(LeadingDecimalNumber(DataLogEndTimeCombo->currentText()));
        if (!IsEndTimeAccepted(endTime, DataLogConfigEdit.RateIndex)) {
            Prompt(
                QStringLiteral("结束时间必须设为单次触发时间的整数倍！"),
                QStringLiteral("End time must be set as integral times as single trigger time!"));
            return;
        }
    }
    if (DataLogConfigEdit.TriggerDelay > MaxTriggerDelay) {
        Prompt(QStringLiteral("触发延时范围为0到3600秒！"),
               QStringLiteral("Trig delay is from 0 to 3600s!"));
        return;
    }

    // ItemNo is set to 1 on every commit.
    DataLogConfig = DataLogConfigEdit;
    DataLogConfig.ItemNo = 1;
    DataLogSave = DataLogSaveEdit;
    SetSaveTimerFromConfig(DataLogSave);

    // The flag is set before done() so that ShowDataLogFrm, which continues after the modal loop
    // ends, keeps the hidden dialog loaded.
    hiddenByButton = true;
    done(QDialog::Accepted);

    // Without main-window services the refresh is skipped; the status message and the project flag
    // are still set.
    if (MainWindowServices* main = MainServices()) {
        main->RefreshTaskTree();
        main->RefreshTextList(false);
    }
    MessageLogSetStatus(QStringLiteral("添加任务成功！"), QStringLiteral("Add task successfully!"));
    ProjectModified = FlagTrue;
}

// Hides first, then puts the working copies and the controls back to the committed settings, so
// the next ShowDataLogFrm, which skips Form_Load for a loaded dialog, shows them. The Show methods
// run handlers that write the working copies again, now from committed values.
void DataLogFrm::CancelButton_Click() {
    hiddenByButton = true;
    done(QDialog::Rejected);
    DataLogConfigEdit = DataLogConfig;
    DataLogSaveEdit = DataLogSave;
    ShowSaveSetting();
    ShowRunSetting();
}

void DataLogFrm::reject() {
    // Escape and the window's close box: nothing is committed and the dialog is unloaded.
    hiddenByButton = false;
    QDialog::reject();
}

// A loaded dialog is reused without Form_Load and keeps its lists and working copies; a new one is
// parented to the main widget's window when there is one, otherwise to the owner's. loadedForm is
// checked again after the modal run, since the dialog may have been deleted while it was open.
void ShowDataLogFrm(QWidget* owner) {
    if (!loadedForm) {
        QWidget* parent = MainWidget() ? MainWidget() : owner;
        auto* form = new DataLogFrm(parent ? parent->window() : nullptr);
        form->Form_Load();
    }
    // The flag is reset so an earlier OK or Cancel cannot keep a dialog that was closed with
    // Escape.
    hiddenByButton = false;
    platform::ui::RunModal(*loadedForm);
    if (loadedForm && !hiddenByButton) UnloadDataLogFrm();
}

// Deleting through the QPointer clears loadedForm; with no loaded dialog nothing is deleted.
void UnloadDataLogFrm() {
    delete loadedForm.data();
}
