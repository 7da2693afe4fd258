/*
 * Runs the sensor property dialog. The constructor builds and lays out the controls, then routes
 * key, focus and mouse events of the name box, unit box and three lists through eventFilter into
 * the form's handlers. Form_Load must run before the dialog is shown: it fills the type and
 * output-unit lists, then either applies new-project defaults or loads the active project. Picking
 * a type or sub-type, from code or by the user, resets and refills the controls that depend on it.
 * Done gathers the choice, reports the first fault CheckSensorProperty finds, or else passes the
 * controls' texts to the project model and accepts.
 */
#include "sensor/windows/SensorPropertyFrm.h"

#include "platform/ui/Ui.h"
#include "sensor/model/StringFunction.h"
#include "sensor/windows/LoadLanguageCode.h"
#include "sensor/windows/SensorTypeTables.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

// Key codes as keyOf returns them. The handlers compare against these and write 0 to drop a key;
// Backspace's typed text is the character 8.
constexpr int kBackspace = 8;
constexpr int kEnter = 13;

// LangText picks the English or the Chinese text for the message box, which always has a single OK
// button.
void tell(Icon icon, const char* english, const char* chinese) {
    MsgBox(LangText(english, chinese), Buttons::OK, icon);
}

// The list's signals are blocked while its position changes, so no listener reacts. The form's
// handlers run only where they are called by name. A position of -1 leaves nothing selected.
void selectQuietly(QComboBox* list, int position) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(position);
}

// The key a key press stands for: its character, 13 for Enter, 0 for keys that type none. Tab
// moves the focus and Delete deletes: neither is a character typed into a box.
int keyOf(const QKeyEvent* e) {
    // Both the main Enter key and the keypad one map to 13, whatever text the event carries.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return kEnter;
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Delete)
        return 0;
    const QString text = e->text();
    // Any other key gives its first typed character, control characters included (Ctrl with a
    // letter types a control code). Keys that type nothing, such as the arrows, give 0.
    return text.isEmpty() ? 0 : text.at(0).unicode();
}

// The keys that select all, cut, copy, paste, undo and redo: they do in the name box what they do
// in any box.
bool isEditingKey(const QKeyEvent* e) {
    // These are matched through the platform's standard bindings, so the check follows whatever
    // keys the system assigns to each action.
    for (QKeySequence::StandardKey k :
         {QKeySequence::SelectAll, QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste,
          QKeySequence::Undo, QKeySequence::Redo})
        if (e->matches(k)) return true;
    return false;
}

// Focus leaving for another window of the program, or for a menu, is no leaving of the box.
bool leftTheBox(const QFocusEvent* e) {
    // Any other reason, such as Tab or a click on another control, counts as leaving, and that is
    // when the length checks run.
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

// What a change of `before` into `after` put in: the part of `after` between the beginning and
// the end the two share.
QStringView broughtIn(const QString& before, const QString& after) {
    // The common head is measured first, and the tail is then bounded by shorter - head so the two
    // never overlap. Example: "abc" into "aXYc" gives head 1 and tail 1, so the result is "XY".
    // Example: "aa" into "aaa" gives head 2 and tail 0, so the result is "a".
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    // The result is empty when the change only deleted text: "abc" into "ac" gives head 1 and tail
    // 1, so the length is 0.
    return QStringView(after).mid(head, after.size() - head - tail);
}

}  // namespace

