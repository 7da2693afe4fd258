/*
 * A modal dialog for the scan run settings (automatic start and end, table loop interval, manual
 * and external execution rules, trigger edge) and for timed saving. Form_Load copies the committed
 * ScanRunConfig and ScanSave into the edit copies ScanRunConfigEdit and ScanSaveEdit, then sets
 * the controls from the committed values. Each control handler writes only into the edit copies.
 * OK copies the edits back, re-sets the save timer and marks the project modified; Cancel leaves
 * the committed settings as they were. While ConfigLoading is set, some handlers return at once so
 * that setting the controls does not count as an edit.
 */
#include "logger/ui/ConfigureFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/DateBoxes.h"
#include "logger/core/Function.h"
#include "logger/core/MainWindowServices.h"
#include "logger/core/ProjectFile.h"
#include "logger/ui/DataLogLists.h"
#include "logger/ui/RegeditModule.h"
#include "logger/ui/ScanRunRules.h"
#include "platform/ui/Ui.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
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
#include <QTimeEdit>
#include <QVBoxLayout>

// Set to FlagTrue only for the length of Form_Load. AutoEndOption_Click, AutoInterCombo_Scroll and
// SaveList_Scroll return at once while it is set.
std::int16_t ConfigLoading = FlagFalse;

namespace {

// A QPointer clears itself when the dialog is destroyed, so Loaded returns null once the form
// created in ShowConfigureFrm goes out of scope.
QPointer<ConfigureFrm> openForm;

// The loop-count presets, refilled into AutoEndCombo on each Form_Load.
const char* const kLoopPresets[] = {"1", "10", "20", "50", "100"};

// A spin box from 0 to maximum. The loop-interval hours stop at 8, while the save-interval hours
// stop at 23.
QSpinBox* Wheel(int maximum, QWidget* parent) {
    auto* wheel = new QSpinBox(parent);
    wheel->setRange(0, maximum);
    return wheel;
}

QDateEdit* DatePicker(QWidget* parent) {
    auto* picker = new QDateEdit(parent);
    picker->setDateRange(FirstPickerDate(), LastPickerDate());
    picker->setCalendarPopup(true);
    FitDateBox(*picker);
    return picker;
}

QTimeEdit* TimePicker(QWidget* parent) {
    auto* picker = new QTimeEdit(parent);
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return picker;
}

// Exclusivity is turned off first, because an exclusive group will not uncheck its checked button.
// An index outside 0 to N - 1 then leaves every option unchecked. setChecked does not emit
// clicked, so the click handlers do not run.
template <std::size_t N>
void Check(QButtonGroup* group, const std::array<QRadioButton*, N>& options, int index) {
    group->setExclusive(false);
    for (int i = 0; i < static_cast<int>(N); ++i)
        options[i]->setChecked(i == index);
    group->setExclusive(true);
}

}  // namespace

