// The main window's menu bar and standard toolbar: the View menu's bars and panes, Options, the
// arrangement of the child windows, printing, help, the version and Exit. The File menu's project
// commands and the run and window toolbars have their own files.

#include "logger/app/MainModule.h"
#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/recording/SaveChecks.h"
#include "logger/ui/OptionFrm.h"
#include "logger/ui/RegeditModule.h"
#include "platform/ui/Ui.h"
#include "platform/ui/WindowPlacement.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace {

using Handler = void (frmMain::*)();

// One menu item: its control name, the handler, and whether it carries a check mark.
struct MenuItem {
    const char* name;
    Handler handler;
    bool checkable = false;
};
// A null name is a separator.
constexpr MenuItem kSeparator = {nullptr, nullptr};

struct Menu {
    const char* name;
    std::initializer_list<MenuItem> items;
};

// The printer on the standard toolbar: the style has no picture of one.
QIcon PrinterIcon() {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 1.2));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(7.5, 2.5, 9, 7));  // the sheet going in
    painter.setBrush(QColor(150, 150, 160));
    painter.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 2, 2);  // the body
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(6.5, 14.5, 11, 7));  // the sheet coming out
    painter.drawLine(QPointF(8.5, 17.5), QPointF(15.5, 17.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 200, 60));
    painter.drawEllipse(QPointF(18.5, 12), 1, 1);
    return QIcon(picture);
}

// The shown child windows that are not minimised, in the order they were made.
QList<QMdiSubWindow*> ArrangedChildren(const QMdiArea& area) {
    QList<QMdiSubWindow*> children;
    for (QMdiSubWindow* child : area.subWindowList(QMdiArea::CreationOrder))
        if (!child->isHidden() && !child->isMinimized()) children << child;
    return children;
}

}  // namespace

void frmMain::buildMenus() {
    const Menu menus[] = {
        {"mnuFile",
         {{"mnuFileNew", &frmMain::mnuFileNew_Click},
          {"mnuFileOpen", &frmMain::mnuFileOpen_Click},
          kSeparator,
          {"mnuFileSave", &frmMain::mnuFileSave_Click},
          {"mnuFileSaveAs", &frmMain::mnuFileSaveAs_Click},
          {"mnuDataSaveAs", &frmMain::mnuDataSaveAs_Click},
          kSeparator,
          {"mnuFileExit", &frmMain::mnuFileExit_Click}}},
        {"mnuView",
         {{"mnuViewToolbar", &frmMain::mnuViewToolbar_Click, true},
          {"mnuViewStatusBar", &frmMain::mnuViewStatusBar_Click, true},
          kSeparator,
          {"BrowserFrmViewMenu", &frmMain::BrowserFrmViewMenu_Click, true},
          {"MsgFrmViewMenu", &frmMain::MsgFrmViewMenu_Click, true}}},
        {"mnuTools", {{"mnuToolsOptions", &frmMain::mnuToolsOptions_Click}}},
        {"mnuWindow",
         {{"mnuWindowCascade", &frmMain::mnuWindowCascade_Click},
          {"mnuWindowTileHorizontal", &frmMain::mnuWindowTileHorizontal_Click},
          {"mnuWindowTileVertical", &frmMain::mnuWindowTileVertical_Click}}},
        {"mnuHelp",
         {{"mnuHelpContents", &frmMain::mnuHelpContents_Click},
          kSeparator,
          {"mnuHelpAbout", &frmMain::mnuHelpAbout_Click}}},
    };
    for (const Menu& m : menus) {
        QMenu* menu = menuBar()->addMenu(QString());
        menu->setObjectName(QString::fromLatin1(m.name));
        for (const MenuItem& item : m.items) {
            if (!item.name) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString());
            action->setObjectName(QString::fromLatin1(item.name));
            action->setCheckable(item.checkable);
            action->setChecked(item.checkable);
            connect(action, &QAction::triggered, this, item.handler);
        }
    }
    SetMainMenuCaptions(*this, 1);
    findChild<QAction*>(QStringLiteral("mnuFileOpen"))->setShortcut(QKeySequence::Open);
    connect(findChild<QMenu*>(QStringLiteral("mnuView")), &QMenu::aboutToShow, this,
            &frmMain::mnuView_Click);
    // F1 opens the help wherever the focus is in the program.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, &frmMain::mnuHelpContents_Click);

    tbToolBar = new QToolBar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    const std::pair<const char*, QIcon> buttons[] = {
        {"New", style()->standardIcon(QStyle::SP_FileIcon)},
        {"Open", style()->standardIcon(QStyle::SP_DialogOpenButton)},
        {"Save", style()->standardIcon(QStyle::SP_DialogSaveButton)},
        {nullptr, QIcon()},
        {"Print", PrinterIcon()},
    };
    for (const auto& [key, icon] : buttons) {
        if (!key) {
            tbToolBar->addSeparator();
            continue;
        }
        QAction* button = tbToolBar->addAction(icon, QString::fromLatin1(key));
        button->setObjectName(QString::fromLatin1(key));
        button->setToolTip(QString::fromLatin1(key));
    }
    insertToolBar(CommunicationToolbar, tbToolBar);
    connect(tbToolBar, &QToolBar::actionTriggered, this,
            [this](QAction* button) { tbToolBar_ButtonClick(button->objectName()); });
}