// The name's rule for text that comes into the box other than by a typed key (pasted, dropped,
// from an input method): a change that brings in any other character is refused whole, whatever
// the box held before. A name read from a file may already hold others: it is shown as it is, and
// it is Done that refuses it. The placeholder counts as an empty box.
//
// A refused change is judged Invalid, so the line edit puts the box back as it was and keeps its
// undo steps. The text the box holds is never judged Invalid (a name read from a file is
// Intermediate), as a line edit stops refusing changes once it holds such a text.
//
// Undo and redo only walk between texts the box has held: they bring nothing in. An undo is known
// by the step it leaves to redo; any other change has just cut the steps to redo off. A redo makes
// again a change that was taken, so the rule takes it again.
class SensorPropertyFrm::NameValidator : public QValidator {
public:
    // held_ starts as the box's text, so the first change is compared against what the box showed
    // at creation.
    explicit NameValidator(QLineEdit* box) : QValidator(box), box_(box), held_(box->text()) {
        // Every change the box takes updates held_, so the next validate compares against the text
        // just before it.
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { held_ = text; });
    }

    // A name that the dialog itself puts into the box is taken as it is.
    void Hold(const QString& name) { held_ = name; }

    State validate(QString& input, int&) const override {
        // Because the placeholder counts as empty, an edit that keeps any part of it counts all of
        // that part as brought in. Inserting "x" into the placeholder's middle is therefore
        // refused, as its angle brackets and spaces are not name characters.
        const QString before = IsNamePlaceholder(held_) ? QString() : held_;
        // Example: the box holds "ab" and "a-b" is pasted in. broughtIn gives "-", so the change
        // is Invalid and the box keeps "ab". Pasting "cd" gives "abcd", which passes. A text equal
        // to a placeholder is exempt.
        if (!box_->isRedoAvailable() && !IsNamePlaceholder(input) &&
            !HoldsOnlyNameCharacters(broughtIn(before, input)))
            return Invalid;
        // Example: "ab_1" is Acceptable, while "a b" loaded from a file is Intermediate, so the
        // box keeps it until Done refuses it.
        return HoldsOnlyNameCharacters(input) ? Acceptable : Intermediate;
    }

private:
    // Read only to ask whether a redo step exists.
    const QLineEdit* box_;
    QString held_;
};