ConfigureFrm::ConfigureFrm(QWidget* parent)
    : QDialog(parent),
      ConfigureFrame{new QGroupBox(this), new QGroupBox(this), new QGroupBox(this)},
      Auto_SubFrame{new QGroupBox(this), new QGroupBox(this), new QGroupBox(this)},
      AutoStartOption{new QRadioButton(this), new QRadioButton(this)},
      AutoStartDTPicker{DatePicker(this), TimePicker(this)},
      AutoEndOption{new QRadioButton(this), new QRadioButton(this), new QRadioButton(this)},
      Label2(new QLabel(QStringLiteral("Press Button"), this)),
      AutoEndDTPicker{DatePicker(this), TimePicker(this)},
      AutoEndCombo(new QComboBox(this)),
      Times_Label(new QLabel(this)),
      AutoInterCombo{Wheel(8, this), Wheel(59, this), Wheel(59, this)},
      Label4{new QLabel(this), new QLabel(this), new QLabel(this)},
      Manual_Label(new QLabel(this)),
      ManualOption{new QRadioButton(this), new QRadioButton(this), new QRadioButton(this)},
      Ext_Label(new QLabel(this)),
      ExtOption{new QRadioButton(this), new QRadioButton(this), new QRadioButton(this)},
      ExtTriggerCombo(new QComboBox(this)),
      TimerSave(new QGroupBox(this)),
      TimerSaveOption(new QRadioButton(this)),
      CommonSaveOption(new QRadioButton(this)),
      CHourList(Wheel(23, this)),
      CMinuteList(Wheel(59, this)),
      CSecondList(Wheel(59, this)),
      HLabel(new QLabel(this)),
      MLabel(new QLabel(this)),
      SLabel(new QLabel(this)),
      Label1(new QLabel(this)),
      OkButton(new QPushButton(this)),
      CancelButton(new QPushButton(this)),
      startGroup_(new QButtonGroup(this)),
      endGroup_(new QButtonGroup(this)),
      manualGroup_(new QButtonGroup(this)),
      extGroup_(new QButtonGroup(this)) {
    setWindowTitle(QStringLiteral("Configure"));
    setModal(true);
    // Loaded finds the dialog through this pointer while the dialog is alive.
    openForm = this;
    AutoEndCombo->setEditable(true);
    AutoEndCombo->setInsertPolicy(QComboBox::NoInsert);
    // A number is taken as typed: the presets must not complete "5" to 50.
    AutoEndCombo->setCompleter(nullptr);
    // Only the Timer and Loop ends can be chosen; a stored end by button stays until one is.
    AutoEndOption[0]->setText(QStringLiteral("Press Button"));
    // The button-end option stays in endGroup_ with id 0, so a stored AutoEndMode of 0 is still
    // checked even though no one can see or click it.
    AutoEndOption[0]->hide();
    Label2->hide();
    // Each button's id equals its list position, so idClicked hands the handlers the mode value to
    // store directly.
    for (int i = 0; i < 2; ++i)
        startGroup_->addButton(AutoStartOption[i], i);
    for (int i = 0; i < 3; ++i) {
        endGroup_->addButton(AutoEndOption[i], i);
        manualGroup_->addButton(ManualOption[i], i);
        extGroup_->addButton(ExtOption[i], i);
    }
    buildLayout();
    SetConfigureFrmCaptions(*this, 1);

    connect(startGroup_, &QButtonGroup::idClicked, this, &ConfigureFrm::AutoStartOption_Click);
    connect(endGroup_, &QButtonGroup::idClicked, this, &ConfigureFrm::AutoEndOption_Click);
    connect(manualGroup_, &QButtonGroup::idClicked, this, &ConfigureFrm::ManualOption_Click);
    connect(extGroup_, &QButtonGroup::idClicked, this, &ConfigureFrm::ExtOption_Click);
    for (QDateTimeEdit* picker : AutoStartDTPicker)
        connect(picker, &QDateTimeEdit::dateTimeChanged, this,
                &ConfigureFrm::AutoStartDTPicker_Change);
    for (QDateTimeEdit* picker : AutoEndDTPicker)
        connect(picker, &QDateTimeEdit::dateTimeChanged, this,
                &ConfigureFrm::AutoEndDTPicker_Change);
    // Leaving the edited text and picking a preset both end in the same normalising handler.
    connect(AutoEndCombo->lineEdit(), &QLineEdit::editingFinished, this,
            &ConfigureFrm::AutoEndCombo_LostFocus);
    connect(AutoEndCombo, &QComboBox::activated, this, &ConfigureFrm::AutoEndCombo_LostFocus);
    for (QSpinBox* wheel : AutoInterCombo)
        connect(wheel, &QSpinBox::valueChanged, this, &ConfigureFrm::AutoInterCombo_Scroll);
    connect(ExtTriggerCombo, &QComboBox::activated, this, &ConfigureFrm::ExtTriggerCombo_Change);
    connect(TimerSaveOption, &QRadioButton::clicked, this, &ConfigureFrm::TimerSaveOption_Click);
    connect(CommonSaveOption, &QRadioButton::clicked, this, &ConfigureFrm::CommonSaveOption_Click);
    for (QSpinBox* wheel : {CHourList, CMinuteList, CSecondList})
        connect(wheel, &QSpinBox::valueChanged, this, &ConfigureFrm::SaveList_Scroll);
    connect(OkButton, &QPushButton::clicked, this, &ConfigureFrm::OkButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &ConfigureFrm::CancelButton_Click);
    // Enter in the dialog presses OK.
    OkButton->setDefault(true);
}

