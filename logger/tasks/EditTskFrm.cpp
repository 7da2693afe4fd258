/*
 * A dialog for adding, inserting or editing one entry of the task table. Instance builds it once
 * and runs Form_Load, which builds the controls, lays them out, fills the lists and sets the
 * defaults for TaskEditMode; each later opening goes through PrepareAdd, PrepareInsert or
 * PrepareEdit and then ShowModal. Choosing a channel refills the function list, and choosing a
 * function refills the ranges, resolutions and limit units and resets every group's limits, so the
 * order of selections matters. Done and Continue check the shown group's limits with
 * F_Limit_Calibrate, build a TaskRecord with entryOf and pass it to AddTask, EditTask or
 * InsertTask according to TaskEditMode, then refresh the task list window. The dialog shares the
 * globals TaskEditMode, CurrentKind, SelectedIndex and LimitMin, LimitMax and LimitRangeMessage
 * with the rest of the program.
 */
#include "logger/tasks/EditTskFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/DateBoxes.h"
#include "logger/core/Function.h"
#include "logger/core/MainWindowServices.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/tasks/TaskTable.h"
#include "logger/ui/RegeditModule.h"
#include "logger/views/MsgFrm.h"
#include "platform/ui/Ui.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>

#include <algorithm>
#include <cmath>

namespace {

// Instance, Loaded and Unload share this one pointer; as a QPointer it reads null once the dialog
// has been deleted, so a deleted dialog is never returned.
QPointer<EditTskFrm>& LoadedInstance() {
    static QPointer<EditTskFrm> instance;
    return instance;
}

// The dialog is laid out in twips; a little larger than the twips of a 96-dpi screen, so that
// today's fonts fit the labels.
constexpr double Enlargement = 1.3;
// Day zero of the stored second counts: DayOf, TimeOf and SecondsOf count from its midnight, so 2
// * 86400 + 3600 stands for 1980-01-03 01:00:00.
const QDate Day1980(1980, 1, 1);
// The last day the date pickers accept; DayOf clamps to it, so a stored time past it shows as this
// day.
const QDate LastPickerDay(2045, 1, 1);
// The spinners express at most 8 h 59 min 59 s.
constexpr std::int32_t LongestInterval = 8 * 3600 + 59 * 60 + 59;
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
// The task kinds in the trigger list, English and Chinese, in TaskKind order.
constexpr const char* KindNames[][2] = {
    {"Auto", "自动"}, {"Manual", "手动"}, {"Ext", "外触发"}, {"Timer", "定时"}};

// Converts twips to pixels at 15 twips per pixel, then enlarges by 1.3 and rounds; for example
// 5640 twips gives 376 * 1.3 = 488.8, so 489 pixels.
int Px(double twips) {
    return static_cast<int>(std::lround(twips / 15.0 * Enlargement));
}

// A height of 0 takes the widget's own preferred height, but never less than Px(255), which is 22
// pixels; the combo boxes are placed this way.
void Place(QWidget* w, double left, double top, double width, double height = 0) {
    w->setGeometry(Px(left), Px(top), Px(width),
                   height > 0 ? Px(height) : std::max(w->sizeHint().height(), Px(255)));
}

// Fills a list without raising its handler; it is left with no selection.
void FillList(QComboBox* combo, const QStringList& items) {
    // blockSignals returns the earlier state, and that state is restored at the end, so a caller's
    // own block stays in force.
    const bool quiet = combo->blockSignals(true);
    combo->clear();
    combo->addItems(items);
    // With no current item, the Channel and Meas handlers see index -1 and do nothing, so a refill
    // never starts the selection chain.
    combo->setCurrentIndex(-1);
    combo->blockSignals(quiet);
}

// Splits seconds into the three spinners after clamping to 0..32399, since the hour spinner stops
// at 8; 3725 shows as 1 h 2 min 5 s, and 40000 shows as 8 h 59 min 59 s.
void SetSeconds(QSpinBox* h, QSpinBox* m, QSpinBox* s, std::int32_t seconds) {
    seconds = std::clamp(seconds, 0, LongestInterval);
    h->setValue(seconds / 3600);
    m->setValue(seconds % 3600 / 60);
    s->setValue(seconds % 60);
}

// A negative count is taken as 0; whole days after 1980-01-01 are counted and kept within the
// pickers' range.
QDate DayOf(std::int32_t seconds) {
    return std::clamp(Day1980.addDays(std::max(seconds, 0) / 86400), Day1980, LastPickerDay);
}

// Only the seconds within the day count, so 90061 shows as 01:01:01 (90061 % 86400 = 3661).
QTime TimeOf(std::int32_t seconds) {
    return QTime(0, 0).addSecs(std::max(seconds, 0) % 86400);
}

// The inverse of DayOf and TimeOf: 1980-01-02 with 00:00:10 gives 86400 + 10 = 86410; milliseconds
// are dropped and the result is narrowed to 32 bits.
std::int32_t SecondsOf(const QDate& day, const QTime& time) {
    return static_cast<std::int32_t>(Day1980.daysTo(day) * 86400 +
                                     time.msecsSinceStartOfDay() / 1000);
}

// Both texts are given and LanguageText picks the one for the current language; by default there
// is one OK button and the first button has focus.
platform::ui::Answer Box(const char* chinese, const char* english, platform::ui::Icon icon,
                         const char* chineseTitle, const char* englishTitle,
                         platform::ui::Buttons buttons = platform::ui::Buttons::OK,
                         platform::ui::DefaultButton focus = platform::ui::DefaultButton::First) {
    return platform::ui::MsgBox(
        LanguageText(QString::fromUtf8(chinese), QString::fromUtf8(english)), buttons, icon,
        LanguageText(QString::fromUtf8(chineseTitle), QString::fromUtf8(englishTitle)), focus);
}

QString NewItemTitle() {
    return LanguageText(QStringLiteral("新建项目"), QStringLiteral("New Item "));
}

QString InsertItemTitle() {
    return LanguageText(QStringLiteral("插入项目"), QStringLiteral("Insert Item"));
}

// Writes the table-full line to the message log in the given colour; SaveTaskItem uses red for Add
// and blue for Insert.
void ShowTableFullLine(const QColor& colour) {
    MessageLogAddLine(QStringLiteral("任务数已达上限！"), QStringLiteral("MaxItemNum！"), colour);
}

// Null while the task list window is not loaded; SaveTaskItem checks for null before each use.
BaseFrm* TaskList() {
    return BaseFrm::Loaded();
}

}  // namespace

