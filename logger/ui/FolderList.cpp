/*
 * Draws a folder tree as a flat list of indented rows, and fills a list with a folder's project
 * files. SetPath rebuilds every row from the folder path. It keeps each row's full path under
 * kPathRole, because the shown text carries indenting blanks, and PathOf reads that path back. A
 * click only reports a row, while activation reopens the list at that row and reports the folder
 * actually opened.
 */
#include "logger/ui/FolderList.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace {

constexpr int kPathRole = Qt::UserRole;
// Blanks added for each level of depth, so a row three levels below the root is indented by six.
constexpr int kIndentBlanks = 2;

}  // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* row) { emit FolderClicked(PathOf(row)); });
    // An unreadable folder leaves the list as it was and emits nothing.
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* row) {
        const QString folder = PathOf(row);
        if (SetPath(folder)) emit FolderOpened(path_);
    });
}

bool FolderList::SetPath(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) return false;
    const QString opened = QDir::cleanPath(dir.absolutePath());

    // The list is cleared only after the folder has been found readable, so a refusal keeps the
    // old rows.
    clear();
    path_ = opened;
    const QIcon openIcon = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);

    // The folders from the root down to the opened one, each a step further in.
    QStringList chain;
    // Walks upward with cdUp, putting each folder in front, until it reaches the root or a step
    // fails. For "/home/u" the rows read "/", "  home", "    u", and the subfolders follow with
    // six blanks.
    for (QDir up(opened);;) {
        chain.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp()) break;
    }
    int depth = 0;
    for (const QString& step : chain) {
        // The root has no file name, so it is shown by its full path.
        const QString name = depth == 0 ? step : QFileInfo(step).fileName();
        auto* row = new QListWidgetItem(
            openIcon, QString(depth * kIndentBlanks, QLatin1Char(' ')) + name, this);
        row->setData(kPathRole, step);
        ++depth;
    }
    const QStringList children =
        QDir(opened).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& child : children) {
        auto* row = new QListWidgetItem(
            closedIcon, QString(depth * kIndentBlanks, QLatin1Char(' ')) + child, this);
        row->setData(kPathRole, QDir(opened).filePath(child));
    }
    // Selects the opened folder, which is the last row of the chain.
    setCurrentRow(static_cast<int>(chain.size()) - 1);
    return true;
}

QString FolderList::PathOf(const QListWidgetItem* row) {
    return row ? row->data(kPathRole).toString() : QString();
}

void FillProjectFileList(QListWidget* list, const QString& folder) {
    // Only file names are listed, not their paths.
    list->clear();
    list->addItems(QDir(folder).entryList({QStringLiteral("*.mpj")}, QDir::Files,
                                          QDir::Name | QDir::IgnoreCase));
}
