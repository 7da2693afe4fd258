/*
 * Builds the navigator pane's two trees from the project globals. The constructor lays out one tab
 * and two framed tree views, then calls Form_Load. Form_Load captions the tab, builds the project
 * tree (tree 0) through SetBrowserCaptions, builds the system tree (tree 1), and shows tree 0's
 * frame. Every node is made by add, which places it relative to an earlier node found by its
 * string key and stores that key and an image index in item data roles. tsktreeview_gene clears
 * and refills the project tree through genScan or genDatalog, chosen by ProjectType; a
 * right-button release on either tree's viewport opens the shared task tree popup menu.
 */
#include "logger/views/BrowserFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/DataLogHead.h"
#include "logger/core/Function.h"
#include "logger/tasks/PopuMenuFrm.h"
#include "platform/time/Clock.h"

#include <QDate>
#include <QFrame>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Each node carries its key and its 1-based image index in these roles of column 0; KeyOf and
// ImageOf read them back.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr std::int32_t kSecondsPerDay = 86400;
constexpr char kSerialNumber[] = "QT7700-000001";

struct KindNames {
    const char* key;  // also the node's English text
    const char* countKey;
    const char* chinese;
};
// Indexed by task kind in the order genScan walks them; the first field is both the kind node's
// key and its English caption.
constexpr KindNames kKinds[UsedTaskKinds] = {
    {"AutoItem", "AutoItemNum", "自动项目"},
    {"ManualItem", "ManualItemNum", "手动项目"},
    {"ExtItem", "ExtItemNum", "外触发项目"},
    {"TimerItem", "TimerItemNum", "定时项目"},
};

// A node's text in the user's language: its caption, then what follows it.
QString Line(const char* chinese, const char* english, const QString& value = QString()) {
    return LanguageText(QString::fromUtf8(chinese), QString::fromLatin1(english)) + value;
}

// The datalog start and stop modes by name, as the datalog settings offer them.
QString StartModeText(std::uint8_t mode) {
    static constexpr const char* chinese[] = {"自动", "外部触发", "定时"};
    const QString english = StartModeToString(mode);
    // The Chinese name is read only when the English name is non-empty, so a mode without an
    // English name gives empty text in both languages.
    return english.isEmpty() ? english : LanguageText(QString::fromUtf8(chinese[mode]), english);
}

QString StopModeText(std::uint8_t mode) {
    static constexpr const char* chinese[] = {"定时", "记录数", "无限"};
    const QString english = StopModeToString(mode);
    return english.isEmpty() ? english : LanguageText(QString::fromUtf8(chinese[mode]), english);
}

// Sheets of paper, one to three deep; the fourth picture is a sheet with a blue title bar.
QIcon SheetIcon(int sheets, bool titleBar) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Sheets are painted from the back. The highest i sits up and to the right, and sheet 0,
    // painted last, lies in front at the lower left: with 3 sheets the corners are at (6,1), (4,3)
    // and (2,5).
    for (int i = sheets - 1; i >= 0; --i) {
        const QRect sheet(2 + 2 * i, 1 + 2 * (sheets - 1 - i), 9, 11);
        p.fillRect(sheet, Qt::white);
        p.setPen(QColor(90, 90, 90));
        p.drawRect(sheet);
    }
    if (titleBar) {
        const QRect sheet(1, 1, 13, 13);
        p.fillRect(sheet, Qt::white);
        p.setPen(QColor(90, 90, 90));
        p.drawRect(sheet);
        p.fillRect(QRect(2, 2, 12, 3), QColor(0, 0, 200));
    }
    p.setPen(QColor(150, 150, 150));
    // The grey text lines stay in fixed places: y 4, 6, 8 and 10 on plain sheets, and 7, 9 and 11
    // below the title bar.
    for (int y = titleBar ? 7 : 4; y < 12; y += 2)
        p.drawLine(4, y, 9, y);
    return QIcon(pixmap);
}

// " 5" for a number that is not negative, "-5" for one that is.
QString SignedNumberText(int value) {
    return value < 0 ? QString::number(value) : QStringLiteral(" ") + QString::number(value);
}

// The general date-time text of a start time; a start at exactly midnight shows its date alone.
QString StartTimeText(std::int32_t seconds) {
    // Seconds count from 1980-01-01: 172800, two whole days, shows only the short date of
    // 1980-01-03, while 172801 goes through DateTimeText.
    if (seconds % kSecondsPerDay == 0) {
        const QDate date = QDate(1980, 1, 1).addDays(seconds / kSecondsPerDay);
        return QLocale().toString(date, QLocale::ShortFormat);
    }
    return DateTimeText(SecondsToDate(seconds));
}

}  // namespace