// Form_Load runs only when the dialog is created, so the lists and defaults it sets are kept
// across openings until Unload or a window close deletes the dialog.
EditTskFrm& EditTskFrm::Instance() {
    QPointer<EditTskFrm>& instance = LoadedInstance();
    if (!instance) {
        instance = new EditTskFrm;
        instance->Form_Load();
    }
    return *instance;
}

EditTskFrm* EditTskFrm::Loaded() {
    return LoadedInstance();
}

// Form_Unload clears EditFormInitialized before the delete; after it, Loaded returns null and the
// next Instance builds a new dialog.
void EditTskFrm::Unload() {
    if (EditTskFrm* form = LoadedInstance()) {
        form->Form_Unload();
        delete form;
    }
}

// The main widget is the parent; the captions are set here with 1, and Form_Load sets them again.
EditTskFrm::EditTskFrm() : QDialog(MainWidget()) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildControls();
    SetEditTskFrmCaptions(*this, 1);
}

// Groups 0 to 3 match the task kinds in the trigger list's order; index 4 of the hour, minute,
// second and unit label arrays is the Auto group's last interval row.
void EditTskFrm::buildControls() {
    for (auto& label : Function_Label)
        label = new QLabel(this);
    ChannelCombo = new QComboBox(this);
    MeasCombo = new QComboBox(this);
    RangeCombo = new QComboBox(this);
    ResolutionCombo = new QComboBox(this);
    TriggerCombo = new QComboBox(this);
    ContinueButton = new QPushButton(this);
    TskDoneButton = new QPushButton(this);
    TskCancelButton = new QPushButton(this);
    // None of the three buttons becomes the dialog's default button when it takes focus.
    for (QPushButton* button : {ContinueButton, TskDoneButton, TskCancelButton})
        button->setAutoDefault(false);

    const auto spinner = [](QWidget* parent, int top) {
        auto* box = new QSpinBox(parent);
        box->setRange(0, top);
        return box;
    };
    const auto unitLabel = [](QWidget* parent, const char* text) {
        return new QLabel(QString::fromLatin1(text), parent);
    };

    // Each lambda captures k, so the handlers know which group's count box or alarm options raised
    // the signal; the two alarm text boxes pass their key presses through eventFilter.
    for (int k = 0; k < 4; ++k) {
        QGroupBox* group = new QGroupBox(this);
        AdvancedFrame[k] = group;
        counterlabel[k] = new QLabel(group);
        loopcnttext[k] = new QComboBox(group);
        loopcnttext[k]->setEditable(true);
        loopcnttext[k]->setInsertPolicy(QComboBox::NoInsert);
        // A number is taken as typed: the presets must not complete "5" to 50.
        loopcnttext[k]->setCompleter(nullptr);
        Interval_Label[k] = new QLabel(group);
        HourList[k] = spinner(group, 8);
        MinuteList[k] = spinner(group, 59);
        SecondList[k] = spinner(group, 59);
        h_Label[k] = unitLabel(group, "h");
        m_Label[k] = unitLabel(group, "m");
        s_Label[k] = unitLabel(group, "s");
        GroupNum_Label[k] = new QLabel(group);
        GroupNumList[k] = new QSpinBox(group);
        // The group spinner shows 700 + group; the Auto and Timer groups have none.
        GroupNumList[k]->setRange(k == 3 ? 0 : 700, k == 3 ? 0 : 715);
        // Only groups 1 and 2 show a group number; the Timer spinner's 0..0 range makes
        // SpinnerValue give 0 for it.
        GroupNum_Label[k]->setVisible(k == 1 || k == 2);
        GroupNumList[k]->setVisible(k == 1 || k == 2);

        AlarmFrame[k] = new QGroupBox(group);
        Frame1[k] = new QFrame(AlarmFrame[k]);
        Frame2[k] = new QFrame(AlarmFrame[k]);
        Alarm_UpLabel[k] = new QLabel(Frame1[k]);
        Alarm_UpOption1[k] = new QRadioButton(Frame1[k]);
        Alarm_UpText[k] = new QLineEdit(Frame1[k]);
        Alarm_UpUnit[k] = new QComboBox(Frame1[k]);
        Alarm_UpOption2[k] = new QRadioButton(Frame1[k]);
        Alarm_DnLabel[k] = new QLabel(Frame2[k]);
        Alarm_DnOption1[k] = new QRadioButton(Frame2[k]);
        Alarm_DnText[k] = new QLineEdit(Frame2[k]);
        Alarm_DnUnit[k] = new QComboBox(Frame2[k]);
        Alarm_DnOption2[k] = new QRadioButton(Frame2[k]);
        Alarm_UpText[k]->installEventFilter(this);
        Alarm_DnText[k]->installEventFilter(this);

        connect(loopcnttext[k], &QComboBox::editTextChanged, this,
                [this, k] { loopcnttext_Change(k); });
        connect(Alarm_UpOption1[k], &QRadioButton::toggled, this,
                [this, k] { Alarm_UpOption_Click(k); });
        connect(Alarm_DnOption1[k], &QRadioButton::toggled, this,
                [this, k] { Alarm_DnOption_Click(k); });
    }

    // Both Auto frames share one spot in the Auto group, frame 0 with the start time and frame 1
    // with the last interval; fill hides frame 0 and shows frame 1.
    AutoTimeFrame[0] = new QFrame(AdvancedFrame[0]);
    AutoTimeFrame[1] = new QFrame(AdvancedFrame[0]);
    Label8 = new QLabel(QStringLiteral("Start Time"), AutoTimeFrame[0]);
    AutoDayDTPicker = new QDateEdit(AutoTimeFrame[0]);
    AutoTimeDTPicker = new QTimeEdit(AutoTimeFrame[0]);
    LastIntervalLabel = new QLabel(AutoTimeFrame[1]);
    HourList[4] = spinner(AutoTimeFrame[1], 8);
    MinuteList[4] = spinner(AutoTimeFrame[1], 59);
    SecondList[4] = spinner(AutoTimeFrame[1], 59);
    h_Label[4] = unitLabel(AutoTimeFrame[1], "h");
    m_Label[4] = unitLabel(AutoTimeFrame[1], "m");
    s_Label[4] = unitLabel(AutoTimeFrame[1], "s");
    TimerTimeFrame = new QFrame(AdvancedFrame[3]);
    startTimeLabel = new QLabel(TimerTimeFrame);
    TimerDayDTPicker = new QDateEdit(TimerTimeFrame);
    TimerTimeDTPicker = new QTimeEdit(TimerTimeFrame);
    // The pickers take the same day range that DayOf clamps to, so a converted stored time always
    // fits.
    for (QDateEdit* day : {AutoDayDTPicker, TimerDayDTPicker}) {
        day->setDateRange(Day1980, LastPickerDay);
        day->setCalendarPopup(true);
        FitDateBox(*day);
    }
    for (QTimeEdit* time : {AutoTimeDTPicker, TimerTimeDTPicker})
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // Starting dates; prepareForMode sets the Timer picker to the present time for Add and Insert,
    // and PrepareEdit sets both pickers from the stored task.
    AutoDayDTPicker->setDate(QDate(2006, 6, 15));
    TimerDayDTPicker->setDate(QDate(2006, 11, 15));
    AutoTimeDTPicker->setTime(QTime(0, 0));
    TimerTimeDTPicker->setTime(QTime(0, 0));

    // Index -1 comes from FillList or clear and is ignored, so refilling a list does not start
    // ChannelCombo_Click or MeasCombo_Click; the trigger handler relies on triggerKind to reject
    // -1 instead.
    connect(ChannelCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) ChannelCombo_Click();
    });
    connect(MeasCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) MeasCombo_Click();
    });
    connect(TriggerCombo, &QComboBox::currentIndexChanged, this, [this] { TriggerCombo_Click(); });
    connect(ContinueButton, &QPushButton::clicked, this, &EditTskFrm::ContinueButton_Click);
    connect(TskDoneButton, &QPushButton::clicked, this, &EditTskFrm::TskDoneButton_Click);
    connect(TskCancelButton, &QPushButton::clicked, this, &EditTskFrm::TskCancelButton_Click);
}