ConfigureFrm::~ConfigureFrm() = default;

ConfigureFrm* ConfigureFrm::Loaded() {
    return openForm;
}

void ConfigureFrm::buildLayout() {
    auto* start = new QGridLayout(Auto_SubFrame[0]);
    start->addWidget(AutoStartOption[0], 0, 0, 1, 2);
    start->addWidget(AutoStartOption[1], 1, 0, 1, 2);
    start->addWidget(AutoStartDTPicker[0], 2, 0);
    start->addWidget(AutoStartDTPicker[1], 2, 1);

    auto* stop = new QGridLayout(Auto_SubFrame[1]);
    stop->addWidget(AutoEndOption[0], 0, 0);
    stop->addWidget(Label2, 0, 1);
    stop->addWidget(AutoEndOption[1], 1, 0, 1, 2);
    stop->addWidget(AutoEndDTPicker[0], 2, 0);
    stop->addWidget(AutoEndDTPicker[1], 2, 1);
    stop->addWidget(AutoEndOption[2], 3, 0);
    auto* loops = new QHBoxLayout;
    loops->addWidget(AutoEndCombo, 1);
    loops->addWidget(Times_Label);
    stop->addLayout(loops, 3, 1);

    auto* interval = new QHBoxLayout(Auto_SubFrame[2]);
    for (int i = 0; i < 3; ++i) {
        interval->addWidget(AutoInterCombo[i]);
        interval->addWidget(Label4[i]);
    }
    interval->addStretch();

    auto* autoTable = new QGridLayout(ConfigureFrame[0]);
    autoTable->addWidget(Auto_SubFrame[0], 0, 0);
    autoTable->addWidget(Auto_SubFrame[1], 0, 1);
    autoTable->addWidget(Auto_SubFrame[2], 1, 0, 1, 2);

    auto* manual = new QVBoxLayout(ConfigureFrame[1]);
    manual->addWidget(Manual_Label);
    for (QRadioButton* option : ManualOption)
        manual->addWidget(option);
    manual->addStretch();

    auto* ext = new QVBoxLayout(ConfigureFrame[2]);
    ext->addWidget(Ext_Label);
    for (QRadioButton* option : ExtOption)
        ext->addWidget(option);
    ext->addWidget(ExtTriggerCombo);
    ext->addStretch();

    auto* save = new QGridLayout(TimerSave);
    save->addWidget(CommonSaveOption, 0, 0);
    save->addWidget(TimerSaveOption, 1, 0);
    save->addWidget(Label1, 1, 1);
    const std::array<QSpinBox*, 3> lists = {CHourList, CMinuteList, CSecondList};
    const std::array<QLabel*, 3> units = {HLabel, MLabel, SLabel};
    for (int i = 0; i < 3; ++i) {
        save->addWidget(lists[i], 1, 2 + 2 * i);
        save->addWidget(units[i], 1, 3 + 2 * i);
    }
    save->setColumnStretch(8, 1);

    auto* tables = new QHBoxLayout;
    tables->addWidget(ConfigureFrame[1]);
    tables->addWidget(ConfigureFrame[2]);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ConfigureFrame[0]);
    layout->addLayout(tables);
    layout->addWidget(TimerSave);
    layout->addLayout(buttons);
}