BrowserFrm::BrowserFrm(QWidget* parent)
    : QWidget(parent),
      BrowserTabStrip(new QTabBar(this)),
      TreeView_ImageList{SheetIcon(1, false), SheetIcon(2, false), SheetIcon(3, false),
                         SheetIcon(1, true)} {
    setWindowTitle(QStringLiteral("Navigator"));
    BrowserTabStrip->addTab(QString());
    BrowserTabStrip->setExpanding(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(0);
    layout->addWidget(BrowserTabStrip);
    // Both frames are added with stretch 1; BrowserTabStrip_Click hides one of them, so the
    // visible frame takes the whole height.
    for (int i = 0; i < 2; ++i) {
        Info_Frame[i] = new QFrame(this);
        Info_Frame[i]->setFrameShape(QFrame::StyledPanel);
        auto* inner = new QVBoxLayout(Info_Frame[i]);
        inner->setContentsMargins(0, 0, 0, 0);
        InfoTreeView[i] = new QTreeWidget(Info_Frame[i]);
        InfoTreeView[i]->setHeaderHidden(true);
        InfoTreeView[i]->setColumnCount(1);
        // The filter sits on the viewport because mouse events over the items reach the viewport,
        // not the tree widget itself.
        InfoTreeView[i]->viewport()->installEventFilter(this);
        inner->addWidget(InfoTreeView[i]);
        layout->addWidget(Info_Frame[i], 1);
    }
    // A click beside the tab, where the strip reports no tab, is no tab click.
    connect(BrowserTabStrip, &QTabBar::tabBarClicked, this, [this](int index) {
        // Tab positions are 0-based, but BrowserTabStrip_Click takes 1 for the first tab.
        if (index >= 0) BrowserTabStrip_Click(index + 1);
    });
    connect(InfoTreeView[0], &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { InfoTreeView_NodeClick(0, node); });
    connect(InfoTreeView[1], &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { InfoTreeView_NodeClick(1, node); });
    Form_Load();
}

void BrowserFrm::Form_Load() {
    // The captions come first because SetBrowserCaptions also rebuilds the project tree.
    SetBrowserCaptions();
    systreeview_gene();
    BrowserTabStrip_Click(1);
}

void BrowserFrm::SetBrowserCaptions() {
    BrowserTabStrip->setTabText(0, Line("任务信息", "Task Info"));
    tsktreeview_gene();
}

void BrowserFrm::BrowserTabStrip_Click(int index) {
    // Index 1 shows the project tree; any other value shows the system tree, so exactly one frame
    // is visible.
    Info_Frame[0]->setVisible(index == 1);
    Info_Frame[1]->setVisible(index != 1);
}

bool BrowserFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 2; ++i) {
            if (watched != InfoTreeView[i]->viewport()) continue;
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The tree's index is passed on for whichever viewport received the release.
            InfoTreeView_MouseUp(i, mouse->button(), mouse->globalPosition().toPoint());
        }
    }
    // The event is not consumed: the base filter's result lets the tree still handle the release
    // itself.
    return QWidget::eventFilter(watched, event);
}

void BrowserFrm::InfoTreeView_MouseUp(int, Qt::MouseButton button, const QPoint& globalPos) {
    if (button != Qt::RightButton) return;
    // Only a right-button release opens the menu, at the cursor's screen position; the tree index
    // is not used.
    PopuMenuFrm::Instance().PopupTskTreeView->popup(globalPos);
}

QTreeWidgetItem* BrowserFrm::Node(int tree, const QString& key) const {
    // Nodes added with an empty key are never found, so they cannot serve as anchors for later
    // nodes.
    if (key.isEmpty()) return nullptr;
    // Walks the whole tree depth first and returns the first match, so with duplicate keys the
    // earliest node wins.
    for (QTreeWidgetItemIterator it(InfoTreeView[tree]); *it; ++it)
        if (KeyOf(*it) == key) return *it;
    return nullptr;
}

QString BrowserFrm::KeyOf(const QTreeWidgetItem* node) {
    return node ? node->data(0, kKeyRole).toString() : QString();
}

int BrowserFrm::ImageOf(const QTreeWidgetItem* node) {
    return node ? node->data(0, kImageRole).toInt() : 0;
}