// The order is needed: prepareForMode selects items, and SelectIndex ignores indexes past a list's
// end, so the lists must be filled first.
void EditTskFrm::Form_Load() {
    SetEditTskFrmCaptions();
    layOut();
    fill();
    EditFormInitialized = FlagTrue;
    prepareForMode();
}

void EditTskFrm::Form_Unload() {
    EditFormInitialized = FlagFalse;
}

// Marks that the window itself was closed, so that ShowModal unloads the dialog after the modal
// loop ends.
void EditTskFrm::closeEvent(QCloseEvent* event) {
    Form_Unload();
    closedByWindow_ = true;
    QDialog::closeEvent(event);
}

// Every settings group covers the same rectangle and holds its rows at the same places.
void EditTskFrm::layOut() {
    // 5640 by 6045 twips gives 489 by 524 pixels.
    setFixedSize(Px(5640), Px(6045));
    // The Meas combo sits 15 twips lower than its neighbours.
    const int tops[] = {495, 510, 495, 495};
    for (int i = 0; i < 4; ++i) {
        // The braced arrays give the i-th column's position: labels 0 to 3 stand above the
        // channel, function, range and resolution combos.
        Place(Function_Label[i], std::array{525, 1785, 3015, 4290}[i], 255, 885, 240);
        Place(std::array{ChannelCombo, MeasCombo, RangeCombo, ResolutionCombo}[i],
              std::array{420, 1665, 2940, 4215}[i], tops[i], 1155);
    }
    Place(Function_Label[4], 450, 1095, 885, 240);
    Place(TriggerCombo, 405, 1335, 1005);
    Place(ContinueButton, 1875, 5415, 1000, 330);
    Place(TskDoneButton, 3045, 5415, 1000, 330);
    Place(TskCancelButton, 4185, 5415, 1000, 330);

    for (int k = 0; k < 4; ++k) {
        // Every group gets the same rectangle; only one is visible at a time, through
        // TriggerCombo_Click or PrepareEdit, and the coordinates below are relative to each group.
        Place(AdvancedFrame[k], 615, 1920, 4590, 3255);
        Place(GroupNum_Label[k], 140, 400, 1050, 255);
        // The boxes stand a little right of their labels' ends, so "SampleInterval" keeps
        // clear of its box.
        Place(GroupNumList[k], 1300, 400, 800, 255);
        Place(counterlabel[k], 140, 750, 1050, 255);
        Place(loopcnttext[k], 1300, 750, 885);
        Place(Interval_Label[k], 140, 1100, 1050, 255);
        Place(HourList[k], 1300, 1100, 570, 255);
        Place(h_Label[k], 1930, 1100, 195, 285);
        Place(MinuteList[k], 2150, 1100, 615, 255);
        Place(m_Label[k], 2780, 1100, 195, 285);
        Place(SecondList[k], 3000, 1100, 615, 255);
        Place(s_Label[k], 3630, 1100, 195, 285);
        Place(AlarmFrame[k], 140, 1450, 4080, 1635);
        Place(Frame1[k], 150, 225, 3765, 600);
        Place(Frame2[k], 150, 840, 3750, 600);
        Place(Alarm_UpLabel[k], 45, 210, 800, 285);
        Place(Alarm_UpOption1[k], 855, 225, 225, 285);
        Place(Alarm_UpText[k], 1125, 210, 870, 285);
        Place(Alarm_UpUnit[k], 1995, 210, 735);
        Place(Alarm_UpOption2[k], 2925, 240, 800, 285);
        Place(Alarm_DnLabel[k], 60, 180, 800, 285);
        Place(Alarm_DnOption1[k], 885, 210, 225, 285);
        Place(Alarm_DnText[k], 1125, 180, 870, 285);
        Place(Alarm_DnUnit[k], 1995, 180, 735);
        Place(Alarm_DnOption2[k], 2925, 225, 800, 285);
    }
    // The time rows end above the sample count's row; the last interval's boxes stand under
    // the sample interval's.
    Place(AutoTimeFrame[1], 140, 400, 3825, 345);
    Place(LastIntervalLabel, 0, 15, 1050, 285);
    Place(HourList[4], 1160, 15, 570, 255);
    Place(h_Label[4], 1790, 15, 195, 285);
    Place(MinuteList[4], 2010, 15, 615, 255);
    Place(m_Label[4], 2640, 15, 195, 285);
    Place(SecondList[4], 2860, 15, 615, 255);
    Place(s_Label[4], 3490, 15, 195, 285);
    // The start time frames take the same top of 400 as the group number row and the last interval
    // frame.
    Place(AutoTimeFrame[0], 140, 400, 3660, 345);
    Place(Label8, 0, 30, 900, 255);
    Place(AutoDayDTPicker, 915, 0, 1290, 315);
    Place(AutoTimeDTPicker, 2280, 0, 1125, 315);
    Place(TimerTimeFrame, 140, 400, 3825, 345);
    Place(startTimeLabel, 0, 30, 900, 255);
    Place(TimerDayDTPicker, 915, 0, 1290, 315);
    Place(TimerTimeDTPicker, 2280, 0, 1125, 315);
}

