/*
 * Dialog that adds or edits reference points of the active project on a private copy, work_, of
 * the project's table. Form_Load must run before the dialog shows: it copies the table, picks add
 * or modify mode from g_EditModify and sets the row range. The row box, arrows and scroll bar step
 * between rows. Each step stores the boxes into work_ with StoreRow and shows the new row with
 * LoadRow, and typedX_/typedY_ keep untouched values at full precision. OK checks the stored rows,
 * keeps an undo copy, writes the result into g_RefPoints, sorts and refreshes.
 */
#include "sensor/windows/EditDataFrm.h"

#include "platform/ui/Ui.h"
#include "sensor/model/SensorWindows.h"
#include "sensor/model/StringFunction.h"
#include "sensor/windows/LoadLanguageCode.h"
#include "sensor/windows/RefPointRules.h"
#include "sensor/windows/SensorProjFrm.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

// Key code that ValueBox_KeyPress receives for Return or Enter; a key it sets to 0 is kept from
// the box.
constexpr int kEnter = 13;
// Background of the row box: grey in add mode, white when modifying a single row.
const QColor kLockedRowBox(220, 220, 220);
const QColor kOpenRowBox(255, 255, 255);

// Warning for any value the editor refuses as out of range.
void exceeded() {
    MsgBox(LangText("The data is exceeded,please rewrite! ", "数据超出范围，请重新输入! "),
           Buttons::OK, Icon::Exclamation);
}

// Warning for an input value that another row already holds.
void duplicate() {
    MsgBox(LangText("One reference dot has two value! ", "一个参考点有两个值! "), Buttons::OK,
           Icon::Exclamation);
}

// A value box takes, by typing or pasting, only texts the editor could store.
class ValueValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Answers only Acceptable or Invalid, so a deletion or paste whose result CheckValueText
    // refuses is undone at once and never held as intermediate text.
    State validate(QString& text, int&) const override {
        return CheckValueText(text) == ValueTextFault::None ? Acceptable : Invalid;
    }
};

// The text a box holds after a character is typed at its caret.
QString afterTyping(const QLineEdit* box, QChar c) {
    // A selection is replaced by the character, as the box itself would do it: "12.5" with "2."
    // selected and 7 typed gives "175".
    QString text = box->text();
    int at = box->cursorPosition();
    if (box->hasSelectedText()) {
        at = box->selectionStart();
        text.remove(at, box->selectedText().size());
    }
    return text.insert(at, c);
}

void setBoxColour(QLineEdit* box, const QColor& colour) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

}  // namespace