// Every control is created as a child of the dialog or of its group box, so Qt deletes it with the
// dialog. R0 starts as "100".
SensorPropertyFrm::SensorPropertyFrm(QWidget* parent)
    : QDialog(parent),
      LabName(new QLabel(this)),
      Txtname(new QLineEdit(this)),
      LabType(new QLabel(this)),
      Combtype(new QComboBox(this)),
      LabInUnit(new QLabel(this)),
      CombInunit(new QComboBox(this)),
      LabelSubType(new QLabel(QStringLiteral("SubType"), this)),
      CombSubType(new QComboBox(this)),
      LabelParameter(new QLabel(QStringLiteral("R0"), this)),
      TextR0(new QLineEdit(QStringLiteral("100"), this)),
      Labela(new QLabel(QStringLiteral("ALPHA"), this)),
      Comboa(new QComboBox(this)),
      LabOutUnit(new QLabel(this)),
      Frame1(new QGroupBox(this)),
      OptDefault(new QRadioButton(QStringLiteral("Default"), Frame1)),
      CombOutunit(new QComboBox(Frame1)),
      OptUser(new QRadioButton(QStringLiteral("User define"), Frame1)),
      TxtUnit(new QLineEdit(Frame1)),
      LabelbThermocouple(new QLabel(this)),
      Frame2(new QGroupBox(this)),
      OptYes(new QRadioButton(Frame2)),
      OptNo(new QRadioButton(Frame2)),
      ComdEnter(new QPushButton(this)),
      ComdCancel(new QPushButton(this)) {
    // Each control is passed with its member's name as text.
    NameControls({{LabName, "LabName"},
                  {Txtname, "Txtname"},
                  {LabType, "LabType"},
                  {Combtype, "Combtype"},
                  {LabInUnit, "LabInUnit"},
                  {CombInunit, "CombInunit"},
                  {LabelSubType, "LabelSubType"},
                  {CombSubType, "CombSubType"},
                  {LabelParameter, "LabelParameter"},
                  {TextR0, "TextR0"},
                  {Labela, "Labela"},
                  {Comboa, "Comboa"},
                  {LabOutUnit, "LabOutUnit"},
                  {Frame1, "Frame1"},
                  {OptDefault, "OptDefault"},
                  {CombOutunit, "CombOutunit"},
                  {OptUser, "OptUser"},
                  {TxtUnit, "TxtUnit"},
                  {LabelbThermocouple, "LabelbThermocouple"},
                  {Frame2, "Frame2"},
                  {OptYes, "OptYes"},
                  {OptNo, "OptNo"},
                  {ComdEnter, "ComdEnter"},
                  {ComdCancel, "ComdCancel"}});
    setWindowTitle(QStringLiteral("Sensor Property"));

    // Names of letters, digits and the underscore; units of letters. Pasted text obeys the same.
    nameRule_ = new NameValidator(Txtname);
    // The unit box takes letters only, of any length. The length limit is applied when focus
    // leaves the box and by Done.
    Txtname->setValidator(nameRule_);
    TxtUnit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]*")), TxtUnit));
    // The sub-type, R0 and alpha controls start disabled; Combtype_Click and CombSubType_Click
    // enable them for the types that use them.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelSubType, CombSubType, LabelParameter,
                                                      TextR0, Labela, Comboa})
        w->setEnabled(false);
    // The Yes/No group stays hidden, yet Choice still reports OptYes.
    LabelbThermocouple->setVisible(false);
    Frame2->setVisible(false);

    // Default and User define each sit in a row with the control they enable.
    auto* unitGrid = new QGridLayout(Frame1);
    unitGrid->addWidget(OptDefault, 0, 0);
    unitGrid->addWidget(CombOutunit, 0, 1);
    unitGrid->addWidget(OptUser, 1, 0);
    unitGrid->addWidget(TxtUnit, 1, 1);
    auto* yesNo = new QHBoxLayout(Frame2);
    yesNo->addWidget(OptYes);
    yesNo->addWidget(OptNo);

    // The grid has four columns, the name box spans columns 1 to 3, and only columns 1 and 3
    // stretch.
    auto* grid = new QGridLayout;
    grid->addWidget(LabName, 0, 0);
    grid->addWidget(Txtname, 0, 1, 1, 3);
    grid->addWidget(LabType, 1, 0);
    grid->addWidget(Combtype, 1, 1);
    grid->addWidget(LabInUnit, 1, 2);
    grid->addWidget(CombInunit, 1, 3);
    grid->addWidget(LabelSubType, 2, 0);
    grid->addWidget(CombSubType, 2, 1);
    grid->addWidget(LabelParameter, 3, 0);
    grid->addWidget(TextR0, 3, 1);
    grid->addWidget(Labela, 3, 2);
    grid->addWidget(Comboa, 3, 3);
    grid->addWidget(LabOutUnit, 4, 0, Qt::AlignTop);
    grid->addWidget(Frame1, 4, 1, 1, 3);
    grid->addWidget(LabelbThermocouple, 5, 0);
    grid->addWidget(Frame2, 5, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ComdEnter);
    buttons->addWidget(ComdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    // Neither button is a default: Enter acts only through the boxes' own handlers.
    ComdEnter->setAutoDefault(false);
    // Without these, a focused button could take Enter itself instead of the boxes' handlers.
    ComdCancel->setAutoDefault(false);
    connect(ComdEnter, &QPushButton::clicked, this, &SensorPropertyFrm::ComdEnter_Click);
    connect(ComdCancel, &QPushButton::clicked, this, &SensorPropertyFrm::ComdCancel_Click);
    // activated fires only on a user's pick, never on setCurrentIndex, so picks made from code go
    // through SelectType and SelectSubType to run the same handler.
    connect(Combtype, &QComboBox::activated, this, &SensorPropertyFrm::Combtype_Click);
    connect(CombSubType, &QComboBox::activated, this, &SensorPropertyFrm::CombSubType_Click);
    connect(OptDefault, &QRadioButton::clicked, this, &SensorPropertyFrm::OptDefault_Click);
    connect(OptUser, &QRadioButton::clicked, this, &SensorPropertyFrm::OptUser_Click);
    // The filters need these objects as children of the dialog, whose eventFilter then sees their
    // events before the controls do.
    for (QObject* o :
         std::initializer_list<QObject*>{Txtname, TxtUnit, Combtype, CombInunit, CombOutunit})
        o->installEventFilter(this);
}