// Channel keys run from 1 to ChannelCount; the resolution list depends on RangeSet, and for any
// other RangeSet it stays empty until RangeCombo_Disp fills it.
void EditTskFrm::fill() {
    QStringList channels;
    for (int n = 1; n <= ChannelCount; ++n)
        channels << ChannelKey(static_cast<std::int16_t>(n));
    FillList(ChannelCombo, channels);
    FillList(RangeCombo, {"AUTO", "200mV", "2V", "20V", "200V", "1000V"});
    if (RangeSet == 0) FillList(ResolutionCombo, {"4 1/2", "5 1/2", "6 1/2"});
    if (RangeSet == 1) FillList(ResolutionCombo, {"3 1/2", "4 1/2", "5 1/2"});
    SetTriggerCaptions(LanguageIndex);
    AutoTimeFrame[0]->hide();
    AutoTimeFrame[1]->show();
    for (int k = 0; k < 4; ++k) {
        // The presets are added with signals blocked; setting no current item can clear an
        // editable box's text, so "1" is written again afterwards and the box shows 1 with no
        // preset chosen.
        loopcnttext[k]->setEditText(QStringLiteral("1"));
        const bool quiet = loopcnttext[k]->blockSignals(true);
        loopcnttext[k]->addItems({"1", "10", "20", "50", "80", "100"});
        loopcnttext[k]->setCurrentIndex(-1);
        loopcnttext[k]->setEditText(QStringLiteral("1"));
        loopcnttext[k]->blockSignals(quiet);
    }
}

// Edit mode (1) only hides Continue, and modes other than 0, 1 and 2 change nothing. Add (0) and
// Insert (2) set the title, select CurrentKind in the trigger list (locked in Insert), set the
// Timer start to the present time, and choose channel 0, its first function, range 3 and
// resolution 1.
void EditTskFrm::prepareForMode() {
    if (TaskEditMode == 1) {
        ContinueButton->hide();
        return;
    }
    if (TaskEditMode != 0 && TaskEditMode != 2) return;
    setWindowTitle(TaskEditMode == 0 ? NewItemTitle() : InsertItemTitle());
    SelectIndex(TriggerCombo, CurrentKind);
    TriggerCombo->setEnabled(TaskEditMode == 0);
    const std::int32_t now = PresentSeconds();
    TimerDayDTPicker->setDate(DayOf(now));
    TimerTimeDTPicker->setTime(TimeOf(now));
    SelectIndex(ChannelCombo, 0);
    ChannelToMeasFunc(0);
    SelectIndex(MeasCombo, 0);
    SelectIndex(RangeCombo, 3);
    SelectIndex(ResolutionCombo, 1);
    showLimitsDefault();
}

// Each group shows Off for both limits, with 1 as the upper limit and 0 as the lower one, in the
// unit that ScaleForDisplay leaves in DisplayPrefix. min with count - 1 picks the last unit when
// the prefix lies past the list, and -1 (no unit) when the list is empty.
void EditTskFrm::showLimitsDefault() {
    const QString function = MeasCombo->currentText();
    for (int k = 0; k < 4; ++k) {
        Alarm_UpOption2[k]->setChecked(true);
        Alarm_DnOption2[k]->setChecked(true);
        ScaleForDisplay(1, function);
        Alarm_UpUnit[k]->setCurrentIndex(
            std::min<int>(DisplayPrefix, Alarm_UpUnit[k]->count() - 1));
        Alarm_UpText[k]->setText(QString::number(DisplayValue, 'f', 4));
        ScaleForDisplay(0, function);
        Alarm_DnUnit[k]->setCurrentIndex(
            std::min<int>(DisplayPrefix, Alarm_DnUnit[k]->count() - 1));
        Alarm_DnText[k]->setText(QString::number(DisplayValue, 'f', 4));
    }
}

// An index outside the list leaves the current choice unchanged; setting the index that is already
// current raises no currentIndexChanged, so no handler runs.
void EditTskFrm::SelectIndex(QComboBox* combo, int index) {
    if (index < 0 || index >= combo->count()) return;
    combo->setCurrentIndex(index);
}