// Builds the controls only; the rows, units and row range come from Form_Load.
EditDataFrm::EditDataFrm(QWidget* parent)
    : QDialog(parent),
      NOLal(new QLabel(this)),
      NOTxt(new QLineEdit(QStringLiteral("1"), this)),
      UpDown1(new QWidget(this)),
      UpDown1Up(new QToolButton(UpDown1)),
      UpDown1Down(new QToolButton(UpDown1)),
      HScroll1(new QScrollBar(Qt::Horizontal, this)),
      VolLab(new QLabel(this)),
      VolTxt(new QLineEdit(this)),
      VUnitLab(new QLabel(this)),
      TemperatureLab(new QLabel(this)),
      TemperateTxt(new QLineEdit(this)),
      TUnitLab(new QLabel(this)),
      SegmentLab(new QLabel(this)),
      Frame2(new QGroupBox(this)),
      SegmentOpt{new QRadioButton(Frame2), new QRadioButton(Frame2)},
      MathLab(new QLabel(this)),
      Frame1(new QGroupBox(this)),
      MathOpt{new QRadioButton(Frame1), new QRadioButton(Frame1)},
      OkCmd(new QPushButton(this)),
      CancelCmd(new QPushButton(this)),
      work_(std::make_unique<RefTable>()) {
    NameControls({{NOLal, "NOLal"},
                  {NOTxt, "NOTxt"},
                  {UpDown1, "UpDown1"},
                  {HScroll1, "HScroll1"},
                  {VolLab, "VolLab"},
                  {VolTxt, "VolTxt"},
                  {VUnitLab, "VUnitLab"},
                  {TemperatureLab, "TemperatureLab"},
                  {TemperateTxt, "TemperateTxt"},
                  {TUnitLab, "TUnitLab"},
                  {SegmentLab, "SegmentLab"},
                  {Frame2, "Frame2"},
                  {SegmentOpt[0], "SegmentOpt0"},
                  {SegmentOpt[1], "SegmentOpt1"},
                  {MathLab, "MathLab"},
                  {Frame1, "Frame1"},
                  {MathOpt[0], "MathOpt0"},
                  {MathOpt[1], "MathOpt1"},
                  {OkCmd, "OkCmd"},
                  {CancelCmd, "CancelCmd"}});
    NOTxt->setReadOnly(true);
    NOTxt->setFixedWidth(60);
    UpDown1Up->setArrowType(Qt::UpArrow);
    UpDown1Down->setArrowType(Qt::DownArrow);
    auto* upDown = new QVBoxLayout(UpDown1);
    upDown->setContentsMargins(0, 0, 0, 0);
    upDown->setSpacing(0);
    upDown->addWidget(UpDown1Up);
    upDown->addWidget(UpDown1Down);
    // The full range holds until Form_Load narrows it to the rows of the mode.
    HScroll1->setRange(1, MaxRefPoints);
    HScroll1->setValue(1);
    for (QLineEdit* box : {VolTxt, TemperateTxt}) {
        // Each value box gets the validator for edits, and this dialog's eventFilter for typed
        // characters, Enter and focus loss.
        box->setValidator(new ValueValidator(box));
        box->installEventFilter(this);
    }
    for (QRadioButton* o : SegmentOpt)
        connect(o, &QRadioButton::clicked, this, &EditDataFrm::SegmentOpt_Click);
    auto* segmentRow = new QHBoxLayout(Frame2);
    segmentRow->addWidget(SegmentOpt[0]);
    segmentRow->addWidget(SegmentOpt[1]);
    auto* mathRow = new QHBoxLayout(Frame1);
    mathRow->addWidget(MathOpt[0]);
    mathRow->addWidget(MathOpt[1]);

    auto* grid = new QGridLayout;
    grid->addWidget(NOLal, 0, 0);
    auto* rowBox = new QHBoxLayout;
    rowBox->addWidget(NOTxt);
    rowBox->addWidget(UpDown1);
    rowBox->addWidget(HScroll1, 1);
    grid->addLayout(rowBox, 0, 1, 1, 2);
    grid->addWidget(VolLab, 1, 0);
    grid->addWidget(VolTxt, 1, 1);
    grid->addWidget(VUnitLab, 1, 2);
    grid->addWidget(TemperatureLab, 2, 0);
    grid->addWidget(TemperateTxt, 2, 1);
    grid->addWidget(TUnitLab, 2, 2);
    grid->addWidget(SegmentLab, 3, 0);
    grid->addWidget(Frame2, 3, 1, 1, 2);
    grid->addWidget(MathLab, 4, 0);
    grid->addWidget(Frame1, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 60);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkCmd);
    buttons->addWidget(CancelCmd);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumSize(420, 260);

    // Enter acts through the value boxes' own handler.
    OkCmd->setAutoDefault(false);
    CancelCmd->setAutoDefault(false);
    // Only the user's own editing counts as typing: the boxes' rewriting by the dialog does not.
    connect(VolTxt, &QLineEdit::textEdited, this,
            [this](const QString& text) { typedX_ = text != loadedX_; });
    connect(TemperateTxt, &QLineEdit::textEdited, this,
            [this](const QString& text) { typedY_ = text != loadedY_; });
    // Every change of the row box, from any control, passes through NOTxt_Change, which clamps the
    // row and moves the bar.
    connect(NOTxt, &QLineEdit::textChanged, this, &EditDataFrm::NOTxt_Change);
    connect(HScroll1, &QScrollBar::valueChanged, this, &EditDataFrm::HScroll1_Change);
    connect(UpDown1Up, &QToolButton::clicked, this, &EditDataFrm::UpDown1_UpClick);
    connect(UpDown1Down, &QToolButton::clicked, this, &EditDataFrm::UpDown1_DownClick);
    connect(OkCmd, &QPushButton::clicked, this, &EditDataFrm::OkCmd_Click);
    connect(CancelCmd, &QPushButton::clicked, this, &EditDataFrm::CancelCmd_Click);
}