bool SensorPropertyFrm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        // Editing keys reach the box after the placeholder is handled, and pasted text is then
        // judged by NameValidator instead of keyOf.
        if (watched == Txtname && isEditingKey(e)) {
            nameKeyArrives();
            return false;
        }
        int key = keyOf(e);
        if (watched == Txtname || watched == TxtUnit) {
            // Keys that type nothing, such as the arrows, Tab and Delete, go to the box untouched.
            if (key == 0) return false;
            watched == Txtname ? Txtname_KeyPress(key) : TxtUnit_KeyPress(key);
            // The handlers set key to 0 to drop a character or to consume Enter. Returning true
            // then swallows the event so the box never sees it.
            return key == 0;
        }
        // Enter in a list commits the dialog and is consumed there. Other keys keep their usual
        // list behaviour.
        if (key == kEnter) {
            List_EnterPressed();
            return true;
        }
        return false;
    }
    // Leaving the box checks the length of the name or unit. Focus moving to another window or to
    // a popup does not count as leaving.
    if (type == QEvent::FocusOut && leftTheBox(static_cast<QFocusEvent*>(event))) {
        if (watched == Txtname) Txtname_LostFocus();
        if (watched == TxtUnit) TxtUnit_LostFocus();
    } else if (type == QEvent::MouseButtonPress && watched == Txtname) {
        // A click on the read-only name box of a new project empties it.
        Txtname_MouseDown();
    }
    return false;
}

