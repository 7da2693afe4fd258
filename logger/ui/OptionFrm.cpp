/*
 * Builds the Options dialog at fixed pixel places converted from twips. It loads the program's
 * beep, language and I/O values into its radio buttons and writes the checked ones back on OK. The
 * radio-button slots only adjust the buttons, and nothing global changes until OkButton_Click.
 * ShowOptionFrm makes a new dialog on the stack for each showing and runs it modally, so the
 * dialog is destroyed when the run returns.
 */
#include "logger/ui/OptionFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/MainWindowServices.h"
#include "logger/ui/RegeditModule.h"
#include "logger/ui/RegeditModuleSettings.h"
#include "platform/ui/Ui.h"

#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Null once the dialog is destroyed, which Loaded relies on.
QPointer<OptionFrm> loadedForm;

// Places in twips from the dialog's design, at 15 twips a pixel.
constexpr int kTwipsPerPixel = 15;
// Integer division drops any remainder: the 4005 by 3075 twip client area becomes 267 by 205
// pixels.
QRect Place(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

constexpr int kIoTypes = 4;

}  // namespace

OptionFrm::OptionFrm(QWidget* parent)
    : QDialog(parent),
      LimitSettingFrame(new QGroupBox(this)),
      Language_Frame(new QGroupBox(this)),
      IO_Frame(new QGroupBox(this)),
      OkButton(new QPushButton(this)),
      CancelButton(new QPushButton(this)) {
    loadedForm = this;
    setWindowTitle(QStringLiteral("Options"));
    // A tool window whose only title-bar button is the close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Place(0, 0, 4005, 3075).size());

    LimitSettingFrame->setGeometry(Place(240, 360, 3525, 915));
    Language_Frame->setGeometry(Place(240, 1320, 3525, 1065));
    // Below the client area and hidden as well: the user never sees it.
    IO_Frame->setGeometry(Place(240, 5460, 3525, 1185));
    IO_Frame->setVisible(false);
    // Each pair of options lies in two columns 1800 twips (120 pixels) apart.
    for (int i = 0; i < 2; ++i) {
        LimitWarningSoundOption[i] = new QRadioButton(LimitSettingFrame);
        LimitWarningSoundOption[i]->setGeometry(Place(360 + 1800 * i, 360, 1335, 375));
        Language_Option[i] = new QRadioButton(Language_Frame);
        Language_Option[i]->setGeometry(Place(360 + 1800 * i, 450, 1335, 375));
        connect(LimitWarningSoundOption[i], &QRadioButton::clicked, this,
                [this, i] { LimitWarningSoundOption_Click(i); });
        connect(Language_Option[i], &QRadioButton::clicked, this,
                [this, i] { Language_Option_Click(i); });
    }
    const char* const ioTypes[kIoTypes] = {"USB", "LAN", "RS232", "GPIB"};
    for (int i = 0; i < kIoTypes; ++i) {
        I_O_Option[i] = new QRadioButton(QString::fromLatin1(ioTypes[i]), IO_Frame);
        // Two columns of two: USB and LAN on the left, RS232 and GPIB on the right, in rows 420
        // twips apart.
        I_O_Option[i]->setGeometry(Place(360 + 1800 * (i / 2), 330 + 420 * (i % 2), 1335, 375));
        connect(I_O_Option[i], &QRadioButton::clicked, this, [this, i] { I_O_Option_Click(i); });
    }
    // A little higher than designed, as Chinese captions need.
    OkButton->setGeometry(Place(480, 2490, 1335, 420));
    CancelButton->setGeometry(Place(2190, 2490, 1335, 420));
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &OptionFrm::OkButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &OptionFrm::CancelButton_Click);

    SetOptionFrmCaptions(*this, 1);
    // The constructor loads the program's values itself, so the dialog is ready as soon as it is
    // made.
    Form_Load();
}

OptionFrm::~OptionFrm() = default;

OptionFrm* OptionFrm::Loaded() {
    return loadedForm;
}

void OptionFrm::Form_Load() {
    SetOptionFrmCaptions();
    // A LanguageIndex other than 0 or 1 leaves both language buttons unchecked, and an IoTypeIndex
    // of 4 or more checks no I/O button.
    for (int i = 0; i < 2; ++i)
        Language_Option[i]->setChecked(LanguageIndex == i);
    // Any BeepOnAlarm value other than FlagFalse shows as on.
    LimitWarningSoundOption[0]->setChecked(BeepOnAlarm != FlagFalse);
    LimitWarningSoundOption[1]->setChecked(BeepOnAlarm == FlagFalse);
    if (IoTypeIndex < kIoTypes) I_O_Option[IoTypeIndex]->setChecked(true);
}

void OptionFrm::I_O_Option_Click(int index) {
    // USB, at index 0, is taken without a word; any other type is refused and USB is checked
    // again.
    if (index <= 0) return;
    // Said in English too when the language is one the program does not know, so the refusal is
    // never silent.
    platform::ui::MsgBox(LanguageText(QStringLiteral("该I/O类型不可用！"),
                                      QStringLiteral("The I/O type is disable!")),
                         platform::ui::Buttons::OK, platform::ui::Icon::Information,
                         QStringLiteral("I/O"));
    I_O_Option[0]->setChecked(true);
}

void OptionFrm::LimitWarningSoundOption_Click(int index) {
    // Index 0 checks the first button and clears the second; any other index does the reverse.
    LimitWarningSoundOption[0]->setChecked(index == 0);
    LimitWarningSoundOption[1]->setChecked(index != 0);
}

// The language is read from the buttons only when OK is pressed.
void OptionFrm::Language_Option_Click(int) {}

void OptionFrm::OkButton_Click() {
    // With neither beep button checked, BeepOnAlarm keeps its value.
    if (LimitWarningSoundOption[0]->isChecked())
        BeepOnAlarm = FlagTrue;
    else if (LimitWarningSoundOption[1]->isChecked())
        BeepOnAlarm = FlagFalse;

    // The first checked language is applied to every form. With none checked, LanguageIndex is
    // kept, but the setting is saved all the same.
    for (std::uint8_t language = 0; language < 2; ++language) {
        if (!Language_Option[language]->isChecked()) continue;
        LanguageIndex = language;
        ApplyLanguageToAllForms();
        break;
    }
    SaveLanguageSetting();

    // The first checked I/O type is taken; with none checked, IoTypeIndex keeps its value.
    for (int i = 0; i < kIoTypes; ++i) {
        if (!I_O_Option[i]->isChecked()) continue;
        IoTypeIndex = static_cast<std::uint8_t>(i);
        break;
    }
    accept();
}

void OptionFrm::CancelButton_Click() {
    reject();
}

void ShowOptionFrm(QWidget* owner) {
    // Parented to the main widget when there is one, else to the caller's widget.
    QWidget* parent = MainWidget() ? MainWidget() : owner;
    OptionFrm form(parent);
    platform::ui::RunModal(form);
}