EditDataFrm::~EditDataFrm() = default;

bool EditDataFrm::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        // Enter becomes kEnter and a printable character becomes its code; any other key returns
        // before the handler.
        int key = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ? kEnter : 0;
        if (key == 0 && !e->text().isEmpty() && e->text().at(0).isPrint())
            key = e->text().at(0).unicode();
        if (key == 0) return false;  // editing keys: the validator judges their result
        ValueBox_KeyPress(box, key);
        // Returns true, consuming the key, only when ValueBox_KeyPress set it to 0; otherwise the
        // box inserts the character.
        return key == 0;
    }
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window, such as the message boxes these checks open, or to a popup
        // does not count as leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            box == VolTxt ? VolTxt_LostFocus() : TemperateTxt_LostFocus();
    }
    return false;
}

int EditDataFrm::Row() const {
    // The row box's leading number; the box is read-only and only the dialog sets it.
    return static_cast<int>(LeadingNumberWithRadix(NOTxt->text()));
}

// --- Loading -----------------------------------------------------------------------------------

void EditDataFrm::Form_Load() {
    // Selection flags start cleared; modify mode then sets those of the rows selected in the
    // project's list, counted from 1.
    g_RefSelected.fill(false);
    multiRowEdit_ = false;
    modify_ = g_EditModify != 0;
    LoadLanguageEditData(*this, g_CurrentLang);
    const int slot = ActiveProjectSlot();
    // Without an active project the dialog is left unloaded: work_ is not filled and the unit
    // labels stay blank.
    if (slot < 0) return;
    VUnitLab->setText(g_SensorProj[slot].InUnit);
    TUnitLab->setText(g_SensorProj[slot].OutUnit);
    CopyRefPoints(g_RefPoints[slot], *work_);
    if (g_EditModify != 0) {
        minRow_ = 1;
        QTreeWidget* list = g_ProjectForms[slot] ? g_ProjectForms[slot]->EditDataView : nullptr;
        // Modify mode reaches the rows that the project's list shows; with no project window that
        // is 0.
        maxRow_ = list ? list->topLevelItemCount() : 0;
        int selected = 0;
        for (int i = 1; i <= maxRow_; ++i) {
            if (!list->topLevelItem(i - 1)->isSelected()) continue;
            g_RefSelected[i] = true;
            ++selected;
        }
        // One selected row, or none, edits g_EditRow. Several selected rows switch to multi-row
        // editing, where only the segment and algorithm options stay enabled and OK applies them
        // to every selected row.
        if (selected <= 1) {
            NOTxt->setText(QString::number(g_EditRow));
            setBoxColour(NOTxt, kOpenRowBox);
        } else {
            multiRowEdit_ = true;
            for (QWidget* w :
                 std::initializer_list<QWidget*>{NOTxt, VolTxt, TemperateTxt, HScroll1, UpDown1})
                w->setEnabled(false);
        }
        LoadRow(g_EditRow);
        HScroll1->setValue(g_EditRow);
    } else {
        // Add mode starts at g_EditRow and may go on up to MaxRefPoints. The new row defaults to a
        // non-segment point, which also hides the algorithm choice.
        minRow_ = g_EditRow;
        maxRow_ = MaxRefPoints;
        setBoxColour(NOTxt, kLockedRowBox);
        SegmentOpt[1]->setChecked(true);
        SegmentOpt_Click();
        NOTxt->setText(QString::number(g_EditRow));
        HScroll1->setValue(g_EditRow);
    }
    // The scroll bar reaches the rows the row box takes, as the arrows do.
    HScroll1->setMaximum(std::max(minRow_, maxRow_));
    HScroll1->setMinimum(minRow_);
    (VolTxt->isEnabled() ? static_cast<QWidget*>(VolTxt) : SegmentOpt[0])->setFocus();
}

