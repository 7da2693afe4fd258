/*
 * Checks that the texts the sensor program shows match tables of English and Chinese captions
 * after a switch of language: window titles, menus, tool tips, button captions, list headers,
 * status panels and plot boxes. Each test starts from the WindowsTest fixture's main window,
 * connects a simulated meter, opens projects, and switches language through the Help menu's
 * handlers before reading the controls. ExpectTable finds each table row's control by its object
 * name, and Shown reads the text that kind of control displays. In these tests language 0 is
 * Chinese and 1 is English; language 2 writes nothing.
 */
#include "platform/ui/DeviceChoiceFrm.h"
#include "sensor/windows/LoadLanguageCode.h"
#include "sensor/windows/PicColorrizeFrm.h"
#include "sensor/windows/ProjectSheetFrm.h"
#include "sensor/windows/SendProjFrm.h"

#include "tests/sensor/windows/WindowsTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>

namespace {

using Captions = WindowsTest;

// The order of the casts decides which text is read. A menu is a QWidget too, so its check must
// come before the tool-tip branch; a menu row is therefore always compared by its title, even when
// the row asks for a tip.
QString Shown(QObject* o, bool toolTip) {
    if (auto* a = qobject_cast<QAction*>(o)) return toolTip ? a->toolTip() : a->text();
    if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
    // For a tool-tip row, any other widget is read by its tip, whatever its kind.
    if (auto* w = qobject_cast<QWidget*>(o); w && toolTip) return w->toolTip();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(o)) return e->text();
    // Other kinds read as empty, and the wanted text is never empty, so such a row fails.
    return {};
}

// Every row of a table stands in its window with the text of the language.
void ExpectTable(QObject& window, std::span<const CaptionRow> table, int language) {
    // Language 1 takes the English column and any other value the Chinese one.
    for (const CaptionRow& row : table) {
        const QString want = QString::fromUtf8(language == 1 ? row.english : row.chinese);
        EXPECT_FALSE(want.isEmpty()) << row.control;
        const QString name = QString::fromUtf8(row.control);
        // A row with no control name stands for the window's own title, so the window must be a
        // QWidget.
        if (name.isEmpty()) {
            EXPECT_EQ(static_cast<QWidget&>(window).windowTitle(), want);
            continue;
        }
        // findChild searches the whole tree by object name. A failed ASSERT returns only from this
        // helper, so the rest of that table goes unchecked.
        QObject* control = window.findChild<QObject*>(name);
        ASSERT_NE(control, nullptr) << row.control;
        EXPECT_EQ(Shown(control, row.toolTip), want) << row.control << " " << language;
    }
}

// Reads the header item's text for every column of the list.
QStringList Headers(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->columnCount(); ++i)
        out.push_back(list->headerItem()->text(i));
    return out;
}

