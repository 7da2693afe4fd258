/*
 * Builds the folder chooser and turns a clicked folder into ProjectFolder. The folder list sits to
 * the left of the project-file list at a 3:2 width. Form_Load opens the working directory. Each
 * click on a folder, or opening of one, goes to dirList_Click, which records it in ChosenFolder,
 * shows it in Text1 and lists its project files. Command1_Click then settles the choice.
 */
#include "logger/ui/FolderBrowserFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/ui/FolderList.h"
#include "logger/ui/RegeditModule.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Guarded pointer that turns null by itself when the chooser is destroyed, so Loaded cannot return
// a dead dialog.
QPointer<FolderBrowserFrm> openForm;

}  // namespace

FolderBrowserFrm::FolderBrowserFrm(QLineEdit* folderText, QWidget* parent)
    : QDialog(parent),
      dirList(new FolderList(this)),
      FileList(new QListWidget(this)),
      Text1(new QLineEdit(this)),
      Command1{new QPushButton(this), new QPushButton(this)},
      folderText_(folderText) {
    setWindowTitle(QStringLiteral("Floder Path"));
    setModal(true);
    openForm = this;
    // The project files are shown for information only.
    FileList->setSelectionMode(QAbstractItemView::NoSelection);
    SetFolderBrowserFrmCaptions(*this, 1);

    auto* lists = new QHBoxLayout;
    lists->addWidget(dirList, 3);
    lists->addWidget(FileList, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1[0]);
    buttons->addWidget(Command1[1]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text1);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(560, 380);

    connect(dirList, &FolderList::FolderClicked, this, &FolderBrowserFrm::dirList_Click);
    // Opening a folder with a double click chooses it as well, so Text1 and the file list follow
    // the folder just opened.
    connect(dirList, &FolderList::FolderOpened, this, &FolderBrowserFrm::dirList_Click);
    for (int i = 0; i < 2; ++i)
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    Command1[0]->setDefault(true);
}

FolderBrowserFrm::~FolderBrowserFrm() = default;

FolderBrowserFrm* FolderBrowserFrm::Loaded() {
    return openForm;
}

void FolderBrowserFrm::Form_Load() {
    SetFolderBrowserFrmCaptions();
    // The file list stays empty until a folder is clicked or opened.
    dirList->SetPath(QDir::currentPath());
}

void FolderBrowserFrm::dirList_Click(const QString& folder) {
    ChosenFolder = folder;
    Text1->setText(folder);
    FillProjectFileList(FileList, folder);
}

// Index 0 is OK and any other index cancels. OK with no folder clicked keeps the folder box's
// text, or the current ProjectFolder when there is no box. Otherwise a slash is added unless the
// path already ends in one, so "/data/run" becomes "/data/run/" while "/" stays "/".
void FolderBrowserFrm::Command1_Click(int index) {
    if (index != 0) {
        reject();
        return;
    }
    if (ChosenFolder.isEmpty())
        ProjectFolder = folderText_ ? folderText_->text() : ProjectFolder;
    else if (ChosenFolder.endsWith(QLatin1Char('/')))
        ProjectFolder = ChosenFolder;  // the root folder
    else
        ProjectFolder = ChosenFolder + QLatin1Char('/');
    if (folderText_) folderText_->setText(ProjectFolder);
    accept();
}
