#include "sensor/model/SensorProjectFile.h"
#include "sensor/windows/SensorTypeTables.h"
#include "tests/sensor/windows/WindowsTestSupport.h"
#include "tests/support/RealUi.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QMimeData>

namespace {

using PropertyDialog = WindowsTest;

std::unique_ptr<SensorPropertyFrm> NewDialog() {
    g_NewProjectMode = true;
    g_EditProjectMode = false;
    auto d = std::make_unique<SensorPropertyFrm>();
    d->Form_Load();
    return d;
}

std::unique_ptr<SensorPropertyFrm> EditDialog() {
    g_NewProjectMode = false;
    g_EditProjectMode = true;
    auto d = std::make_unique<SensorPropertyFrm>();
    d->Form_Load();
    return d;
}

TEST_F(PropertyDialog, ANewProjectStartsEmptyAndAsksForAName) {
    ConnectModel("qt7758");
    auto d = NewDialog();
    EXPECT_EQ(Entries(d->Combtype).join(QLatin1Char(',')),
              QStringLiteral("None,DCV,DCI,2WR,4WR,Frequency,TC"));
    EXPECT_EQ(d->Combtype->currentText(), QStringLiteral("None"));
    EXPECT_EQ(d->CombInunit->currentText(), QStringLiteral("None"));
    EXPECT_EQ(d->CombOutunit->currentText(), QStringLiteral("None"));
    EXPECT_TRUE(d->OptDefault->isChecked());
    EXPECT_FALSE(d->TxtUnit->isEnabled());
    EXPECT_EQ(d->Txtname->text(), QStringLiteral("<Input sensor name here>"));
    EXPECT_TRUE(d->Txtname->isReadOnly());
    testenv::Ui().expectBox(QStringLiteral("Please input sensor name! "));
    d->ComdEnter_Click();
    EXPECT_EQ(g_ProjectCount, 0);
}

TEST_F(PropertyDialog, TheNameTakesLettersDigitsAndUnderscoresTypedOrPasted) {
    ConnectModel("qt7768");
    auto d = NewDialog();
    QTest::keyClicks(d->Txtname, QStringLiteral("Pt 1.a_-"));
    EXPECT_EQ(d->Txtname->text(), QStringLiteral("Pt1a_"));
    EXPECT_FALSE(d->Txtname->isReadOnly());
    QApplication::clipboard()->setText(QStringLiteral("x中y"));
    d->Txtname->paste();
    EXPECT_EQ(d->Txtname->text(), QStringLiteral("Pt1a_"));
    QApplication::clipboard()->setText(QStringLiteral("B7"));
    d->Txtname->paste();
    EXPECT_EQ(d->Txtname->text(), QStringLiteral("Pt1a_B7"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("B7"));

    QTest::keyClicks(d->Txtname, QStringLiteral("xyz"));
    testenv::Ui().expectBox(QStringLiteral("limited not more than 9"));
    d->Txtname_LostFocus();
    EXPECT_EQ(d->Txtname->text(), QStringLiteral("Pt1a_B7xy"));

    QTest::keyClicks(d->TxtUnit, QStringLiteral("k9g"));
    EXPECT_EQ(d->TxtUnit->text(), QString());  // disabled while a listed unit is chosen
    d->OptUser->click();
    QTest::keyClicks(d->TxtUnit, QStringLiteral("k9g"));
    EXPECT_EQ(d->TxtUnit->text(), QStringLiteral("kg"));
}

// Types a text key by key, as a keyboard whose keys give its characters does.
void TypeKeys(QWidget* box, const QString& text) {
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Tab into the box selects the placeholder, and the first key typed replaces it: that key is
// judged as every other one, in either language.
TEST_F(PropertyDialog, NoOtherCharacterReplacesTheSelectedPlaceholder) {
    ConnectModel("qt7768");
    const struct {
        int language;
        const char* typed;
        const char* name;
    } cases[] = {
        {1, "#a b", "ab"},
        {1, "压力 sensor", "sensor"},
        {0, "-Pt 100", "Pt100"},
        {0, "压力_1", "_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        g_CurrentLang = c.language;
        auto d = NewDialog();
        ASSERT_EQ(d->Txtname->text(), NamePlaceholder(c.language));
        d->Txtname->selectAll();
        TypeKeys(d->Txtname, QString::fromUtf8(c.typed));
        EXPECT_EQ(d->Txtname->text(), QString::fromUtf8(c.name));
    }
}

// Presses the keys of an editing command as the X11 desktop delivers them: Ctrl with a letter
// comes with that letter's control character as its text.
void PressCommand(QWidget* box, QKeySequence::StandardKey command) {
    const QKeyCombination keys = QKeySequence::keyBindings(command).value(0)[0];
    const Qt::Key key = keys.key();
    QString text;
    if ((keys.keyboardModifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        text = QChar(key - Qt::Key_A + 1);
    QTest::sendKeyEvent(QTest::Click, box, key, text, keys.keyboardModifiers());
}

// Text that comes other than by a typed key obeys the same rule, also over the selected
// placeholder, by the menu's Paste and by the paste keys alike.
TEST_F(PropertyDialog, NoPasteBringsAnotherCharacterOverThePlaceholder) {
    ConnectModel("qt7768");
    g_CurrentLang = 1;
    auto d = NewDialog();
    d->Txtname->selectAll();
    QTest::keyClick(d->Txtname, '#');  // makes the box editable, the placeholder still selected
    EXPECT_FALSE(d->Txtname->isReadOnly());
    EXPECT_EQ(d->Txtname->text(), NamePlaceholder(1));
    QApplication::clipboard()->setText(QStringLiteral("x中y"));
    d->Txtname->selectAll();
    d->Txtname->paste();
    EXPECT_EQ(d->Txtname->text(), NamePlaceholder(1));
    PressCommand(d->Txtname, QKeySequence::Paste);
    EXPECT_EQ(d->Txtname->text(), NamePlaceholder(1));

    QApplication::clipboard()->setText(QStringLiteral("B7"));
    d->Txtname->selectAll();
    PressCommand(d->Txtname, QKeySequence::Paste);
    EXPECT_EQ(d->Txtname->text(), QStringLiteral("B7"));
}

// Select all, copy, cut, paste, undo and redo work in the name box by their keys, as in any box,
// on the dialog as New opens it. A paste that brings in another character leaves the box as it
// was, the steps that undo takes back included.
TEST_F(PropertyDialog, TheEditingKeysWorkInTheNameBox) {
    ConnectModel("qt7768");
    QClipboard& clipboard = *QApplication::clipboard();
    bool shown = false;
    testenv::ExpectModalRun([&](QDialog& dialog) {
        auto& d = static_cast<SensorPropertyFrm&>(dialog);
        QLineEdit* box = d.Txtname;
        shown = true;
        ASSERT_TRUE(box->hasFocus());
        clipboard.setText(QStringLiteral("Pt100"));
        PressCommand(box, QKeySequence::Paste);  // the first key, on the placeholder
        EXPECT_EQ(box->text(), QStringLiteral("Pt100"));
        clipboard.clear();
        PressCommand(box, QKeySequence::SelectAll);
        EXPECT_EQ(box->selectedText(), QStringLiteral("Pt100"));
        PressCommand(box, QKeySequence::Copy);
        EXPECT_EQ(clipboard.text(), QStringLiteral("Pt100"));
        PressCommand(box, QKeySequence::Cut);
        EXPECT_EQ(box->text(), QString());
        PressCommand(box, QKeySequence::Paste);
        EXPECT_EQ(box->text(), QStringLiteral("Pt100"));

        clipboard.setText(QStringLiteral("Tc_7"));
        PressCommand(box, QKeySequence::SelectAll);
        PressCommand(box, QKeySequence::Paste);
        EXPECT_EQ(box->text(), QStringLiteral("Tc_7"));
        for (const char* refused : {"Tc-7", "压力", "a b"}) {
            clipboard.setText(QString::fromUtf8(refused));
            PressCommand(box, QKeySequence::Paste);
            EXPECT_EQ(box->text(), QStringLiteral("Tc_7")) << refused;
            PressCommand(box, QKeySequence::SelectAll);
            PressCommand(box, QKeySequence::Paste);
            EXPECT_EQ(box->text(), QStringLiteral("Tc_7")) << refused << " over the name";
        }

        PressCommand(box, QKeySequence::Undo);
        EXPECT_EQ(box->text(), QStringLiteral("Pt100"));
        PressCommand(box, QKeySequence::Redo);
        EXPECT_EQ(box->text(), QStringLiteral("Tc_7"));

        testenv::ChooseByKeys(d.Combtype, "DCV");
        d.ComdEnter->click();
    });
    main->tbToolBar_ButtonClick(QStringLiteral("New"));
    EXPECT_TRUE(shown);
    ASSERT_EQ(g_ProjectCount, 1);
    EXPECT_EQ(g_SensorProj[main->ActiveProjectSlot()].Name, QStringLiteral("Tc_7"));
}

// Text an input method hands over as it commits it.
void CommitInput(QWidget* box, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

// Text dragged from elsewhere and dropped at the end of a box: the drag enters the box first, as
// it does on a screen, for the drop goes where the drag was last taken.
void DropText(QWidget* box, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint end(box->width() - 2, box->height() / 2);
    QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
    ASSERT_TRUE(drop.isAccepted());
}

// Opens the fixture project with its sensor name written as the bytes given, from a file of its
// own; the project is the active one.
int OpenProjectNamed(const QByteArray& name, const QString& file) {
    QFile fixture(QStringLiteral(TALVO_TEST_DATA "/sensor/golden.spj"));
    EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray bytes = fixture.readAll();
    bytes.replace(QByteArray("Probe_7"), name);
    const QString path = testenv::TempFolder() + QLatin1Char('/') + file;
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    testenv::Ui().expectFile(path);
    FileOpenCommand();
    return ActiveProjectSlot();
}

// Files written before the name rule may hold a sensor name of other characters. The project
// opens and the dialog shows its name as it is; no paste, drop or input-method text brings in a
// further such character, while letters and digits still come in; Done refuses the name with the
// rule's message and the dialog stays open until the name is mended.
TEST_F(PropertyDialog, ANameReadFromAFileIsShownAsItIsAndRefusedUntilMended) {
    ConnectModel("qt7758");
    const struct {
        const char* file;
        QByteArray bytes;
        const char* name;
    } cases[] = {
        {"dash.spj", "Pt-100", "Pt-100"},
        {"utf8.spj", "\xE5\x8E\x8B\xE5\x8A\x9B x", "压力 x"},
        {"gbk.spj", "\xD1\xB9\xC1\xA6 x", "压力 x"},  // as Chinese Windows wrote it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString loaded = QString::fromUtf8(c.name);
        const int slot = OpenProjectNamed(c.bytes, QString::fromLatin1(c.file));
        ASSERT_GE(slot, 0);
        EXPECT_EQ(g_SensorProj[slot].Name, loaded);

        bool shown = false;
        testenv::ExpectModalRun([&](QDialog& dialog) {
            auto& d = static_cast<SensorPropertyFrm&>(dialog);
            shown = true;
            EXPECT_EQ(d.Txtname->text(), loaded);
            EXPECT_FALSE(d.Txtname->isReadOnly());
            d.Txtname->end(false);
            QApplication::clipboard()->setText(QStringLiteral("-"));
            d.Txtname->paste();
            EXPECT_EQ(d.Txtname->text(), loaded) << "paste";
            QApplication::clipboard()->setText(QStringLiteral("a b"));
            d.Txtname->selectAll();
            d.Txtname->paste();
            EXPECT_EQ(d.Txtname->text(), loaded) << "paste over the name";
            d.Txtname->end(false);
            DropText(d.Txtname, QStringLiteral("温"));
            EXPECT_EQ(d.Txtname->text(), loaded) << "drop";
            CommitInput(d.Txtname, QStringLiteral("度"));
            EXPECT_EQ(d.Txtname->text(), loaded) << "input method";
            CommitInput(d.Txtname, QStringLiteral("A"));
            DropText(d.Txtname, QStringLiteral("2"));
            EXPECT_EQ(d.Txtname->text(), loaded + QStringLiteral("A2"));
            // Undo brings back a name the box held, the rule holding on after it.
            PressCommand(d.Txtname, QKeySequence::SelectAll);
            PressCommand(d.Txtname, QKeySequence::Cut);
            PressCommand(d.Txtname, QKeySequence::Undo);
            EXPECT_EQ(d.Txtname->text(), loaded + QStringLiteral("A2")) << "undo";
            d.Txtname->end(false);
            PressCommand(d.Txtname, QKeySequence::Paste);
            EXPECT_EQ(d.Txtname->text(), loaded + QStringLiteral("A2")) << "paste after undo";

            testenv::Ui().expectBox(
                QStringLiteral("Sensor name can only hold letters, digits and "
                               "\"_\"! "));
            d.ComdEnter->click();
            EXPECT_EQ(testenv::Ui().boxes().back().icon, platform::ui::Icon::Exclamation);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(g_SensorProj[slot].Name, loaded);

            d.Txtname->selectAll();
            QTest::keyClicks(d.Txtname, QStringLiteral("Pt_100"));
            d.ComdEnter->click();
        });
        main->mnuSettingsSensorOption->trigger();
        EXPECT_TRUE(shown);
        EXPECT_EQ(g_SensorProj[slot].Name, QStringLiteral("Pt_100"));
    }
}

TEST_F(PropertyDialog, ClickingIntoThePlaceholderEmptiesIt) {
    ConnectModel("qt7768");
    auto d = NewDialog();
    d->Txtname_MouseDown();
    EXPECT_EQ(d->Txtname->text(), QString());
    EXPECT_FALSE(d->Txtname->isReadOnly());
}

TEST_F(PropertyDialog, TypesFillTheirUnitsSubTypesAndParameters) {
    ConnectModel("qt7768");
    auto d = NewDialog();
    d->SelectType(7);  // RTD
    EXPECT_EQ(d->CombSubType->currentText(), QStringLiteral("RTD-2WR"));
    EXPECT_EQ(d->Comboa->currentText(), QStringLiteral("Pt385"));
    EXPECT_TRUE(d->TextR0->isEnabled());
    EXPECT_EQ(d->TextR0->text(), QStringLiteral("100"));
    EXPECT_FALSE(d->CombOutunit->isEnabled());
    d->SelectType(8);  // THERM
    EXPECT_FALSE(d->TextR0->isEnabled());
    EXPECT_EQ(d->Comboa->count(), 0);
    EXPECT_EQ(Entries(d->CombSubType).join(QLatin1Char(',')), QStringLiteral("2.2K,3K,5K,10K,30K"));
    d->SelectType(2);  // DCI
    EXPECT_EQ(Entries(d->CombInunit).join(QLatin1Char(',')), QStringLiteral("A,mA,uA"));
    EXPECT_EQ(d->CombSubType->count(), 0);
    EXPECT_TRUE(d->CombOutunit->isEnabled());
}

// A typed sub-type the meter does not know would be stored as the first one of the list.
TEST_F(PropertyDialog, OnlyListedSubTypesCanBeChosen) {
    ConnectModel("qt7768");
    auto d = NewDialog();
    d->Txtname_MouseDown();
    QTest::keyClicks(d->Txtname, QStringLiteral("Tc1"));
    d->SelectType(6);  // TC
    d->CombSubType->setFocus();
    QTest::keyClicks(d->CombSubType, QStringLiteral("Q"));
    EXPECT_EQ(d->CombSubType->currentText(), QStringLiteral("B"));
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(d->CombSubType, Qt::Key_Down);
    EXPECT_EQ(d->CombSubType->currentText(), QStringLiteral("K"));
    EXPECT_TRUE(Entries(d->CombSubType).contains(d->Choice().CombSubType));
    d->ComdEnter_Click();
    ASSERT_EQ(g_ProjectCount, 1);
    EXPECT_EQ(g_SensorProj[g_CurProject].TcType, 3);
}

// Enter in a list commits only what Done commits.
TEST_F(PropertyDialog, EnterInAListRunsDonesChecks) {
    ConnectModel("qt7768");
    auto d = NewDialog();
    d->Txtname_MouseDown();
    QTest::keyClicks(d->Txtname, QStringLiteral("Rtd1"));
    d->SelectType(7);
    d->TextR0->setText(QStringLiteral("20"));
    testenv::Ui().expectBox(QStringLiteral("The parameter value must between 49 and 2100ohm! "));
    QTest::keyClick(d->Combtype, Qt::Key_Return);
    EXPECT_EQ(g_ProjectCount, 0);

    d->TextR0->setText(QStringLiteral("2100"));
    QTest::keyClick(d->CombInunit, Qt::Key_Return);
    ASSERT_EQ(g_ProjectCount, 1);
    EXPECT_FALSE(g_NewProjectMode);
    const SensorProj& p = g_SensorProj[g_CurProject];
    EXPECT_TRUE(p.StdSensor);
    EXPECT_EQ(p.StdKind, StdKindRTD);
    EXPECT_FLOAT_EQ(p.RtdR0, 2100);
}

TEST_F(PropertyDialog, AStandardSensorReadsBackAsItWasStored) {
    ConnectModel("qt7768");
    auto d = NewDialog();
    d->Txtname_MouseDown();
    QTest::keyClicks(d->Txtname, QStringLiteral("Pt1000"));
    d->SelectType(7);
    d->SelectSubType(1);
    d->Comboa->setCurrentIndex(3);
    d->TextR0->setText(QStringLiteral("1000"));
    d->ComdEnter_Click();
    const int slot = g_CurProject;
    const SensorProj& p = g_SensorProj[slot];
    EXPECT_EQ(p.TypeCode, Sensor4WR);
    EXPECT_EQ(p.RtdAlpha, 3);

    auto e = EditDialog();
    EXPECT_EQ(e->Txtname->text(), QStringLiteral("Pt1000"));
    EXPECT_EQ(e->Combtype->currentText(), QStringLiteral("RTD"));
    EXPECT_EQ(e->CombSubType->currentText(), QStringLiteral("RTD-4WR"));
    EXPECT_EQ(e->Comboa->currentText(), QStringLiteral("Pt392"));
    EXPECT_EQ(e->TextR0->text(), QStringLiteral(" 1000"));
    EXPECT_FALSE(e->OptDefault->isEnabled());

    const SensorProj before = p;
    e->SelectType(1);
    e->ComdCancel_Click();
    EXPECT_EQ(g_SensorProj[slot].TypeCode, before.TypeCode);
    EXPECT_TRUE(g_SensorProj[slot].StdSensor);
}

TEST_F(PropertyDialog, AUserDefinedUnitAndAListedUnitReadBack) {
    ConnectModel("qt7758");
    SensorPropertyInput typed = Choice("Frequency", "kHz");
    typed.OptDefault = false;
    typed.OptUser = true;
    typed.TxtUnit = QStringLiteral("rp");
    NewProject(typed);
    auto e = EditDialog();
    EXPECT_EQ(e->Combtype->currentText(), QStringLiteral("Frequency"));
    EXPECT_EQ(e->CombInunit->currentText(), QStringLiteral("kHz"));
    EXPECT_TRUE(e->OptUser->isChecked());
    EXPECT_EQ(e->TxtUnit->text(), QStringLiteral("rp"));
    EXPECT_FALSE(e->CombOutunit->isEnabled());

    NewProject(Choice("DCV", "mV"));
    auto f = EditDialog();
    EXPECT_TRUE(f->OptDefault->isChecked());
    EXPECT_EQ(f->CombOutunit->currentText(), QStringLiteral("kg"));
    EXPECT_EQ(f->CombInunit->currentText(), QStringLiteral("mV"));
}

// A thermocouple that converts through its own table stays one: on a QT7768, where "TC" is the
// meter's own conversion, the dialog refuses to edit it rather than turn it into a standard sensor.
TEST_F(PropertyDialog, ProjectsTheModelCannotShowAreRefused) {
    ConnectModel("qt7758");
    const int tc = NewProject(Choice("TC", "mV"));
    ASSERT_EQ(g_SensorProj[tc].TypeCode, SensorThermocouple);
    g_InstrumentModel = ModelQT7768;
    testenv::Ui().expectBox(QStringLiteral("Device can not match.Please create new project! "));
    auto d = EditDialog();
    EXPECT_EQ(d->Combtype->currentText(), QStringLiteral("None"));
    EXPECT_EQ(d->Txtname->text(), QStringLiteral("Probe_01"));
    EXPECT_TRUE(d->Txtname->isReadOnly());

    const int std = NewProject(Choice("THERM", "C", "10K"));
    ASSERT_TRUE(g_SensorProj[std].StdSensor);
    g_InstrumentModel = ModelQT7758;
    testenv::Ui().expectBox(QStringLiteral("Device can not match.Please create new project! "));
    EditDialog();
    g_InstrumentModel = ModelQT7768;
    auto therm = EditDialog();
    EXPECT_EQ(therm->CombSubType->currentText(), QStringLiteral("10K"));
}

}  // namespace