// Must run before the dialog is shown, as ShowConfigureFrm does; before it, the edit copies and
// the controls do not match the committed settings.
void ConfigureFrm::Form_Load() {
    ConfigLoading = FlagTrue;
    SetConfigureFrmCaptions();
    ScanRunConfigEdit = ScanRunConfig;
    ScanSaveEdit = ScanSave;
    {
        const QSignalBlocker block(AutoEndCombo);
        AutoEndCombo->clear();
        for (const char* preset : kLoopPresets)
            AutoEndCombo->addItem(QString::fromLatin1(preset));
    }
    // The spin boxes emit valueChanged as they are set, but their handlers return during the load.
    // The date and time pickers' handlers do not return and write into ScanRunConfigEdit.
    ShowCommitted();
    // The handlers that do not wait for the load may have written while the controls were set.
    ScanRunConfigEdit = ScanRunConfig;
    ScanSaveEdit = ScanSave;
    ConfigLoading = FlagFalse;
}

// Reads the committed records, never the edit copies, so the controls show what OK last stored.
void ConfigureFrm::ShowCommitted() {
    const ScanRunConfigRecord& run = ScanRunConfig;
    Check(startGroup_, AutoStartOption, run.AutoStartMode);
    AutoStartDTPicker[0]->setDate(PickerDate(run.AutoStartTime));
    AutoStartDTPicker[1]->setTime(PickerTime(run.AutoStartTime));
    Check(endGroup_, AutoEndOption, run.AutoEndMode);
    AutoEndDTPicker[0]->setDate(PickerDate(run.AutoEndTime));
    AutoEndDTPicker[1]->setTime(PickerTime(run.AutoEndTime));
    {
        const QSignalBlocker block(AutoEndCombo);
        AutoEndCombo->setEditText(QString::number(run.AutoLoopCount));
    }
    const HmsParts loop = SplitSeconds(run.TableLoopInterval);
    AutoInterCombo[0]->setValue(loop.Hours);
    AutoInterCombo[1]->setValue(loop.Minutes);
    AutoInterCombo[2]->setValue(loop.Seconds);
    Check(manualGroup_, ManualOption, run.ManualExecRule);
    Check(extGroup_, ExtOption, run.ExtExecRule);
    {
        const QSignalBlocker block(ExtTriggerCombo);
        ExtTriggerCombo->setCurrentIndex(run.ExtTriggerEdge);
    }

    const bool timed = ScanSave.TimerSave != FlagFalse;
    TimerSaveOption->setChecked(timed);
    CommonSaveOption->setChecked(!timed);
    // The lists always show the kept interval, so what is shown is what a later switch to timed
    // saving commits.
    const HmsParts save = SplitSeconds(ScanSave.IntervalSeconds);
    CHourList->setValue(save.Hours);
    CMinuteList->setValue(save.Minutes);
    CSecondList->setValue(save.Seconds);
    SetSaveListsEnabled(timed);
}

void ConfigureFrm::SetSaveListsEnabled(bool enabled) {
    for (QSpinBox* list : {CHourList, CMinuteList, CSecondList})
        list->setEnabled(enabled);
}

// When the timed start is chosen, the time the pickers show is stored at once, even if the pickers
// are never touched.
void ConfigureFrm::AutoStartOption_Click(int index) {
    ScanRunConfigEdit.AutoStartMode = static_cast<std::int16_t>(index);
    if (index == ScanStartAtTime) AutoStartDTPicker_Change();
}

void ConfigureFrm::AutoStartDTPicker_Change() {
    ScanRunConfigEdit.AutoStartTime =
        PickedSeconds(AutoStartDTPicker[0]->date(), AutoStartDTPicker[1]->time());
}

// A click on the timed end stores the pickers' time; a click on the loop end normalises and stores
// the box's count.
void ConfigureFrm::AutoEndOption_Click(int index) {
    if (ConfigLoading) return;
    ScanRunConfigEdit.AutoEndMode = static_cast<std::int16_t>(index);
    if (index == ScanEndAtTime) AutoEndDTPicker_Change();
    // The box is held within its range here too, so a count typed and never left is no less
    // checked than one the box let go of.
    if (index == ScanEndAfterLoops) AutoEndCombo_LostFocus();
}