// The value above the spinner's minimum: the group spinner shows 700 + group, so 703 gives 3.
int EditTskFrm::SpinnerValue(const QSpinBox* spinner) {
    return spinner->value() - spinner->minimum();
}

void EditTskFrm::PrepareAdd() {
    // The last interval row shows only when at least one Auto task already exists.
    AutoTimeFrame[1]->setVisible(TaskCount[KindAuto] > 0);
    ContinueButton->show();
    setWindowTitle(NewItemTitle());
    SelectIndex(TriggerCombo, CurrentKind);
    SelectIndex(ChannelCombo, 0);
    SelectIndex(MeasCombo, 0);
    SelectIndex(RangeCombo, 3);
    SelectIndex(ResolutionCombo, 1);
    TriggerCombo->setEnabled(true);
}

void EditTskFrm::PrepareInsert() {
    // When inserting before row 1 (SelectedIndex 1), the last interval row is hidden.
    AutoTimeFrame[1]->setVisible(SelectedIndex != 1);
    ContinueButton->show();
    setWindowTitle(InsertItemTitle());
    SelectIndex(TriggerCombo, CurrentKind);
    SelectIndex(ChannelCombo, 0);
    SelectIndex(MeasCombo, 0);
    SelectIndex(RangeCombo, 3);
    SelectIndex(ResolutionCombo, 1);
    TriggerCombo->setEnabled(false);
}

// Values that the dialog cannot show (from a damaged or foreign project file) are brought into
// what its controls offer, so that storing the task again writes sound values.
void EditTskFrm::PrepareEdit(const QString& rowText, const TaskRecord& stored) {
    // Works on a copy, so the caller's record stays untouched; the kind is clamped to 0..3 to pick
    // a group, and GroupNo is clamped to 0..15 to fit the spinner's 700..715.
    TaskRecord task = stored;
    task.Channel = std::clamp<std::int16_t>(task.Channel, 1, ChannelCount);
    const int k = std::clamp<int>(task.Kind, 0, 3);
    TaskParams& p = task.Params;
    p.GroupNo = std::clamp<std::int16_t>(p.GroupNo, 0, 15);

    AutoTimeFrame[1]->setVisible(SelectedIndex != 1);
    ContinueButton->hide();
    setWindowTitle(LanguageText(QStringLiteral("编辑 "), QStringLiteral("Edit ")) + rowText);
    // The channel selection refills the function list and picks its first item; picking the stored
    // function then refills the ranges, units and limits and clears keptLimits_. RangeCombo_Disp
    // is called directly in case the function index did not change and so raised no signal; the
    // stored range and resolution are applied after it, and the limits are applied last.
    SelectIndex(ChannelCombo, task.Channel - 1);
    SelectIndex(TriggerCombo, k);
    TriggerCombo->setEnabled(false);
    SelectIndex(MeasCombo, GetMeasIndexFromCH(task.Channel, task.MeasFunc));
    RangeCombo_Disp(MeasCombo->currentText());
    SelectIndex(RangeCombo, task.Range);
    SelectIndex(ResolutionCombo, task.Resolution);

    for (int i = 0; i < 4; ++i)
        AdvancedFrame[i]->setVisible(i == k);
    const auto count = QString::number(p.SampleCount);
    // Auto loads its last interval and start time, Timer its start time and count row, and Manual
    // or Ext the group number as an offset from the spinner's 700.
    if (k == KindAuto) {
        SetSeconds(HourList[4], MinuteList[4], SecondList[4], p.LastInterval);
        AutoDayDTPicker->setDate(DayOf(p.StartTime));
        AutoTimeDTPicker->setTime(TimeOf(p.StartTime));
        AutoTimeFrame[1]->setVisible(SelectedIndex != 1);
    } else if (k == KindTimer) {
        TimerDayDTPicker->setDate(DayOf(p.StartTime));
        TimerTimeDTPicker->setTime(TimeOf(p.StartTime));
        counterlabel[3]->show();
        loopcnttext[3]->show();
    } else {
        GroupNumList[k]->setValue(GroupNumList[k]->minimum() + p.GroupNo);
    }
    // The count text passes through loopcnttext_Change, which may rewrite it to its normal form.
    loopcnttext[k]->setEditText(count);
    SetSeconds(HourList[k], MinuteList[k], SecondList[k], p.SampleInterval);
    showStoredLimits(k, task);
}

// The options are set first and both handlers are called directly: a radio that is already in the
// wanted state emits no toggled signal, and only Option1 is connected.
void EditTskFrm::showStoredLimits(int k, const TaskRecord& task) {
    const TaskParams& p = task.Params;
    (p.UpLimitOn == 1 ? Alarm_UpOption1[k] : Alarm_UpOption2[k])->setChecked(true);
    (p.DnLimitOn == 1 ? Alarm_DnOption1[k] : Alarm_DnOption2[k])->setChecked(true);
    Alarm_UpOption_Click(k);
    Alarm_DnOption_Click(k);
    // This check relies on F_Limit_Up_Dn having enabled or disabled the group for the function
    // chosen just before; keptLimits_ was cleared there, so it holds a value only for the task
    // being edited now.
    if (!AlarmFrame[k]->isEnabled()) {
        // The dialog sets no limits for this function (DIODE), but every reading of the task is
        // still checked against the ones it has: they are shown as they are, in the function's
        // one unit, and stored again unchanged.
        keptLimits_[k] = p;
        SelectIndex(Alarm_UpUnit[k], 0);
        Alarm_UpText[k]->setText(LimitDisplayText(p.UpLimit));
        SelectIndex(Alarm_DnUnit[k], 0);
        Alarm_DnText[k]->setText(LimitDisplayText(p.DnLimit));
        return;
    }
    // The limits are scaled for display using the DisplayValue and DisplayPrefix read after each
    // ScaleForDisplay call; a prefix outside the unit list leaves the unit choice unchanged.
    const QString function = MeasCombo->currentText();
    ScaleForDisplay(p.UpLimit, function);
    SelectIndex(Alarm_UpUnit[k], DisplayPrefix);
    Alarm_UpText[k]->setText(LimitDisplayText(DisplayValue));
    ScaleForDisplay(p.DnLimit, function);
    SelectIndex(Alarm_DnUnit[k], DisplayPrefix);
    Alarm_DnText[k]->setText(LimitDisplayText(DisplayValue));
}

