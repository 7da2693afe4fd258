// The window walk's own checks, on small windows made to show one fault each, and on a sound
// window that must pass.

#include "tests/support/WindowWalk.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// Settle after show, so the walk sees laid-out geometry rather than the sizes before the first
// layout pass.
void Show(QWidget& window) {
    window.show();
    walk::Settle();
}

walk::WindowWalk WalkEnglish(QWidget& window) {
    // No allowed English words, so any text found must be plain English.
    walk::WindowWalk walker(walk::Language::English, {});
    Show(window);
    walker.Walk(window, QStringLiteral("fixture"));
    return walker;
}

// One case builds a window with a single deliberate fault.
struct LayoutCase {
    const char* name;
    // Adds the faulty controls to the window; the fault must name this text and problem.
    std::function<void(QWidget&)> build;
    const char* text;
    // A substring that the fault's problem text must contain.
    const char* problem;
};

TEST(WindowWalkChecks, EachLayoutFaultIsNamedByWindowControlAndText) {
    const LayoutCase cases[] = {
        {"a button narrower than its caption",
         [](QWidget& w) {
             auto* button = new QPushButton(QStringLiteral("Configure"), &w);
             button->setObjectName(QStringLiteral("ConfigureButton"));
             button->setGeometry(10, 10, 30, 30);
         },
         "Configure", "too small"},
        {"a label lower than its text",
         [](QWidget& w) {
             (new QLabel(QStringLiteral("Start Time"), &w))->setGeometry(10, 10, 200, 5);
         },
         "Start Time", "too small"},
        {"an option box cut",
         [](QWidget& w) {
             (new QCheckBox(QStringLiteral("Display Line"), &w))->setGeometry(10, 10, 40, 25);
         },
         "Display Line", "too small"},
        {"a button partly beyond its window",
         [](QWidget& w) {
             (new QPushButton(QStringLiteral("Down"), &w))->setGeometry(350, 10, 100, 30);
         },
         "Down", "outside its parent"},
        {"a button over another",
         [](QWidget& w) {
             (new QPushButton(QStringLiteral("Configure"), &w))->setGeometry(10, 10, 120, 30);
             (new QPushButton(QStringLiteral("Down"), &w))->setGeometry(100, 10, 120, 30);
         },
         "Down", "overlaps"},
        {"a group title cut",
         [](QWidget& w) {
             (new QGroupBox(QStringLiteral("Table Loop Interval"), &w))
                 ->setGeometry(10, 10, 40, 60);
         },
         "Table Loop Interval", "title cut"},
        {"a tab too narrow for its caption",
         [](QWidget& w) {
             // Without expanding, the tab keeps the 12px width from the style sheet rather than
             // being stretched to the bar.
             auto* tabs = new QTabBar(&w);
             tabs->setExpanding(false);
             tabs->addTab(QStringLiteral("MANUAL"));
             tabs->setStyleSheet(QStringLiteral("QTabBar::tab { width: 12px; }"));
             tabs->setGeometry(10, 10, 200, 30);
         },
         "MANUAL", "tab too narrow"},
        {"a column too narrow for its header",
         [](QWidget& w) {
             auto* list = new QTreeWidget(&w);
             // A second column keeps column 0 from being the last section, which the header would
             // stretch past the 30 pixels set here.
             list->setHeaderLabels({QStringLiteral("SampleInterval(s)"), QStringLiteral("x")});
             list->setColumnWidth(0, 30);
             list->setGeometry(10, 10, 300, 150);
         },
         "SampleInterval(s)", "column too narrow"},
        {"a date box too narrow for its date",
         [](QWidget& w) {
             auto* day = new QDateEdit(QDate(2025, 12, 14), &w);
             // The fault must name the date exactly as this long display format writes it.
             day->setDisplayFormat(QStringLiteral("dd MMMM yyyy"));
             day->setGeometry(10, 10, 60, 25);
         },
         "14 December 2025", "box too narrow"},
        {"a list box too narrow for its choice",
         [](QWidget& w) {
             auto* combo = new QComboBox(&w);
             combo->addItem(QStringLiteral("Execute whole Items per trigger"));
             combo->setGeometry(10, 10, 60, 25);
         },
         "Execute whole Items per trigger", "box too narrow"},
    };
    // Each case gets a fresh 400 x 300 window. The button at x 350 and 100 wide reaches x 450,
    // past the right edge. The overlapping buttons span 10–130 and 100–220, so they share 30
    // pixels.
    for (const LayoutCase& c : cases) {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Task Edit"));
        window.resize(400, 300);
        c.build(window);
        const walk::WindowWalk walker = WalkEnglish(window);
        const std::vector<walk::Fault>& faults = walker.Faults();
        // A fault counts only if it names the walk's window, the exact text and the problem
        // substring, and has a non-empty control name.
        const bool named = std::any_of(faults.begin(), faults.end(), [&](const walk::Fault& f) {
            return f.window == QLatin1String("fixture") && f.text == QLatin1String(c.text) &&
                   f.problem.contains(QLatin1String(c.problem)) && !f.control.isEmpty();
        });
        EXPECT_TRUE(named) << c.name << "\n" << walker.Report().toStdString();
    }
}