void EditDataFrm::ShowTitle(int language) {
    // Only languages 0 and 1 set the title; the mode comes from modify_, which Form_Load fixes.
    if (language != 0 && language != 1) return;
    setWindowTitle(modify_ ? CaptionText("EditData - Modify Data", "编辑数据 - 修改数据", language)
                           : CaptionText("EditData - Add Data", "编辑数据 - 添加数据", language));
}

// --- Rows --------------------------------------------------------------------------------------

// A value box the user has not typed a new value into keeps the stored number: the box shows it
// rounded to six decimals, and reading that back would change a point the user only looked at
// (1.23456789 would become 1.234568, and 1E-7, shown as 0.0, would become 0).
void EditDataFrm::StoreRow(int r) {
    // Rows outside 1..MaxRefPoints are ignored, which covers a row box that reads 0.
    if (r < 1 || r > MaxRefPoints) return;
    RefPoint& p = (*work_)[r];
    // A row with either box empty is dropped: it is marked unused and both boxes are cleared, so
    // no half-filled point reaches the table.
    if (VolTxt->text().isEmpty() || TemperateTxt->text().isEmpty()) {
        p.Used = false;
        VolTxt->clear();
        TemperateTxt->clear();
        return;
    }
    // A row new to the table takes both values from the boxes. Rows that got any new value are
    // collected in storedRows_ for OK's check.
    const bool typedX = !p.Used || typedX_;
    const bool typedY = !p.Used || typedY_;
    if (typedX || typedY) storedRows_.insert(r);
    p.Used = true;
    if (typedX) p.X = LeadingNumberWithRadix(VolTxt->text());
    if (typedY) p.Y = LeadingNumberWithRadix(TemperateTxt->text());
    // Units, segment flag and algorithm are taken from the dialog on every store, so the algorithm
    // is written even while its choice is hidden.
    p.InUnitText = VUnitLab->text();
    p.OutUnitText = TUnitLab->text();
    p.SegmentPoint = SegmentOpt[0]->isChecked();
    p.Algorithm = MathOpt[0]->isChecked() ? AlgorithmLine : AlgorithmLeast;
}

void EditDataFrm::LoadRow(int r) {
    // An empty or out-of-range row shows blank boxes with the defaults: not a segment point, line
    // algorithm.
    if (r < 1 || r > MaxRefPoints || !(*work_)[r].Used) {
        VolTxt->clear();
        TemperateTxt->clear();
        loadedX_.clear();
        loadedY_.clear();
        typedX_ = typedY_ = false;
        SegmentOpt[1]->setChecked(true);
        MathOpt[0]->setChecked(true);
        SegmentOpt_Click();
        return;
    }
    RefPoint& p = (*work_)[r];
    // Values are shown from 15 significant digits through FormatInputValue and FormatOutputValue;
    // StoreRow keeps the stored number unless the box is retyped.
    VolTxt->setText(FormatInputValue(GeneralNumberText(p.X, 15)));
    TemperateTxt->setText(FormatOutputValue(GeneralNumberText(p.Y, 15)));
    // These are the texts that textEdited compares against to set typedX_ and typedY_.
    loadedX_ = VolTxt->text();
    loadedY_ = TemperateTxt->text();
    typedX_ = typedY_ = false;
    // The unit texts are stamped onto the work row on load as well, so it carries the project's
    // current units.
    p.InUnitText = VUnitLab->text();
    p.OutUnitText = TUnitLab->text();
    SegmentOpt[p.SegmentPoint ? 0 : 1]->setChecked(true);
    // Called directly because setChecked does not emit clicked, and the algorithm row's visibility
    // must follow the segment choice.
    SegmentOpt_Click();
    MathOpt[p.Algorithm != AlgorithmLine ? 1 : 0]->setChecked(true);
}

// Shows a row the user has to correct.
void EditDataFrm::showRow(int r) {
    // The row box may clamp the number, so the row to load is read back from the box.
    NOTxt->setText(QString::number(r));
    LoadRow(Row());
}