// The project is a DCI sensor in mA, so column 1 of its list is headed with that unit. The loop
// switches to Chinese first and English second, which leaves the fixture in English.
TEST_F(Captions, EveryWindowAndDialogHasItsTextsInBothLanguages) {
    ConnectModel("qt7768");
    const int slot = NewProject(Choice("DCI", "mA"));
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        language == 0 ? main->mnuHelpLang_Chinese_Click() : main->mnuHelpLang_English_Click();
        ExpectTable(*main, MainToolTipCaptions(), language);
        ExpectTable(*main, MainMenuCaptions(), language);
        ExpectTable(*main->ProjectSheet, ProjectSheetCaptions(), language);
        ExpectTable(Form(slot), ProjectWindowToolTips(), language);
        EXPECT_EQ(Form(slot).RecordAresBtn->text(),
                  language == 1 ? QStringLiteral("Start") : QStringLiteral("开始"));
        // The picture buttons without a tip show a caption of their own.
        EXPECT_EQ(Form(slot).ExportPicAresBtn->text(),
                  language == 1 ? QStringLiteral("Export Picture") : QStringLiteral("导出图片"));
        EXPECT_EQ(Form(slot).ColorRfAresBtn->text(),
                  language == 1 ? QStringLiteral("Color Setting") : QStringLiteral("颜色设置"));
        EXPECT_EQ(Form(slot).exportCom->text(),
                  language == 1 ? QStringLiteral("Export") : QStringLiteral("导出"));
        // The project sheet's node 1 is the project group. The node two after the project's first
        // node carries the same text as the project window's second tab.
        EXPECT_EQ(main->ProjectSheet->Node(1)->text(0), g_ProjectGroupText);
        EXPECT_EQ(main->ProjectSheet->Node(g_ProjInfo[slot].FirstNode + 2)->text(0),
                  Form(slot).TabStrip->tabText(1));
        EXPECT_EQ(Form(slot).TabStrip->tabText(2), g_MeasureCurveTitle);
        for (const QString& header : Headers(Form(slot).EditDataView))
            EXPECT_FALSE(header.isEmpty());
        EXPECT_EQ(Headers(Form(slot).EditDataView).at(1),
                  language == 1 ? QStringLiteral("Unit: mA") : QStringLiteral("单位： mA"));
        EXPECT_FALSE(main->DeviceChoice->LabelInfo->text().isEmpty());
        EXPECT_EQ(main->DeviceChoice->windowTitle(),
                  language == 1 ? QStringLiteral("Device Choice") : QStringLiteral("选择设备"));

        // The globals each dialog loads from are set before its Form_Load. g_EditRow 1 with
        // g_EditModify 0 gives the Add title checked below.
        g_NewProjectMode = true;
        SensorPropertyFrm property;
        property.Form_Load();
        ExpectTable(property, SensorPropertyCaptions(), language);

        g_EditRow = 1;
        g_EditModify = 0;
        EditDataFrm editor;
        editor.Form_Load();
        ExpectTable(editor, EditDataCaptions(), language);
        EXPECT_EQ(editor.windowTitle(), language == 1 ? QStringLiteral("EditData - Add Data")
                                                      : QStringLiteral("编辑数据 - 添加数据"));

        SendProjFrm send(slot);
        send.Form_Load();
        ExpectTable(send, SendProjCaptions(), language);

        using Kind = PicColorrizeFrm::Kind;
        // Each colour dialog kind has a table of its own, because the kinds hold different frames
        // (see the last test).
        const std::pair<Kind, std::span<const CaptionRow>> colourDialogs[] = {
            {Kind::Wave1, Wave1ColorCaptions()},
            {Kind::Wave2, Wave2ColorCaptions()},
            {Kind::Ref, RefPicColorCaptions()}};
        for (const auto& [kind, table] : colourDialogs) {
            PicColorrizeFrm colours(kind, slot);
            ExpectTable(colours, table, language);
        }

        // Qt's own buttons follow the language.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                  language == 1 ? QStringLiteral("Cancel") : QStringLiteral("取消"));
    }
}

// Texts the code sets besides the tables: the status bar, the lamps' tips and the plot boxes
// follow a switch of language at once.
TEST_F(Captions, StatusTextsAndPlotBoxesFollowTheLanguage) {
    // Applying the edit data writes the status panel's first text, and the connection writes its
    // second.
    ConnectModel("qt7758");
    main->show();
    const int slot = ProjectWithRows({{0, 0, true}, {1, 5}});
    main->mnuPopEditDataApply_Click();
    SensorProjFrm& f = Form(slot);
    f.TabStrip->setCurrentIndex(0);
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        language == 0 ? main->mnuHelpLang_Chinese_Click() : main->mnuHelpLang_English_Click();
        const auto text = [language](const char* english, const char* chinese) {
            return QString::fromUtf8(language == 1 ? english : chinese);
        };
        // Each of these texts is compared with the exact spelling the program writes.
        EXPECT_EQ(main->PanelText(1), text("The data has been apllied", "数据已应用"));
        EXPECT_EQ(main->PanelText(2), text("Connect", "已连接"));
        EXPECT_EQ(main->picLED_ON->toolTip(),
                  text("Connection Status-[Connected]", "连接状态-[已连接]"));
        EXPECT_EQ(main->picLED_OFF->toolTip(),
                  text("Connection Status-[Disconnected]", "连接状态-[未连接]"));
        // Pause shows its picture and its caption: both follow.
        EXPECT_EQ(f.PauseAresBtn->text(), text("Pause", "暂停"));
        EXPECT_EQ(f.RecordAresBtn->text(), text("Start", "开始"));
        EXPECT_EQ(f.OptWave1->text(), text("Wave1", "波形1"));
        EXPECT_EQ(f.OptWave2->text(), text("Wave2", "波形2"));
        EXPECT_EQ(f.ChkGrid->text(), text("   Grid", "   网格"));
        EXPECT_EQ(f.ChkLink->text(), text("   Link", "   连线"));
        EXPECT_EQ(f.ChkGridRef->text(), text("   Grid", "   网格"));
    }
    // Disconnecting in English writes the English panel text. The following switch to Chinese
    // rewrites it, and the last switch returns the program to English.
    main->mnuToolsDisconnect_Click();
    EXPECT_EQ(main->PanelText(2), QStringLiteral("Unconnected"));
    main->mnuHelpLang_Chinese_Click();
    EXPECT_EQ(main->PanelText(2), QStringLiteral("未连接"));
    main->mnuHelpLang_English_Click();
}

