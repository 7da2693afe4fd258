#include "platform/ui/QtFileDialog.h"

#include "platform/ui/KeepOnScreen.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace platform::ui {

namespace {

// The columns of the dialog's detail view.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;
// What the names keep beside the other columns before the dialog grows.
constexpr int kLeastNameWidth = 240;

// The dialog's file list as Qt gives it, but in the program's language where Qt writes the
// desktop's (sizes and dates) or leaves a word untranslated (a folder's type).
class InTheProgramsLanguage final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        switch (index.column()) {
            case kSizeColumn:
                if (!files->isDir(file)) return QLocale().formattedDataSize(files->size(file));
                break;
            case kTypeColumn:
                if (files->isDir(file)) return QFileDialog::tr("Folder");
                break;
            case kDateColumn:
                return FileDialogDateText(files->lastModified(file));
            default:
                break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The size, type and date columns as wide as their texts; the dialog grows, within its screen and
// with its frame, where the names would keep too little beside them.
void FitColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return;
    int others = 0;
    for (const int column : {kSizeColumn, kTypeColumn, kDateColumn}) {
        view->resizeColumnToContents(column);
        others += view->columnWidth(column);
    }
    view->setColumnWidth(0, std::max(view->columnWidth(0), kLeastNameWidth));
    const int missing = view->columnWidth(0) + others - view->viewport()->width();
    if (missing <= 0) return;
    const QScreen* screen = dialog.screen();
    const int widest = screen ? screen->availableGeometry().width() : dialog.width() + missing;
    // Grown to the right, it may reach beyond the screen's edge.
    ResizeOnScreen(dialog, QSize(std::min(dialog.width() + missing, widest), dialog.height()));
}

QString StartPath(const FileDialogRequest& r) {
    return r.fileName.isEmpty() ? r.folder : r.folder + QLatin1Char('/') + r.fileName;
}

}  // namespace

QString FileDialogDateText(const QDateTime& changed) {
    return QLocale().toString(changed, QLocale::ShortFormat);
}

QString RunFileDialog(QWidget* parent, const FileDialogRequest& r, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, r.title, StartPath(r), r.filter);
    // Qt's own dialog, which speaks the program's language; a desktop's dialog speaks the
    // desktop's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave) {
        // The programs ask their own question before replacing a file.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    dialog.setProxyModel(new InTheProgramsLanguage(&dialog));
    // Made before Qt places it over its parent, the dialog is placed and later resized by its own
    // corner, which a window manager keeps where it is asked to. Placed first, it would be moved by
    // its frame's corner, and Qt, not knowing the frame yet, may ask for the wrong one.
    dialog.winId();

    // The list fills as the folder is read, in the background: the columns follow.
    QTimer fit;
    fit.setSingleShot(true);
    QObject::connect(&fit, &QTimer::timeout, &dialog, [&dialog] { FitColumns(dialog); });
    if (auto* files = dialog.findChild<QFileSystemModel*>()) {
        QObject::connect(files, &QFileSystemModel::directoryLoaded, &fit,
                         qOverload<>(&QTimer::start));
        QObject::connect(files, &QAbstractItemModel::rowsInserted, &fit,
                         qOverload<>(&QTimer::start));
        // A file's size, type and date arrive after its name.
        QObject::connect(files, &QAbstractItemModel::dataChanged, &fit,
                         qOverload<>(&QTimer::start));
        // Another file type shows files already read, which the model brings out of hiding
        // without inserting a row.
        QObject::connect(files, &QAbstractItemModel::layoutChanged, &fit,
                         qOverload<>(&QTimer::start));
    }
    fit.start();

    const bool chosen =
        ExecOnScreen(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (r.selectedFilter) {
        const auto at = r.filter.split(QStringLiteral(";;")).indexOf(dialog.selectedNameFilter());
        *r.selectedFilter = at < 0 ? 1 : static_cast<int>(at) + 1;
    }
    return chosen ? dialog.selectedFiles().front() : QString();
}

}  // namespace platform::ui