// closedByWindow_ is cleared before each run, so only a window close during this run unloads the
// dialog.
void EditTskFrm::ShowModal() {
    closedByWindow_ = false;
    platform::ui::RunModal(*this);
    // Cancel, Done and Escape only hide the dialog, so the next opening finds what this one left;
    // closing its window unloads it.
    if (closedByWindow_) Unload();
}

// FillList leaves no selection, so choosing index 0 is a real change and runs MeasCombo_Click,
// which rebuilds the ranges, units and limits for the first function.
void EditTskFrm::ChannelToMeasFunc(int channelPosition) {
    QStringList functions;
    for (std::int16_t code : ChannelFunctions(channelPosition))
        functions << MeasFunctionName(code);
    FillList(MeasCombo, functions);
    MeasCombo->setCurrentIndex(0);
}

void EditTskFrm::ChannelCombo_Click() {
    ChannelToMeasFunc(ChannelCombo->currentIndex());
}

// Ranges and units come first, because F_Limit_Up_Dn selects the first unit only when the unit
// lists are not empty.
void EditTskFrm::MeasCombo_Click() {
    RangeCombo_Disp(MeasCombo->currentText());
    LimitUnitList_Disp(MeasCombo->currentText());
    F_Limit_Up_Dn(MeasCombo->currentText());
}

// An unknown function leaves both lists as they are; a choice without resolutions keeps the
// current resolution list, while a refilled one gets index 1.
void EditTskFrm::RangeCombo_Disp(const QString& keyword) {
    const std::optional<RangeChoice> choice = RangeChoiceOf(keyword, RangeSet);
    if (!choice) return;
    FillList(RangeCombo, choice->ranges);
    if (!choice->resolutions.isEmpty()) {
        FillList(ResolutionCombo, choice->resolutions);
        ResolutionCombo->setCurrentIndex(1);
    }
    RangeCombo->setCurrentIndex(choice->selected);
    RangeCombo->setEnabled(choice->enabled);
}

// Every group gets the same unit list, and the first unit is chosen; an unknown function changes
// nothing.
void EditTskFrm::LimitUnitList_Disp(const QString& keyword) {
    const std::optional<QStringList> units = LimitUnits(keyword);
    if (!units) return;
    for (int k = 0; k < 4; ++k) {
        FillList(Alarm_UpUnit[k], *units);
        Alarm_UpUnit[k]->setCurrentIndex(0);
        FillList(Alarm_DnUnit[k], *units);
        Alarm_DnUnit[k]->setCurrentIndex(0);
    }
}

// Resets every group to Off, with 1 as the upper limit and 0 as the lower one, and forgets any
// kept limits. A group is enabled only when the function has bounds, and only then are LimitMax,
// LimitMin and LimitRangeMessage replaced for F_Limit_Calibrate.
void EditTskFrm::F_Limit_Up_Dn(const QString& keyword) {
    const std::optional<LimitBounds> bounds = LimitBoundsOf(keyword);
    keptLimits_ = {};
    for (int k = 0; k < 4; ++k) {
        Alarm_UpText[k]->setText(QStringLiteral("1"));
        if (Alarm_UpUnit[k]->count() > 0) Alarm_UpUnit[k]->setCurrentIndex(0);
        Alarm_DnText[k]->setText(QStringLiteral("0"));
        if (Alarm_DnUnit[k]->count() > 0) Alarm_DnUnit[k]->setCurrentIndex(0);
        Alarm_UpOption2[k]->setChecked(true);
        Alarm_DnOption2[k]->setChecked(true);
        Alarm_UpOption_Click(k);
        Alarm_DnOption_Click(k);
        AlarmFrame[k]->setEnabled(false);
        if (bounds) {
            LimitMax = bounds->max;
            LimitMin = bounds->min;
            LimitRangeMessage = bounds->message;
            AlarmFrame[k]->setEnabled(true);
        }
    }
}

// The text and unit can be changed only while the On option is checked.
void EditTskFrm::Alarm_UpOption_Click(int index) {
    const bool on = Alarm_UpOption1[index]->isChecked();
    Alarm_UpText[index]->setEnabled(on);
    Alarm_UpUnit[index]->setEnabled(on);
}

void EditTskFrm::Alarm_DnOption_Click(int index) {
    const bool on = Alarm_DnOption1[index]->isChecked();
    Alarm_DnText[index]->setEnabled(on);
    Alarm_DnUnit[index]->setEnabled(on);
}

// Signals are blocked so that relabelling does not run TriggerCombo_Click; the earlier index is
// restored, and language 0 takes the Chinese name.
void EditTskFrm::SetTriggerCaptions(std::uint8_t language) {
    const QSignalBlocker quiet(TriggerCombo);
    const int selected = TriggerCombo->currentIndex();
    TriggerCombo->clear();
    for (const auto& names : KindNames)
        TriggerCombo->addItem(QString::fromUtf8(names[language == 0 ? 1 : 0]));
    TriggerCombo->setCurrentIndex(selected);
}

// No selection (-1) keeps the current group; otherwise only the chosen kind's group is shown.
void EditTskFrm::TriggerCombo_Click() {
    const int kind = triggerKind(-1);
    if (kind < 0) return;
    for (int k = 0; k < 4; ++k)
        AdvancedFrame[k]->setVisible(k == kind);
}

int EditTskFrm::triggerKind(int fallback) const {
    // The list holds the kinds in TaskKind order, in whichever language it was filled.
    const int kind = TriggerCombo->currentIndex();
    return kind >= 0 && kind < 4 ? kind : fallback;
}