void ConfigureFrm::AutoEndDTPicker_Change() {
    ScanRunConfigEdit.AutoEndTime =
        PickedSeconds(AutoEndDTPicker[0]->date(), AutoEndDTPicker[1]->time());
}

// The box is rewritten with the normalised count while its signals are blocked, so the rewrite
// does not set off this handler again. The count is then stored.
void ConfigureFrm::AutoEndCombo_LostFocus() {
    const std::int32_t count = NormaliseLoopCount(AutoEndCombo->currentText());
    {
        const QSignalBlocker block(AutoEndCombo);
        AutoEndCombo->setEditText(QString::number(count));
    }
    ScanRunConfigEdit.AutoLoopCount = count;
}

// The three wheels are combined into seconds on every change, so the stored interval always
// matches all three wheels.
void ConfigureFrm::AutoInterCombo_Scroll() {
    if (ConfigLoading) return;
    ScanRunConfigEdit.TableLoopInterval = HmsToSeconds(
        AutoInterCombo[0]->value(), AutoInterCombo[1]->value(), AutoInterCombo[2]->value());
}

void ConfigureFrm::ManualOption_Click(int index) {
    ScanRunConfigEdit.ManualExecRule = static_cast<std::int16_t>(index);
}

// The edge the combo shows is stored with the rule, so it is kept even if the combo is never
// changed.
void ConfigureFrm::ExtOption_Click(int index) {
    ScanRunConfigEdit.ExtExecRule = static_cast<std::int16_t>(index);
    ExtTriggerCombo_Change();
}

void ConfigureFrm::ExtTriggerCombo_Change() {
    ScanRunConfigEdit.ExtTriggerEdge = static_cast<std::int16_t>(ExtTriggerCombo->currentIndex());
}

// The lists keep the shown interval and only become editable; the interval stored in ScanSaveEdit
// is not changed here.
void ConfigureFrm::TimerSaveOption_Click() {
    ScanSaveEdit.TimerSave = FlagTrue;
    SetSaveListsEnabled(true);
}

// The lists are disabled but keep their interval, so switching back to timed saving shows it
// again.
void ConfigureFrm::CommonSaveOption_Click() {
    ScanSaveEdit.TimerSave = FlagFalse;
    SetSaveListsEnabled(false);
}

// Returns during the load, so ShowCommitted setting the three lists does not write to
// ScanSaveEdit.IntervalSeconds.
void ConfigureFrm::SaveList_Scroll() {
    if (ConfigLoading) return;
    ScanSaveEdit.IntervalSeconds =
        HmsToSeconds(CHourList->value(), CMinuteList->value(), CSecondList->value());
}

void ConfigureFrm::OkButton_Click() {
    // A count typed into the box counts even when the box still has the focus.
    AutoEndCombo_LostFocus();
    // The normalisation above has to come first, so that the count it stores is part of the copy.
    ScanRunConfig = ScanRunConfigEdit;
    ScanSave = ScanSaveEdit;
    // The timer's period comes from the committed interval, so a whole number of minutes never
    // leaves it at 0 ms (which would never fire).
    SetSaveTimerFromConfig(ScanSave);
    ProjectModified = FlagTrue;
    accept();
}

void ConfigureFrm::CancelButton_Click() {
    // The timer is set from the committed ScanSave, the same call that OK makes; the edit copies
    // are discarded.
    SetSaveTimerFromConfig(ScanSave);
    reject();
}

// The dialog is parented to the window of the main widget when there is one, and otherwise to the
// window of owner. It lives on the stack, so returning from the modal run destroys it and clears
// openForm.
void ShowConfigureFrm(QWidget* owner) {
    QWidget* parent = MainWidget() ? MainWidget() : owner;
    ConfigureFrm form(parent ? parent->window() : nullptr);
    form.Form_Load();
    platform::ui::RunModal(form);
}
