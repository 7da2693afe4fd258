/*
 * Builds the demo's host window: a frameless, translucent widget carrying a drawn badge picture as
 * its "picture" property, a Clearpane made on it, and a close button over the badge's tab. A right
 * click anywhere opens the pane's system menu, and Escape closes the window. InstallQtTranslations
 * loads Qt's own qtbase texts for a locale from Qt's translation folder and installs them on the
 * application.
 */
#include "clearpane/demo/DemoHost.h"

#include "clearpane/Clearpane.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QTranslator>

namespace {

QPixmap BadgePicture() {
    QPixmap picture(360, 240);
    // Whatever the shapes leave uncovered keeps this mask colour.
    picture.fill(QColor::fromRgb(Clearpane::DefaultMaskColor));
    QPainter p(&picture);
    // No smoothing at the edges: a blended edge pixel would be neither shape nor see-through.
    p.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient fill(0, 0, 0, 240);
    fill.setColorAt(0, QColor(40, 110, 200));
    fill.setColorAt(1, QColor(10, 40, 100));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRect(20, 20, 320, 200));
    // The tab spans x 250 to 350 and y 0 to 60, overlapping the ellipse at its top right.
    p.drawRoundedRect(QRect(250, 0, 100, 60), 12, 12);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(20, 70, 320, 40), Qt::AlignCenter, QStringLiteral("Clearpane"));
    QFont line = p.font();
    line.setPixelSize(14);
    line.setBold(false);
    p.setFont(line);
    p.drawText(
        QRect(20, 115, 320, 60), Qt::AlignCenter,
        QStringLiteral("Drag me anywhere · right button: menu\n拖动任意处移动 · 右键：菜单"));
    return picture;
}

}  // namespace

DemoHost::DemoHost() : QWidget(nullptr, Qt::FramelessWindowHint) {
    // The badge is always shaped: where the window system cuts no shape (Wayland), its
    // see-through corners show what is behind only through a translucent window.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Clearpane"));
    // The picture is set before the Clearpane is made on this widget.
    setProperty("picture", BadgePicture());
    pane_ = new Clearpane(this);
    auto* close = new QPushButton(QStringLiteral("×"), this);
    close->setToolTip(QStringLiteral("Close / 关闭"));
    // At x 312 to 340 and y 14 to 42, the button sits wholly inside the tab drawn in BadgePicture.
    close->setGeometry(312, 14, 28, 28);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void DemoHost::contextMenuEvent(QContextMenuEvent*) {
    pane_->popupSysMenu();
}

void DemoHost::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) close();
}

bool InstallQtTranslations(QCoreApplication& app, QTranslator& translator, const QLocale& locale) {
    // For a zh_CN locale this looks for files such as qtbase_zh_CN.qm, then falls back to less
    // specific names.
    if (!translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Only a pointer is kept, so the translator must outlive its use, as main's local does.
    return app.installTranslator(&translator);
}