// setEditText raises editTextChanged again, and normalising_ stops that inner call from
// normalising a second time.
void EditTskFrm::loopcnttext_Change(int index) {
    if (normalising_) return;
    QComboBox* box = loopcnttext[index];
    const QString normal = SampleCountText(box->currentText());
    if (normal == box->currentText()) return;
    normalising_ = true;
    box->setEditText(normal);
    normalising_ = false;
}

// Only typed characters in the alarm text boxes are filtered; returning true swallows the key, and
// every other event goes to QDialog.
bool EditTskFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!IsTypedCharacter(key->text(), key->modifiers()))
        return QDialog::eventFilter(watched, event);
    const QString typed = key->text();
    for (int k = 0; k < 4; ++k) {
        const bool up = watched == Alarm_UpText[k];
        if (!up && watched != Alarm_DnText[k]) continue;
        // A point is refused by the box of the kind the dialog shows.
        const int kind = triggerKind(k);
        const QLineEdit* box = up ? Alarm_UpText[kind] : Alarm_DnText[kind];
        if (typed[0] == QLatin1Char('.') && box->text().contains(QLatin1Char('.'))) return true;
        return !AcceptLimitKey(typed[0], QString());
    }
    return QDialog::eventFilter(watched, event);
}

// Returns whether saving may go on. The checked texts are written back, each message is shown in
// turn, and focus goes to the box to be corrected; the limits are read from the group of the
// trigger list's kind, or from group 0 when nothing is selected.
bool EditTskFrm::F_Limit_Calibrate() {
    const int k = triggerKind(0);
    // A function without limits has its alarm group disabled and nothing to check.
    if (!AlarmFrame[k]->isEnabled()) return true;
    const LimitInput up{Alarm_UpOption1[k]->isChecked(), Alarm_UpText[k]->text(),
                        Alarm_UpUnit[k]->currentText()};
    const LimitInput dn{Alarm_DnOption1[k]->isChecked(), Alarm_DnText[k]->text(),
                        Alarm_DnUnit[k]->currentText()};
    const LimitCheckResult result = CheckLimits(up, dn, LimitMin, LimitMax, LimitRangeMessage);
    Alarm_UpText[k]->setText(result.upText);
    Alarm_DnText[k]->setText(result.dnText);
    for (const Bilingual& message : result.messages) {
        platform::ui::MsgBox(LanguageText(message.chinese, message.english),
                             platform::ui::Buttons::OK, platform::ui::Icon::Exclamation,
                             Warnning());
    }
    if (result.focus == LimitCheckResult::Focus::Up) Alarm_UpText[k]->setFocus();
    if (result.focus == LimitCheckResult::Focus::Down) Alarm_DnText[k]->setFocus();
    return result.ok;
}

// Only hides: every control keeps its value for the next opening.
void EditTskFrm::TskCancelButton_Click() {
    hide();
}

void EditTskFrm::ContinueButton_Click() {
    if (F_Limit_Calibrate()) SaveTaskItem(true);
}

void EditTskFrm::TskDoneButton_Click() {
    if (F_Limit_Calibrate()) SaveTaskItem(false);
}

// Reads the record from group k's controls. The channel is the list index + 1. The count is read
// as a number and rounded, so "12.6" gives 13 and unreadable text gives 0, which SaveTaskItem
// refuses. StartTime is set only for Auto and Timer and otherwise keeps TaskRecord's default. The
// last interval is always read from row 4.
TaskRecord EditTskFrm::entryOf(int k) const {
    TaskRecord entry;
    entry.Channel = static_cast<std::int16_t>(ChannelCombo->currentIndex() + 1);
    entry.MeasFunc = StringToMeasFunc(MeasCombo->currentText());
    entry.Range = static_cast<std::int16_t>(RangeCombo->currentIndex());
    entry.Resolution = static_cast<std::int16_t>(ResolutionCombo->currentIndex());
    entry.Kind = static_cast<std::int16_t>(k);
    TaskParams& p = entry.Params;
    p.SampleCount = static_cast<std::int16_t>(
        std::nearbyint(ReadLimitNumber(loopcnttext[k]->currentText()).value_or(0)));
    p.SampleInterval =
        HmsToSeconds(HourList[k]->value(), MinuteList[k]->value(), SecondList[k]->value());
    p.LastInterval =
        HmsToSeconds(HourList[4]->value(), MinuteList[4]->value(), SecondList[4]->value());
    p.GroupNo = static_cast<std::int16_t>(SpinnerValue(GroupNumList[k]));
    if (k == KindAuto) p.StartTime = SecondsOf(AutoDayDTPicker->date(), AutoTimeDTPicker->time());
    if (k == KindTimer)
        p.StartTime = SecondsOf(TimerDayDTPicker->date(), TimerTimeDTPicker->time());
    const bool limits = AlarmFrame[k]->isEnabled();
    // With limits disabled, limits kept from the edited task are stored again unchanged; otherwise
    // both are stored as off.
    if (!limits && keptLimits_[k]) {
        p.UpLimitOn = keptLimits_[k]->UpLimitOn;
        p.DnLimitOn = keptLimits_[k]->DnLimitOn;
        p.UpLimit = keptLimits_[k]->UpLimit;
        p.DnLimit = keptLimits_[k]->DnLimit;
        return entry;
    }
    // Limits only where the function has them (the group is disabled otherwise).
    p.UpLimitOn = limits && Alarm_UpOption1[k]->isChecked() ? 1 : 0;
    p.DnLimitOn = limits && Alarm_DnOption1[k]->isChecked() ? 1 : 0;
    // The text is scaled by the chosen unit prefix to the function's base unit; unreadable text or
    // an unknown prefix gives 0.
    const auto base = [](const QLineEdit* text, const QComboBox* unit) {
        const float value = static_cast<float>(ReadLimitNumber(text->text()).value_or(0));
        return ApplyUnitPrefix(value, unit->currentText()).value_or(0);
    };
    p.UpLimit = base(Alarm_UpText[k], Alarm_UpUnit[k]);
    p.DnLimit = base(Alarm_DnText[k], Alarm_DnUnit[k]);
    return entry;
}