// The scroll bar stands at the row shown, however the row was reached, so that its steps go on
// from there as the arrows' do.
void EditDataFrm::NOTxt_Change() {
    const int row = Row();
    // Clamps the row to minRow_..maxRow_ and rewrites any text that is not the plain number: with
    // maxRow_ 12, "15" becomes "12" and "05" becomes "5". The rewrite re-enters this handler,
    // which then moves the bar.
    const int clamped = row >= maxRow_ ? maxRow_ : row < minRow_ ? minRow_ : row;
    if (clamped != row || NOTxt->text() != QString::number(row)) {
        NOTxt->setText(QString::number(clamped));
        return;
    }
    // Moving the bar quietly keeps HScroll1_Change from storing and reloading the row a second
    // time.
    const QSignalBlocker quiet(HScroll1);
    HScroll1->setValue(row);
}

// A row stepped to is entered from its input value, wherever the focus was left in the last one.
void EditDataFrm::enterRow() {
    LoadRow(Row());
    if (VolTxt->isEnabled()) VolTxt->setFocus();
}

void EditDataFrm::HScroll1_Change() {
    // Stores before the row box changes, while Row() still names the row the boxes belong to.
    StoreRow(Row());
    NOTxt->setText(QString::number(HScroll1->value()));
    enterRow();
}

void EditDataFrm::UpDown1_DownClick() {
    CheckInputRange();
    // The shown row is stored and then the row below is entered; row 1 stays at 1, and the row box
    // clamps the result to minRow_.
    int r = Row();
    StoreRow(r);
    r = r - 1 == 0 ? 1 : r - 1;
    NOTxt->setText(QString::number(r));
    enterRow();
}

void EditDataFrm::UpDown1_UpClick() {
    CheckInputRange();
    int r = Row();
    StoreRow(r);
    // Steps up only from a row that holds a point once stored, so rows fill in order without gaps;
    // an emptied row stays shown.
    if (r < 1 || !(*work_)[r].Used) return;
    r = r + 1 > MaxRefPoints ? MaxRefPoints : r + 1;
    NOTxt->setText(QString::number(r));
    enterRow();
}

// --- Value boxes -------------------------------------------------------------------------------

void EditDataFrm::ValueBox_KeyPress(QLineEdit* box, int& key) {
    // Enter with a text the editor could not store clears the box and warns; a valid text runs OK
    // as if the button were clicked.
    if (key == kEnter) {
        if (CheckValueText(box->text()) != ValueTextFault::None) {
            key = 0;
            box->clear();
            return exceeded();
        }
        key = 0;
        return OkCmd_Click();
    }
    // The text the box would hold after the key decides. Disallowed characters and a second point
    // are dropped silently, while a too-long or out-of-range text clears the box with a message.
    switch (CheckValueText(afterTyping(box, QChar(key)))) {
        case ValueTextFault::None:
            return;
        case ValueTextFault::NotAllowed:
        case ValueTextFault::SecondPoint:
            key = 0;
            return;
        case ValueTextFault::TooLong:
            key = 0;
            box->clear();
            MsgBox(LangText("The character number of this form is limited not more than 12! ",
                            "此项的字符数不能超过12个! "),
                   Buttons::OK, Icon::Information);
            return;
        case ValueTextFault::Exceeded:
            key = 0;
            box->clear();
            return exceeded();
    }
}

void EditDataFrm::TemperateTxt_LostFocus() {
    // Only a typed value is reformatted, so an untouched one keeps the text LoadRow showed.
    if (!TemperateTxt->text().isEmpty() && typedY_)
        TemperateTxt->setText(FormatOutputValue(TemperateTxt->text()));
}