TEST(WindowWalkChecks, ASoundWindowPasses) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Configure"));
    auto* form = new QFormLayout;
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Rise Edge"), QStringLiteral("Fall Edge")});
    form->addRow(QStringLiteral("Trigger"), combo);
    form->addRow(QStringLiteral("Start Time"), new QDateEdit(QDate(2025, 12, 14)));
    auto* group = new QGroupBox(QStringLiteral("Table Loop Interval"));
    auto* options = new QVBoxLayout(group);
    options->addWidget(new QCheckBox(QStringLiteral("Display Line")));
    auto* list = new QTreeWidget;
    list->setHeaderLabels({QStringLiteral("ScanItem"), QStringLiteral("Measure")});
    new QTreeWidgetItem(list, {QStringLiteral("Item 201"), QStringLiteral("DCV")});
    // A control that stands wholly on a plain panel is placed there on purpose.
    auto* canvas = new QWidget;
    canvas->setMinimumSize(200, 80);
    // The panel covers 0–120 by 0–60. The label at 10–70 by 10–40 lies wholly on it, so it must
    // not be reported as an overlap.
    auto* panel = new QFrame(canvas);
    panel->setGeometry(0, 0, 120, 60);
    (new QLabel(QStringLiteral("Dot"), canvas))->setGeometry(10, 10, 60, 30);
    auto* buttons = new QHBoxLayout;
    // The stretch pushes the two buttons to the right edge, as a dialog's button row normally
    // sits.
    buttons->addStretch();
    buttons->addWidget(new QPushButton(QStringLiteral("Ok")));
    buttons->addWidget(new QPushButton(QStringLiteral("Cancel")));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addWidget(list);
    layout->addWidget(canvas);
    layout->addLayout(buttons);

    const walk::WindowWalk walker = WalkEnglish(dialog);
    EXPECT_TRUE(walker.Faults().empty()) << walker.Report().toStdString();
}

TEST(WindowWalkChecks, TextsAreCheckedAgainstTheChosenLanguage) {
    const walk::WindowWalk english(walk::Language::English, {});
    // The Chinese walker allows "DCV" and item codes. Each allowed word is a regular expression
    // matched against whole words.
    const walk::WindowWalk chinese(walk::Language::Chinese,
                                   {{"DCV", "a function keyword"}, {"Item ?\\d+", "item codes"}});
    struct Case {
        const char* text;
        bool englishFine;
        bool chineseFine;
    };
    const Case cases[] = {
        {"Configure", true, false},
        {"配置", false, true},
        {"请选择正确格式的文件！", false, true},
        {"文件(&F)", false, true},  // the access key is no English word
        {"&File", true, false},
        {"测量功能：DCV", false, true},
        {"Item 201", true, true},
        {"Item201", true, true},
        {"DCVX", true, false},  // an allowed word only counts whole
        {"12:30:00", true, true},
        {"模式：Scan", false, false},
    };
    // LanguageProblem returns an empty string when the text suits the walker's language.
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(english.LanguageProblem(text).isEmpty(), c.englishFine) << c.text;
        EXPECT_EQ(chinese.LanguageProblem(text).isEmpty(), c.chineseFine) << c.text;
    }
}

TEST(WindowWalkChecks, MenusAndItemTextsAreWalkedInTheirLanguage) {
    // No English is allowed, so the English action in the submenu must be reported.
    walk::WindowWalk walker(walk::Language::Chinese, {});
    QMenu menu;
    menu.addAction(QStringLiteral("清除"));
    // A submenu's actions are walked as well as the top menu's.
    menu.addMenu(QStringLiteral("视图"))->addAction(QStringLiteral("Channel"));
    walker.WalkMenu(menu, QStringLiteral("popup"));

    QWidget window;
    window.resize(300, 200);
    auto* tree = new QTreeWidget(&window);
    tree->setGeometry(0, 0, 300, 200);
    tree->setHeaderLabels({QStringLiteral("项目")});
    auto* top = new QTreeWidgetItem(tree, {QStringLiteral("模式：扫描")});
    // The child item sits under a collapsed parent, and its text is still checked.
    new QTreeWidgetItem(top, {QStringLiteral("Start Mode:Auto")});
    Show(window);
    walker.Walk(window, QStringLiteral("tree"));

    // Exactly two faults, in walk order: first the menu walked as "popup", then the tree.
    ASSERT_EQ(walker.Faults().size(), 2u) << walker.Report().toStdString();
    EXPECT_EQ(walker.Faults()[0].text, "Channel");
    EXPECT_EQ(walker.Faults()[0].window, "popup");
    EXPECT_EQ(walker.Faults()[1].text, "Start Mode:Auto");
    EXPECT_EQ(walker.Faults()[1].window, "tree");
}

}  // namespace