QTreeWidgetItem* BrowserFrm::add(int tree, const QString& relative, Relation relation,
                                 const QString& key, const QString& text, int image) {
    QTreeWidget* view = InfoTreeView[tree];
    // When the anchor is missing (an unknown or empty relative key), Child and Next fall to the
    // last branch, and the node is appended at the top level.
    QTreeWidgetItem* anchor = relation == Relation::Root ? nullptr : Node(tree, relative);
    auto* node = new QTreeWidgetItem(QStringList{text});
    if (relation == Relation::Child && anchor) {
        anchor->addChild(node);
    } else if (relation == Relation::Next && anchor) {
        QTreeWidgetItem* parent = anchor->parent();
        // Next inserts just after the anchor among its siblings, whether those are a parent's
        // children or top-level items.
        if (parent)
            parent->insertChild(parent->indexOfChild(anchor) + 1, node);
        else
            view->insertTopLevelItem(view->indexOfTopLevelItem(anchor) + 1, node);
    } else {
        view->addTopLevelItem(node);
    }
    node->setData(0, kKeyRole, key);
    node->setData(0, kImageRole, image);
    // Image 0, or any number beyond the four icons, is stored but shows no icon.
    if (image >= 1 && image <= static_cast<int>(TreeView_ImageList.size()))
        node->setIcon(0, TreeView_ImageList[static_cast<std::size_t>(image - 1)]);
    return node;
}

void BrowserFrm::tsktreeview_gene() {
    InfoTreeView[0]->setRootIsDecorated(true);
    InfoTreeView[0]->clear();
    // With no project, only the mode node exists; an open project of a type other than scan or
    // datalog leaves the tree empty.
    if (!ProjectOpen) {
        add(0, {}, Relation::Root, QStringLiteral("TskProject"), Line("模式：无", "Mode: None"), 4);
        return;
    }
    if (ProjectType == ProjectModeScan)
        genScan();
    else if (ProjectType == ProjectModeDatalog)
        genDatalog();
}

void BrowserFrm::genScan() {
    add(0, {}, Relation::Root, QStringLiteral("TskProject"), Line("模式：扫描", "Mode: Scan"), 4);
    // Each kind node is placed after the previous one at the top level, so the kinds follow the
    // project node in table order.
    QString previous = QStringLiteral("TskProject");
    for (int kind = 0; kind < UsedTaskKinds; ++kind) {
        const QString kindKey = QString::fromLatin1(kKinds[kind].key);
        add(0, previous, Relation::Next, kindKey, Line(kKinds[kind].chinese, kKinds[kind].key), 3);
        previous = kindKey;
        // Count node keys join the count key and the kind index, for example "ManualItemNum1".
        add(0, kindKey, Relation::Child,
            QString::fromLatin1(kKinds[kind].countKey) + QString::number(kind),
            Line("总数：", "TotalNum :", QString::number(TaskCount[kind])));
        // At most MaxTaskCount tasks are listed per kind, even when TaskCount is larger.
        for (int i = 0; i < TaskCount[kind] && i < MaxTaskCount; ++i) {
            const TaskRecord& task = Tasks[kind][i];
            // Item keys number from 200, stepping 100 per kind: kind 1, task 3 gives "Item303",
            // which is also the node's text.
            const QString item = QStringLiteral("Item") + QString::number(200 + 100 * kind + i);
            QTreeWidgetItem* node = add(0, kindKey, Relation::Child, item, item, 2);
            QString special;
            switch (kind) {
                case KindAuto:
                    special = Line("项目间隔：", "LastInterval: ",
                                   QString::number(task.Params.LastInterval) + QLatin1Char('s'));
                    break;
                case KindTimer:
                    special =
                        Line("开始时间：", "StartTime: ", StartTimeText(task.Params.StartTime));
                    break;
                default:
                    // Kinds other than Auto and Timer show the task's group in this line.
                    special = GroupKey(task.Params.GroupNo);
                    break;
            }
            const QString settings[] = {
                ChannelKey(task.Channel),
                MeasFunctionName(task.MeasFunc),
                RangeName(task.MeasFunc, task.Range),
                ResolutionName(task.Resolution, task.MeasFunc),
                special,
                Line("采样次数：", "SampleCount: ", QString::number(task.Params.SampleCount)),
                Line("采样间隔：", "SampleInteval: ",
                     QString::number(task.Params.SampleInterval) + QLatin1Char('s')),
            };
            for (const QString& text : settings) {
                // Setting lines are created directly rather than through add, so they carry no key
                // and cannot be looked up; they get image 1.
                auto* setting = new QTreeWidgetItem(QStringList{text});
                setting->setData(0, kImageRole, 1);
                setting->setIcon(0, TreeView_ImageList[0]);
                node->addChild(setting);
            }
        }
    }
    // Only CurrentKind's node is expanded, and only when CurrentKind is a valid kind index.
    if (CurrentKind >= 0 && CurrentKind < UsedTaskKinds)
        if (QTreeWidgetItem* open = Node(0, QString::fromLatin1(kKinds[CurrentKind].key)))
            open->setExpanded(true);
}