// Edit mode takes the kind from CurrentKind, and the other modes from the trigger list. Add (0)
// appends to the table, while Edit (1) and Insert (2) work at the row that the list's
// SelectedIndex row names; each refusal returns with the dialog still open.
void EditTskFrm::SaveTaskItem(bool keepOpen) {
    const int k = std::clamp(TriggerCombo->currentIndex(), 0, 3);
    const TaskRecord entry = entryOf(TaskEditMode == 1 ? std::clamp<int>(CurrentKind, 0, 3) : k);
    if (entry.Params.SampleCount <= 0) {
        // No answer changes anything: the dialog stays open for the count to be mended.
        Box("采样次数必须大于0", "Sample dot must more then 0", platform::ui::Icon::Critical,
            "注意", "Notice", platform::ui::Buttons::CancelTryAgainContinue,
            platform::ui::DefaultButton::Second);
        return;
    }
    BaseFrm* list = TaskList();
    const auto refreshAndSelect = [list](std::int16_t kind, int row) {
        if (!list) return;
        list->RefreshTaskListView(kind);
        list->TaskListView_ItemClick(kind, row);
    };
    const auto tableFull = [] {
        Box("任务数已达上限！", "Max number of Items!",
            LanguageIndex != 0 ? platform::ui::Icon::Information : platform::ui::Icon::Exclamation,
            "新建", "New");
    };

    if (TaskEditMode == 0) {
        // A full table adds nothing and logs in red; Delete and Edit are still enabled below.
        if (TotalTaskCount >= MaxTaskCount) {
            tableFull();
            ShowTableFullLine(Red);
        } else {
            const std::int16_t kind = static_cast<std::int16_t>(k);
            // The note is shown only before the first Timer task is added.
            if (kind == KindTimer && TaskCount[KindTimer] == 0)
                Box("注意：\n定时触发任务到达开始时间时，如果其他任务仍在执行，该任务将被跳过。\n因"
                    "此，请预留足够的运行时间。",
                    "Note:\nA timing trigger task will be skipped when it is time to start but "
                    "another task is still performing.\n Therefore, reserves enough run time "
                    "please.  ",
                    platform::ui::Icon::None, "提示", "Info");
            // A Timer task whose start is not after the last one is refused, and the dialog stays
            // open.
            if (AddTask(kind, entry) == TableResult::TimerNotAfterLast) {
                Box("添加失败，新任务的开始时间必须晚于前一个任务！",
                    "Add failed，the start time of last task must be later then the former one!  ",
                    platform::ui::Icon::Exclamation, "警告", "Warnning");
                return;
            }
            if (kind == KindAuto) AutoTimeFrame[1]->show();
            if (list) {
                list->ShowKind(kind);
                list->RefreshTaskListView(kind);
                // The new task is selected as the list's last row, and SelectedIndex is set to
                // that row.
                SelectedIndex = static_cast<std::int16_t>(list->RowCount(kind));
                list->TaskListView_ItemClick(kind, SelectedIndex);
            }
            MessageLogAddLine(QStringLiteral("添加任务项成功！"),
                              QStringLiteral("Add task item successfully !"), Blue);
            // The title goes back to New Item, for the next entry when Continue keeps the dialog
            // open.
            setWindowTitle(NewItemTitle());
            if (!keepOpen) hide();
        }
        // Runs after an add and after a full-table refusal alike.
        if (list) {
            list->DelTskButton->setEnabled(true);
            list->EditTskButton->setEnabled(true);
        }
    } else if (TaskEditMode == 1 || TaskEditMode == 2) {
        const std::int16_t kind = CurrentKind;
        if (TaskEditMode == 2 && TotalTaskCount >= MaxTaskCount) {
            tableFull();
            ShowTableFullLine(Blue);
            ProjectModified = FlagTrue;
            return;
        }
        if (TaskEditMode == 2 && kind == KindTimer) {
            Box("定时模式不能插入任务！", "Timmer mode can't insert task!  ",
                platform::ui::Icon::None, "提示", "Info");
            return;
        }
        // The table row is found from the displayed text of the selected row; with no list window,
        // or text that names no row, nothing is saved and ProjectModified is left as it was.
        const std::optional<int> row =
            list ? TaskRowFromItemText(list->RowText(kind, SelectedIndex), kind) : std::nullopt;
        if (!row) return;
        const TableResult result =
            TaskEditMode == 1 ? EditTask(kind, *row, entry) : InsertTask(kind, *row, entry);
        if (result == TableResult::TimerNotAfterPrevious) {
            Box("编辑失败，此任务的开始时间必须晚于前一个任务！",
                "Edit failed，the start time of this task must be later then the former one!  ",
                platform::ui::Icon::Exclamation, "警告", "Warnning");
            return;
        }
        if (result == TableResult::TimerNotBeforeNext) {
            Box("编辑失败，此任务的开始时间必须早于下一个任务！",
                "Edit failed，the start time of this task must be early then the next one!  ",
                platform::ui::Icon::Exclamation, "警告", "Warnning");
            return;
        }
        // Any other result returns silently, without logging or hiding.
        if (result != TableResult::Done) return;
        // The list is rebuilt and the same displayed row is selected again.
        refreshAndSelect(kind, SelectedIndex);
        if (!keepOpen) hide();
        if (TaskEditMode == 1)
            MessageLogAddLine(QStringLiteral("编辑任务项成功！"),
                              QStringLiteral("Edit task item successfully!"));
        else
            MessageLogAddLine(QStringLiteral("插入任务项成功！"),
                              QStringLiteral("Insert task item successfully !"), Blue);
    }
    // Reached after Add whether or not the table was full, and after a successful edit or insert.
    ProjectModified = FlagTrue;
}