// The point editor's text procedure writes its title too, in the mode it was loaded in.
TEST_F(Captions, ThePointEditorsTitleFollowsItsTextProcedure) {
    // Both the Add mode (0) and the Modify mode (1) are loaded in English, then rewritten by the
    // language procedure.
    ConnectModel("qt7758");
    ProjectWithRows({{0, 0, true}, {1, 5}});
    const struct {
        int modify;
        const char* english;
        const char* chinese;
    } modes[] = {{0, "EditData - Add Data", "编辑数据 - 添加数据"},
                 {1, "EditData - Modify Data", "编辑数据 - 修改数据"}};
    for (const auto& m : modes) {
        g_EditRow = 1;
        g_EditModify = static_cast<std::int16_t>(m.modify);
        EditDataFrm editor;
        editor.Form_Load();
        EXPECT_EQ(editor.windowTitle(), QString::fromUtf8(m.english));
        // Language 0 turns the title and the OK caption Chinese. Language 2 then leaves the
        // Chinese title standing, so an unknown language changes nothing.
        LoadLanguageEditData(editor, 0);
        EXPECT_EQ(editor.windowTitle(), QString::fromUtf8(m.chinese));
        EXPECT_EQ(editor.OkCmd->text(), QStringLiteral("确定"));
        LoadLanguageEditData(editor, 2);
        EXPECT_EQ(editor.windowTitle(), QString::fromUtf8(m.chinese));
    }
}

// The reference list's headers read alike however they came to be written: at creation, after a
// change of the sensor's properties in the dialog and after a language switch.
TEST_F(Captions, TheListHeadersAfterAPropertyChangeReadAsTheCaptionsWriteThem) {
    ConnectModel("qt7758");
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        language == 0 ? main->mnuHelpLang_Chinese_Click() : main->mnuHelpLang_English_Click();
        // A DCV project in mV heads its columns with the input unit mV and the output unit kg.
        const int slot = NewProject(Choice("DCV", "mV"));
        const QString unit = language == 1 ? QStringLiteral("Unit: ") : QStringLiteral("单位： ");
        EXPECT_EQ(Headers(Form(slot).EditDataView).mid(1, 2),
                  (QStringList{unit + QStringLiteral("mV"), unit + QStringLiteral("kg")}));

        // The handler runs when the Sensor Option menu opens the property dialog: it changes the
        // type to 2WR and the input unit to ohm.
        OnModal<SensorPropertyFrm>([](SensorPropertyFrm& d) {
            d.SelectType(d.Combtype->findText(QStringLiteral("2WR")));
            d.CombInunit->setCurrentIndex(d.CombInunit->findText(QStringLiteral("ohm")));
            d.ComdEnter_Click();
        });
        main->mnuToolsSensorOption_Click();
        ASSERT_EQ(g_SensorProj[slot].InUnit, QStringLiteral("ohm"));
        const QStringList changed = Headers(Form(slot).EditDataView);
        EXPECT_EQ(changed.at(1), unit + QStringLiteral("ohm"));
        // Reapplying the current language rewrites the headers; they must read exactly as the
        // property change left them.
        main->LoadLanguageMain(g_CurrentLang);
        EXPECT_EQ(Headers(Form(slot).EditDataView), changed);
    }
}

// With language 2, a caption that only the language procedure writes stays empty, a caption the
// dialog sets itself keeps "Default", and the main menu keeps its title.
TEST_F(Captions, ALanguageOtherThanChineseAndEnglishWritesNothing) {
    SensorPropertyFrm property;
    LoadLanguageSensorProperty(property, 2);
    EXPECT_EQ(property.ComdEnter->text(), QString());
    EXPECT_EQ(property.OptDefault->text(), QStringLiteral("Default"));
    const QString before = main->mnuFile->title();
    main->LoadLanguageMain(2);
    EXPECT_EQ(main->mnuFile->title(), before);
}

// A table written into a window that lacks some of its controls names the rows it skipped.
TEST_F(Captions, ATableReportsTheControlsItsWindowLacks) {
    // A Wave2 dialog lacks three frames that the reference table names. ApplyCaptions returns
    // those rows' names in table order.
    PicColorrizeFrm dialog(PicColorrizeFrm::Kind::Wave2, 0);
    EXPECT_EQ(ApplyCaptions(dialog, RefPicColorCaptions(), 1),
              (QStringList{QStringLiteral("SegmentFrame"), QStringLiteral("LineDotFrame"),
                           QStringLiteral("LeastDotFrame")}));
}

}  // namespace