void SensorPropertyFrm::keyPressEvent(QKeyEvent* event) {
    // QDialog's own handler would reject the dialog on Escape.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

// --- Loading -----------------------------------------------------------------------------------

void SensorPropertyFrm::Form_Load() {
    // The language texts are loaded first, and then the type list, which depends on the instrument
    // model.
    LoadLanguageSensorProperty(*this, g_CurrentLang);
    Combtype->addItems(SensorTypeList(g_InstrumentModel));
    CombOutunit->addItems(DefaultOutputUnits());
    // Both lists start with nothing selected. When neither mode flag is set, or no project is
    // active, they stay that way.
    selectQuietly(Combtype, -1);
    selectQuietly(CombOutunit, -1);
    if (g_NewProjectMode) {
        applyNewProjectSettings();
    } else if (g_EditProjectMode) {
        const int slot = ActiveProjectSlot();
        if (slot >= 0) loadProject(g_SensorProj[slot]);
    }
    Txtname->setFocus();
}

// Position 0 is "None", and SelectType runs Combtype_Click, so the input-unit list holds only
// "None" until a type is picked.
void SensorPropertyFrm::applyNewProjectSettings() {
    SelectType(0);
    selectQuietly(CombOutunit, 0);
    OptDefault->setChecked(true);
    // setChecked emits no clicked signal, so the handler is called here to enable the output-unit
    // list.
    OptDefault_Click();
    OptNo->setChecked(true);
    TxtUnit->setEnabled(false);
    // The name box stays read-only until the first click or key, which Txtname_MouseDown and
    // nameKeyArrives handle.
    Txtname->setReadOnly(true);
}

void SensorPropertyFrm::refuseProject() {
    // Shown when the stored type has no place in this model's list. The dialog then falls back to
    // new-project defaults, but keeps the name already shown.
    tell(Icon::Information, "Device can not match.Please create new project! ",
         "设备不匹配，请新建工程! ");
    applyNewProjectSettings();
}

void SensorPropertyFrm::showName(const QString& name) {
    // QLineEdit::setText does not pass through the validator, so held_ is set here. Later edits
    // are then compared against this name, even one that breaks the name rule.
    nameRule_->Hold(name);
    Txtname->setText(name);
}

void SensorPropertyFrm::loadProject(const SensorProj& p) {
    showName(p.Name);
    // TypePositionOf returns -1 when the project's type cannot be shown on this instrument model.
    const int position = TypePositionOf(p, g_InstrumentModel);
    if (position < 0) return refuseProject();
    SelectType(position);
    if (p.StdSensor) {
        CombSubType->setEnabled(true);
        switch (p.StdKind) {
            case StdKindTC:
                // TcType is used directly as the sub-type position when it lies within the list.
                if (p.TcType < CombSubType->count()) SelectSubType(p.TcType);
                break;
            case StdKindRTD:
                for (QWidget* w :
                     std::initializer_list<QWidget*>{TextR0, Comboa, LabelParameter, Labela})
                    w->setEnabled(true);
                // Sensor2WR selects "RTD-2WR"; any other TypeCode selects "RTD-4WR". SelectSubType
                // then refills Comboa.
                SelectSubType(p.TypeCode == Sensor2WR ? 0 : 1);
                // A non-negative R0 gets one leading space before its number text; a negative one
                // is shown without it.
                TextR0->setText(p.RtdR0 >= 0 ? QStringLiteral(" ") + GeneralNumberText(p.RtdR0, 7)
                                             : GeneralNumberText(p.RtdR0, 7));
                // The alpha must be set after SelectSubType, because CombSubType_Click clears
                // Comboa and selects its first curve.
                if (p.RtdAlpha < Comboa->count()) selectQuietly(Comboa, p.RtdAlpha);
                break;
            case StdKindTherm:
                // A resistance that is not in the thermistor table leaves the first sub-type in
                // place.
                if (const int sub = ThermistorPosition(p.ThermistorOhms); sub >= 0)
                    SelectSubType(sub);
                break;
            default:
                break;
        }
        // A standard sensor takes no output unit choice, as in Combtype_Click.
        for (QWidget* w :
             std::initializer_list<QWidget*>{OptDefault, OptUser, CombOutunit, TxtUnit})
            w->setEnabled(false);
    } else if (p.UnitMode == 1) {
        // UnitMode 1 is a typed unit: the default list is reset to its first entry and disabled.
        OptUser->setChecked(true);
        CombOutunit->setEnabled(false);
        selectQuietly(CombOutunit, 0);
        TxtUnit->setEnabled(true);
        TxtUnit->setText(p.OutUnit);
    } else if (p.UnitMode == 0) {
        OptDefault->setChecked(true);
        CombOutunit->setEnabled(true);
        TxtUnit->setEnabled(false);
        // Example: "kg" is found at 2. An unknown unit gives -1, and "None" gives 0, and both
        // select position 0.
        const int unit = p.OutUnit.isEmpty() ? 0 : DefaultOutputUnits().indexOf(p.OutUnit);
        selectQuietly(CombOutunit, unit > 0 ? unit : 0);
    }
    // InputUnitPosition returns 0 for an unknown unit, and the count check keeps the position
    // inside the list just filled.
    const int unit = InputUnitPosition(p.InUnit);
    if (unit < CombInunit->count()) selectQuietly(CombInunit, unit);
}

// --- Types and sub-types -----------------------------------------------------------------------

void SensorPropertyFrm::SelectType(int position) {
    // Sets the position with signals blocked, then runs the user's handler explicitly.
    selectQuietly(Combtype, position);
    Combtype_Click();
}

void SensorPropertyFrm::SelectSubType(int position) {
    selectQuietly(CombSubType, position);
    CombSubType_Click();
}

// Resets every control that depends on the type, then refills from the tables. Example: on a
// QT7758, "TC" is not a standard type, so only "V" and "mV" are filled and the sub-type list stays
// empty.
void SensorPropertyFrm::Combtype_Click() {
    for (QWidget* w : std::initializer_list<QWidget*>{LabelParameter, Labela, Comboa, TextR0,
                                                      CombSubType, LabelSubType})
        w->setEnabled(false);
    CombInunit->clear();
    CombSubType->clear();
    OptDefault->setEnabled(true);
    OptUser->setEnabled(true);
    // The radios were re-enabled just above, so whichever one is checked re-applies its own enable
    // state.
    OptDefault->isChecked() ? OptDefault_Click() : OptUser_Click();

    const QString type = Combtype->currentText();
    CombInunit->addItems(InputUnitsOf(type, g_InstrumentModel));
    selectQuietly(CombInunit, 0);
    // The non-standard types stop here, with both output-unit choices enabled.
    if (!IsStandardSensorType(type, g_InstrumentModel)) return;
    CombSubType->setEnabled(true);
    LabelSubType->setEnabled(true);
    CombSubType->addItems(SubTypesOf(type, g_InstrumentModel));
    // Running CombSubType_Click on the first sub-type enables R0 and alpha when that sub-type is
    // an RTD.
    SelectSubType(0);
    if (type == QLatin1String("RTD")) Comboa->setEnabled(true);
    // This runs after the radio handler at the top, so for standard types the disabling here is
    // the state that stays.
    for (QWidget* w : std::initializer_list<QWidget*>{OptDefault, OptUser, CombOutunit, TxtUnit})
        w->setEnabled(false);
}

// Every sub-type change first disables R0 and alpha and empties the alpha list.
void SensorPropertyFrm::CombSubType_Click() {
    for (QWidget* w : std::initializer_list<QWidget*>{LabelParameter, Labela, Comboa, TextR0})
        w->setEnabled(false);
    Comboa->clear();
    const QString sub = CombSubType->currentText();
    // Only the two RTD sub-types use R0 and an alpha curve.
    if (sub != QLatin1String("RTD-2WR") && sub != QLatin1String("RTD-4WR")) return;
    for (QWidget* w : std::initializer_list<QWidget*>{LabelParameter, TextR0, Labela, Comboa})
        w->setEnabled(true);
    Comboa->addItems(RtdAlphaCurves());
    // The first curve is preselected, so Choice always reports a curve for an RTD.
    selectQuietly(Comboa, 0);
}

void SensorPropertyFrm::OptDefault_Click() {
    CombOutunit->setEnabled(true);
    TxtUnit->setEnabled(false);
}

void SensorPropertyFrm::OptUser_Click() {
    CombOutunit->setEnabled(false);
    TxtUnit->setEnabled(true);
}

// --- The name and unit boxes -------------------------------------------------------------------

void SensorPropertyFrm::Txtname_MouseDown() {
    // Only the read-only name box of a new project is cleared. After that, clicks act as usual.
    if (!Txtname->isReadOnly()) return;
    Txtname->setReadOnly(false);
    Txtname->clear();
}

void SensorPropertyFrm::Txtname_KeyPress(int& key) {
    // Other characters, control characters included, are dropped before they reach the box: one
    // typed over the selected placeholder would otherwise replace it.
    if (key != kBackspace && key != kEnter && !IsNameCharacter(QChar(key))) key = 0;
    nameKeyArrives();
    // Enter never reaches the box: it is consumed and runs Done.
    if (key == kEnter) {
        key = 0;
        ComdEnter_Click();
    }
}

void SensorPropertyFrm::nameKeyArrives() {
    Txtname->setReadOnly(false);
    // A selected placeholder stays in place, so the typed character replaces it. An unselected one
    // is removed, so the character does not land inside it.
    if (!Txtname->hasSelectedText() && IsNamePlaceholder(Txtname->text())) Txtname->clear();
}

void SensorPropertyFrm::Txtname_LostFocus() {
    // While text is selected, nothing is checked on leaving.
    if (Txtname->hasSelectedText()) return;
    if (IsNamePlaceholder(Txtname->text())) Txtname->clear();
    // A longer name is cut to the limit, reported, and the caret is put back at its end so the
    // user can go on editing.
    if (Txtname->text().size() <= MaxSensorNameLength) return;
    showName(Txtname->text().left(MaxSensorNameLength));
    tell(Icon::Information, "The character number of Sensor name is limited not more than 9! ",
         "传感器名称不能超过9个字符! ");
    Txtname->setFocus();
    Txtname->end(false);
}

void SensorPropertyFrm::TxtUnit_KeyPress(int& key) {
    // Enter in the unit box also runs Done; every other accepted key goes into the box.
    if (key == kEnter) {
        key = 0;
        ComdEnter_Click();
    }
}

void SensorPropertyFrm::TxtUnit_LostFocus() {
    // A unit of up to MaxTypedUnitLength letters passes. A longer one is cut, reported, and the
    // caret is put back at its end.
    if (TxtUnit->hasSelectedText() || TxtUnit->text().size() <= MaxTypedUnitLength) return;
    TxtUnit->setText(TxtUnit->text().left(MaxTypedUnitLength));
    tell(Icon::Information, "The character number of output unit is limited not more than 2! ",
         "输出单位不能超过2个字符! ");
    TxtUnit->setFocus();
    TxtUnit->end(false);
}

// Enter in a list commits only what Done would commit.
void SensorPropertyFrm::List_EnterPressed() {
    ComdEnter_Click();
}

// --- Done and Cancel ---------------------------------------------------------------------------

void SensorPropertyFrm::ComdEnter_Click() {
    // Only what CheckSensorProperty needs is gathered; typePosition 0 is "None".
    PropertyChoice c;
    c.name = Txtname->text();
    c.typePosition = Combtype->currentIndex();
    c.optUser = OptUser->isChecked();
    c.typedUnit = TxtUnit->text();
    c.inputUnit = CombInunit->currentText();
    c.r0Enabled = TextR0->isEnabled();
    c.r0Text = TextR0->text();
    // Each fault shows its message and leaves the dialog open. Only None goes on to commit.
    switch (CheckSensorProperty(c)) {
        case PropertyFault::None:
            break;
        case PropertyFault::NameMissing:
            return tell(Icon::Exclamation, "Please input sensor name! ", "请输入传感器名称! ");
        case PropertyFault::NameTooLong:
            // The name is cut to the limit and shown, so pressing Done again can pass.
            showName(c.name.left(MaxSensorNameLength));
            return tell(Icon::Information,
                        "The character number of Sensor name is limited not more than 9! ",
                        "传感器名称不能超过9个字符! ");
        case PropertyFault::NameCharacter:
            MsgBox(NameCharactersText(), Buttons::OK, Icon::Exclamation);
            return;
        case PropertyFault::TypeNone:
            return tell(Icon::Exclamation, "Please select right type and unit! ",
                        "请选择正确的类型和单位! ");
        case PropertyFault::UnitMissing:
            return tell(Icon::Exclamation, "Please input unit! ", "请输入单位! ");
        case PropertyFault::UnitTooLong:
            TxtUnit->setText(c.typedUnit.left(MaxTypedUnitLength));
            return tell(Icon::Information,
                        "The character number of output unit is limited not more than 2! ",
                        "输出单位不能超过2个字符! ");
        case PropertyFault::InputUnitNone:
            return tell(Icon::Exclamation, "Don't support this sensor type at present! ",
                        "目前不支持此传感器类型! ");
        case PropertyFault::R0Empty:
            return tell(Icon::Exclamation, "The parameter can not be empty! ", "参数不能为空! ");
        case PropertyFault::R0OutOfRange:
            return tell(Icon::Exclamation, "The parameter value must between 49 and 2100ohm! ",
                        "参数值必须在49到2100欧姆之间! ");
    }
    // The controls keep their values after hide(), so Choice below still reads them.
    hide();
    const SensorPropertyInput input = Choice();
    // A new project is created in new-project mode; any other case rewrites the active project
    // from the same input.
    if (g_NewProjectMode)
        NewSensorProject(input);
    else
        ApplySensorProperties(input);
    RefreshRefLists();
    // Both mode flags are cleared only on a successful Done. Cancel leaves them as they were.
    g_NewProjectMode = false;
    g_EditProjectMode = false;
    accept();
}

void SensorPropertyFrm::ComdCancel_Click() {
    reject();
}

SensorPropertyInput SensorPropertyFrm::Choice() const {
    // Texts are taken from the controls as they stand, disabled controls included, and the project
    // model interprets them.
    SensorPropertyInput in;
    in.Txtname = Txtname->text();
    in.Combtype = Combtype->currentText();
    in.CombSubType = CombSubType->currentText();
    in.CombInunit = CombInunit->currentText();
    in.Comboa = Comboa->currentText();
    in.TextR0 = TextR0->text();
    in.OptDefault = OptDefault->isChecked();
    in.OptUser = OptUser->isChecked();
    in.CombOutunit = CombOutunit->currentText();
    in.TxtUnit = TxtUnit->text();
    in.OptYes = OptYes->isChecked();
    return in;
}