void BrowserFrm::genDatalog() {
    const DataLogConfigRecord& c = DataLogConfig;
    const QString item = QStringLiteral("Item");
    add(0, {}, Relation::Root, QStringLiteral("TskProject"),
        Line("模式：高速采集", "Mode: Data Log"), 3);
    add(0, QStringLiteral("TskProject"), Relation::Next, item, Line("项目", "Item"), 2);
    // The start mode node gets the key "TimerStart" only for non-automatic starts; under StartAuto
    // its key is empty.
    add(0, item, Relation::Child,
        c.StartMode == StartAuto ? QString() : QStringLiteral("TimerStart"),
        Line("启动模式：", "Start Mode:", StartModeText(c.StartMode)), 1);
    add(0, item, Relation::Child, QStringLiteral("Start Delay"),
        Line("启动延时：", "Start Delay:", SignedNumberText(c.TriggerDelay) + QLatin1Char('s')), 1);
    add(0, item, Relation::Child, QStringLiteral("StopCounter"),
        Line("停止模式：", "Stop Mode:", StopModeText(c.StopMode)), 1);
    // The stop value sits under the stop mode node: seconds for StopTime, a record count for
    // StopCount, and nothing for other modes.
    if (c.StopMode == StopTime)
        add(0, QStringLiteral("StopCounter"), Relation::Child, {},
            QString::number(c.EndTime) + QStringLiteral("s"));
    else if (c.StopMode == StopCount)
        add(0, QStringLiteral("StopCounter"), Relation::Child, {}, QString::number(c.EndCount));
    add(0, item, Relation::Child, {}, Line("通道：", "CH:", ChannelKey(c.Channel)), 1);
    add(0, item, Relation::Child, {}, Line("测量：", "Measure:", MeasFunctionName(c.MeasFunc)), 1);
    add(0, item, Relation::Child, {}, Line("速率：", "LogRate:", SampleRateName(c.RateIndex)), 1);
    // The datalog item node is opened so that its settings show at once.
    if (QTreeWidgetItem* node = Node(0, item)) node->setExpanded(true);
}

void BrowserFrm::systreeview_gene() {
    InfoTreeView[1]->setRootIsDecorated(true);
    // Now() is reduced modulo one day, counted in milliseconds, to give the time of day.
    const QTime now = QTime::fromMSecsSinceStartOfDay(static_cast<int>(
        platform::time::Now() % (static_cast<std::int64_t>(kSecondsPerDay) * 1000)));
    const auto child = Relation::Child;
    // Tree 1 is not cleared here, and its texts are fixed English whatever the language.
    add(1, {}, Relation::Root, QStringLiteral("Connect"), QStringLiteral("Connect: Off"));
    add(1, QStringLiteral("Connect"), Relation::Next, QStringLiteral("Soft_Info"),
        QStringLiteral("Soft_Info"));
    add(1, QStringLiteral("Soft_Info"), child, QStringLiteral("child1"),
        QStringLiteral("Connect:  Off"));
    add(1, QStringLiteral("Soft_Info"), child, QStringLiteral("child2"),
        QStringLiteral("Time: ") + QLocale().toString(now, QLocale::LongFormat));
    add(1, QStringLiteral("Soft_Info"), child, QStringLiteral("child3"),
        QStringLiteral("Sounder:  Off"));
    add(1, QStringLiteral("Soft_Info"), Relation::Next, QStringLiteral("Board_Info"),
        QStringLiteral("Board_Info"));
    add(1, QStringLiteral("Board_Info"), child, QStringLiteral("child5"),
        QStringLiteral("Running:  Off"));
    add(1, QStringLiteral("Board_Info"), child, QStringLiteral("child6"),
        QStringLiteral("Time: 00:00"));
    add(1, QStringLiteral("Board_Info"), child, QStringLiteral("child7"),
        QStringLiteral("SN: ") + QString::fromLatin1(kSerialNumber));
    add(1, QStringLiteral("Board_Info"), child, QStringLiteral("child8"),
        QStringLiteral("Beeper:  Off"));
    // Both lookups find nodes because those nodes were just added with these keys.
    Node(1, QStringLiteral("Soft_Info"))->setExpanded(true);
    Node(1, QStringLiteral("Board_Info"))->setExpanded(true);
}