// A value left as the table held it when the dialog opened is already in the table once: only a
// value typed in this dialog is rounded and compared with the other rows.
void EditDataFrm::VolTxt_LostFocus() {
    // A row in storedRows_ counts as typed, so a value entered on an earlier visit to the row is
    // checked again when the box is left.
    if (VolTxt->text().isEmpty() || (!typedX_ && storedRows_.count(Row()) == 0)) return;
    VolTxt->setText(FormatInputValue(VolTxt->text()));
    const double x = LeadingNumberWithRadix(VolTxt->text());
    const int current = Row();
    for (int i = 1; i <= MaxRefPoints; ++i) {
        // Compares the formatted value exactly with every other used row of work_, including rows
        // stored in this dialog.
        if ((*work_)[i].Used && i != current && (*work_)[i].X == x) {
            duplicate();
            VolTxt->clear();
            return;
        }
    }
}

void EditDataFrm::SegmentOpt_Click() {
    const bool segment = SegmentOpt[0]->isChecked();
    // The algorithm choice belongs only to a segment point and is hidden otherwise.
    for (QWidget* w : std::initializer_list<QWidget*>{MathLab, MathOpt[0], MathOpt[1], Frame1})
        w->setVisible(segment);
}

// --- OK and Cancel -----------------------------------------------------------------------------

bool EditDataFrm::CheckInputRange() {
    const int slot = ActiveProjectSlot();
    // Without an active project nothing is checked and the value passes.
    if (slot < 0) return true;
    const SensorProj& p = g_SensorProj[slot];
    // Checks the input box's value against the input limit for the instrument model and the
    // project's type and input unit.
    if (WithinInputLimit(LeadingNumberWithRadix(VolTxt->text()), g_InstrumentModel, p.TypeCode,
                         p.InUnit))
        return true;
    exceeded();
    return false;
}

void EditDataFrm::OkCmd_Click() {
    if (!CheckInputRange()) return;
    const int slot = ActiveProjectSlot();
    if (slot < 0) return;
    const int r = Row();
    // Single-row mode stores the boxes first, so the row shown is part of the check.
    if (!multiRowEdit_) {
        StoreRow(r);
        // Every row stored while stepping is checked as the boxes check a typed value, so no
        // refused value reaches the table through Enter or the row controls.
        const SensorProj& p = g_SensorProj[slot];
        const RowFinding finding =
            CheckStoredRows(*work_, storedRows_, g_InstrumentModel, p.TypeCode, p.InUnit);
        // The faulty row that CheckStoredRows reports is shown with its message, and the dialog
        // stays open.
        if (finding.fault != RowFault::None) {
            finding.fault == RowFault::Duplicate ? duplicate() : exceeded();
            return showRow(finding.row);
        }
    }
    // The table as it stood before OK goes to the undo copy, ahead of either kind of change.
    CopyRefPoints(g_RefPoints[slot], g_RefPointsUndo[slot]);
    if (multiRowEdit_) {
        // Multi-row mode writes straight into the project's table, and only the segment flag and
        // algorithm of the rows selected in the list; work_ is not copied.
        QTreeWidget* list = g_ProjectForms[slot] ? g_ProjectForms[slot]->EditDataView : nullptr;
        const int count = list ? list->topLevelItemCount() : 0;
        for (int i = 1; i <= count && i <= MaxRefPoints; ++i) {
            if (!list->topLevelItem(i - 1)->isSelected()) continue;
            g_RefPoints[slot][i].SegmentPoint = SegmentOpt[0]->isChecked();
            g_RefPoints[slot][i].Algorithm =
                MathOpt[0]->isChecked() ? AlgorithmLine : AlgorithmLeast;
        }
    } else {
        CopyRefPoints(*work_, g_RefPoints[slot]);
    }
    // In add mode the flags of rows 0..r are cleared and row r is marked; Form_Load cleared the
    // flags above it.
    if (g_EditModify == 0 && r >= 0 && r <= MaxRefPoints) {
        std::fill(g_RefSelected.begin(), g_RefSelected.begin() + r + 1, false);
        g_RefSelected[r] = true;
    }
    // Sorting, the list refresh and the undo state follow once the table is final: undo is enabled
    // and redo disabled.
    SortRefPoints(slot);
    RefreshRefLists();
    Windows().SetUndoRedo(slot, true, false);
    accept();
}

void EditDataFrm::CancelCmd_Click() {
    // Edits lived only in work_, so closing leaves the project's points as they were.
    reject();
}