void frmMain::mnuView_Click() {
    const auto shown = [this](QDockWidget* pane) { return pane && pane->isVisibleTo(this); };
    findChild<QAction*>(QStringLiteral("BrowserFrmViewMenu"))->setChecked(shown(browserDock_));
    findChild<QAction*>(QStringLiteral("MsgFrmViewMenu"))->setChecked(shown(msgDock_));
}

void frmMain::mnuViewToolbar_Click() {
    const bool shown = findChild<QAction*>(QStringLiteral("mnuViewToolbar"))->isChecked();
    for (QToolBar* bar : {tbToolBar, CommunicationToolbar, FormToolbar})
        bar->setVisible(shown);
}

void frmMain::mnuViewStatusBar_Click() {
    statusBar()->setVisible(findChild<QAction*>(QStringLiteral("mnuViewStatusBar"))->isChecked());
}

void frmMain::BrowserFrmViewMenu_Click() {
    // The pane goes by the key it was docked under.
    if (auto* pane = findChild<QDockWidget*>(QStringLiteral("browserfrm")))
        pane->setVisible(findChild<QAction*>(QStringLiteral("BrowserFrmViewMenu"))->isChecked());
}

void frmMain::MsgFrmViewMenu_Click() {
    if (auto* pane = findChild<QDockWidget*>(QStringLiteral("msgfrm")))
        pane->setVisible(findChild<QAction*>(QStringLiteral("MsgFrmViewMenu"))->isChecked());
}

void frmMain::mnuToolsOptions_Click() {
    ShowOptionFrm(this);
}

// Cascaded child windows are three quarters of the area each way, never smaller than they can
// be, each a title bar's height down and right of the one before; a window that would reach
// beyond the area starts again at its top left.
void frmMain::mnuWindowCascade_Click() {
    const QRect area = mdiArea_->viewport()->rect();
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QPoint at = area.topLeft();
    for (QMdiSubWindow* child : ArrangedChildren(*mdiArea_)) {
        if (child->isMaximized()) child->showNormal();
        const QSize size =
            QSize(area.width() * 3 / 4, area.height() * 3 / 4).expandedTo(child->minimumSizeHint());
        if (at.x() + size.width() > area.right() + 1 || at.y() + size.height() > area.bottom() + 1)
            at = area.topLeft();
        child->setGeometry(QRect(at, size));
        child->raise();
        at += QPoint(step, step);
    }
}

void frmMain::mnuWindowTileHorizontal_Click() {
    TileChildren(false);
}

void frmMain::mnuWindowTileVertical_Click() {
    TileChildren(true);
}

void frmMain::TileChildren(bool sideBySide) {
    const QList<QMdiSubWindow*> children = ArrangedChildren(*mdiArea_);
    if (children.isEmpty()) return;
    std::vector<QSize> least;
    for (const QMdiSubWindow* child : children)
        least.push_back(child->minimumSizeHint().expandedTo(child->minimumSize()));
    const std::vector<QRect> places =
        platform::ui::TiledPlaces(mdiArea_->viewport()->rect(), least, sideBySide,
                                  style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (children[i]->isMaximized()) children[i]->showNormal();
        children[i]->setGeometry(places[static_cast<std::size_t>(i)]);
    }
}

void frmMain::mnuHelpContents_Click() {
    const QString path = HelpFilePath;
    if (QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
    platform::ui::MsgBox(LanguageText(QStringLiteral("无法打开帮助文件：%1"),
                                      QStringLiteral("Cannot open the help file %1"))
                             .arg(QDir::toNativeSeparators(path)),
                         platform::ui::Buttons::OK, platform::ui::Icon::None);
}

void frmMain::mnuHelpAbout_Click() {
    platform::ui::MsgBox(
        LanguageText(QStringLiteral("版本 00.03.00.00  "), QStringLiteral("Version 00.03.00.00  ")),
        platform::ui::Buttons::OK, platform::ui::Icon::Information,
        LanguageText(QStringLiteral("版本"), QStringLiteral("Version")));
}

void frmMain::mnuFileExit_Click() {
    close();
}

void frmMain::tbToolBar_ButtonClick(const QString& key) {
    if (key == QLatin1String("New"))
        mnuFileNew_Click();
    else if (key == QLatin1String("Open"))
        mnuFileOpen_Click();
    else if (key == QLatin1String("Save"))
        mnuFileSave_Click();
    else if (key == QLatin1String("Print"))
        mnuFilePrint_Click();
}

void frmMain::mnuFilePrint_Click() {
    QMdiSubWindow* active = mdiArea_->currentSubWindow();
    if (!active || !active->widget()) return;
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(LanguageText(QStringLiteral("打印"), QStringLiteral("Print")));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (platform::ui::RunModal(dialog) != QDialog::Accepted) return;
    // A print to a file writes it whole. The print dialog has asked before writing over a file
    // there; the timed-save file is never written over, by whatever name the dialog was given.
    const QString output = printer.outputFileName();
    if (!output.isEmpty() && RefuseTimedSaveFile(output)) return;

    // The window as it shows on the screen, as large as the page takes it.
    const QPixmap picture = active->widget()->grab();
    QPainter painter;
    if (picture.isNull() || !painter.begin(&printer)) return;
    const QRect page = painter.viewport();
    QSize size = picture.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    painter.setWindow(picture.rect());
    painter.drawPixmap(0, 0, picture);
}
