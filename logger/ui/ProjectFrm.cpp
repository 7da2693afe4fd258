/*
 * Drives the project wizard. Its New page writes a new project file, its Existing page opens a
 * file from a folder list, and its Recent page opens an entry of the recent-project list. The
 * three page widgets share one grid cell, and the tab bar shows one at a time. Clicks on each page
 * set SelectedPath, and RecentIndex on Recent, for FinishButton_Click to act on. A success calls
 * HideAfterSuccess, which keeps the wizard for its next showing, while Cancel or closing marks it
 * unfinished and ShowProjectWizard then deletes it. OpenProjectFile does the opening itself: it
 * loads the file, prepares the project windows and selects the first Auto task.
 */
#include "logger/ui/ProjectFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/core/MainWindowServices.h"
#include "logger/core/ProjectFile.h"
#include "logger/recording/SaveChecks.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/ui/FolderBrowserFrm.h"
#include "logger/ui/FolderList.h"
#include "logger/ui/ProjectPaths.h"
#include "logger/ui/RecentProjects.h"
#include "logger/ui/RegeditModule.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The one wizard, reused across showings while it lives; null once it is deleted.
QPointer<ProjectFrm> loadedForm;

// The tab order, which also indexes WizadFrame.
enum Page { PageNew = 0, PageExisting = 1, PageRecent = 2 };

// A warning box in the chosen language, titled with the program's warning title.
void Refuse(const QString& chinese, const QString& english) {
    platform::ui::MsgBox(LanguageText(chinese, english), platform::ui::Buttons::OK,
                         platform::ui::Icon::Exclamation, Warnning());
}

void ScanUnsupported() {
    Refuse(QStringLiteral("该型号的万用表不支持扫描！"),
           QStringLiteral("This DMM type can not support scan!"));
}

void ProjectDoesNotExist() {
    Refuse(QStringLiteral("工程不存在！"), QStringLiteral("The project does not exist!"));
}

// Titled Error, unlike the boxes from Refuse, which use the warning title.
void FolderNameInvalid() {
    platform::ui::MsgBox(
        LanguageText(QStringLiteral("文件夹名无效！"), QStringLiteral("Folder name is invalid!")),
        platform::ui::Buttons::OK, platform::ui::Icon::Exclamation,
        LanguageText(QStringLiteral("错误"), QStringLiteral("Error")));
}

QString ForbiddenCharactersMessage() {
    // The forbidden characters are shown in double quotes in both languages.
    const QString quoted =
        QLatin1Char('"') + QString::fromLatin1(ForbiddenNameCharacters) + QLatin1Char('"');
    return LanguageText(
        QStringLiteral("无效的文件名，文件名不能包含") + quoted + QStringLiteral("！"),
        QStringLiteral("Invalid file name,file name can not include") + quoted + QLatin1Char('!'));
}

// A new project starts from the same settings whatever project came before it.
void ForgetPreviousDatalogChoices(DataLogConfigRecord& datalog) {
    // A default-built record supplies the starting values of these three fields.
    const DataLogConfigRecord start;
    datalog.StartTime = start.StartTime;
    datalog.RateIndex = start.RateIndex;
    datalog.Channel = start.Channel;
}

// What a new project of the type holds: a new project's settings and no tasks. It is made beside
// the open project, which stays as it is until the new one has been written; what a new project
// does not set is written as the reset that follows leaves it.
ProjectFileRecord NewProject(std::uint8_t type) {
    ProjectFileRecord project;
    project.ProjectType = type;
    // Starts from the open project's datalog and scan settings and hands them to
    // SetNewProjectSettings.
    project.DataLog = DataLogConfig;
    project.ScanRun = ScanRunConfig;
    SetNewProjectSettings(project.DataLog, project.ScanRun);
    ForgetPreviousDatalogChoices(project.DataLog);
    project.Tasks = Tasks;
    return project;
}

}  // namespace

ProjectFrm::ProjectFrm(QWidget* parent)
    : QDialog(parent),
      Project_TabStrip(new QTabBar(this)),
      WizadFrame{new QWidget(this), new QWidget(this), new QWidget(this)},
      WorkDirectory_Label(new QLabel(this)),
      FolderText(new QLineEdit(this)),
      Command1(new QPushButton(QStringLiteral("......"), this)),
      ProjectName_Label(new QLabel(this)),
      ProjectNameText(new QLineEdit(QStringLiteral("ScanWorld"), this)),
      ProjectMode_Label(new QLabel(this)),
      Frame1(new QGroupBox(this)),
      ProjectModeOption{new QRadioButton(Frame1), new QRadioButton(Frame1)},
      dirList(new FolderList(this)),
      FileList(new QListWidget(this)),
      RecentProjectListView(new QTreeWidget(this)),
      FinishButton(new QPushButton(this)),
      CancelButton(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("New Project Wizard "));
    setModal(true);
    loadedForm = this;
    // Tabs are added in Page order, so a tab's index is also the index of its page.
    for (const char* tab : {"New", "Existing", "Recent"})
        Project_TabStrip->addTab(QString::fromLatin1(tab));
    ProjectModeOption[0]->setChecked(true);
    buildNewPage();
    buildExistingPage();
    buildRecentPage();
    SetProjectFrmCaptions(*this, 1);

    auto* pages = new QGridLayout;
    // All three pages share cell 0,0, and their visibility decides which one shows.
    for (QWidget* page : WizadFrame)
        pages->addWidget(page, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FinishButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Project_TabStrip);
    layout->addLayout(pages, 1);
    layout->addLayout(buttons);
    resize(640, 360);

    connect(Project_TabStrip, &QTabBar::currentChanged, this, &ProjectFrm::Project_TabStrip_Click);
    connect(Command1, &QPushButton::clicked, this, &ProjectFrm::Command1_Click);
    connect(dirList, &FolderList::FolderOpened, this, &ProjectFrm::dirList_Change);
    connect(FileList, &QListWidget::itemClicked, this, &ProjectFrm::FileList_Click);
    connect(FileList, &QListWidget::itemActivated, this, &ProjectFrm::FileList_DblClick);
    connect(RecentProjectListView, &QTreeWidget::itemClicked, this,
            &ProjectFrm::RecentProjectListView_ItemClick);
    // Activation first records the row as a click would, so the double-click handler opens the row
    // activated and not an earlier choice.
    connect(RecentProjectListView, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* row) {
        RecentProjectListView_ItemClick(row);
        RecentProjectListView_DblClick();
    });
    connect(FinishButton, &QPushButton::clicked, this, &ProjectFrm::FinishButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &ProjectFrm::CancelButton_Click);
    FinishButton->setDefault(true);
}

ProjectFrm::~ProjectFrm() = default;

ProjectFrm* ProjectFrm::Loaded() {
    return loadedForm;
}

void ProjectFrm::buildNewPage() {
    auto* modes = new QHBoxLayout(Frame1);
    modes->addWidget(ProjectModeOption[0]);
    modes->addWidget(ProjectModeOption[1]);
    modes->addStretch();

    auto* page = new QGridLayout(WizadFrame[PageNew]);
    page->addWidget(WorkDirectory_Label, 0, 0, 1, 2);
    page->addWidget(FolderText, 1, 0);
    page->addWidget(Command1, 1, 1);
    page->addWidget(ProjectName_Label, 2, 0, 1, 2);
    page->addWidget(ProjectNameText, 3, 0, 1, 2);
    page->addWidget(ProjectMode_Label, 4, 0, 1, 2);
    page->addWidget(Frame1, 5, 0, 1, 2);
    page->setRowStretch(6, 1);
    page->setColumnStretch(0, 1);
}

void ProjectFrm::buildExistingPage() {
    auto* page = new QHBoxLayout(WizadFrame[PageExisting]);
    page->addWidget(dirList, 3);
    page->addWidget(FileList, 2);
}

void ProjectFrm::buildRecentPage() {
    RecentProjectListView->setObjectName(QStringLiteral("RecentProjectListView"));
    RecentProjectListView->setRootIsDecorated(false);
    RecentProjectListView->setUniformRowHeights(true);
    RecentProjectListView->setItemsExpandable(false);
    auto* page = new QVBoxLayout(WizadFrame[PageRecent]);
    page->addWidget(RecentProjectListView);
}

void ProjectFrm::Form_Load() {
    SetProjectFrmCaptions();
    // Models 1 and 2 offer only datalog projects and model 3 offers both; any other model leaves
    // the mode buttons as they were.
    switch (DeviceModel) {
        case 1:
        case 2:
            ProjectModeOption[0]->setEnabled(true);
            ProjectModeOption[0]->setChecked(true);
            ProjectModeOption[1]->setEnabled(false);
            break;
        case 3:
            ProjectModeOption[0]->setEnabled(true);
            ProjectModeOption[1]->setEnabled(true);
            ProjectModeOption[0]->setChecked(true);
            break;
        default:
            break;
    }
    // The wizard opens on the New page.
    Project_TabStrip->setCurrentIndex(PageNew);
    for (int page = 0; page < 3; ++page)
        WizadFrame[page]->setVisible(page == PageNew);
    FolderText->setText(ProjectFolder);
    // A scan project on a model without scan shows the warning and keeps the datalog choice.
    if (ProjectType == ProjectModeDatalog) {
        ProjectModeOption[0]->setChecked(true);
    } else if (ProjectType == ProjectModeScan) {
        if (!ProjectModeOption[1]->isEnabled())
            ScanUnsupported();
        else
            ProjectModeOption[1]->setChecked(true);
    }
    // The Existing page starts at the working directory, with its project files listed.
    dirList->SetPath(QDir::currentPath());
    FillProjectFileList(FileList, dirList->Path());
}

void ProjectFrm::Project_TabStrip_Click() {
    const int selected = Project_TabStrip->currentIndex();
    for (int page = 0; page < 3; ++page)
        WizadFrame[page]->setVisible(page == selected);
    if (selected == PageExisting) {
        // Files were made or removed while another page was on show. Each page opens what it
        // shows chosen: the file chosen here, not a row of the Recent page.
        RefreshExistingPage();
    } else if (selected == PageRecent) {
        OpenRecentPage();
    }
}

// Rebuilds the view and chooses its first row, so Finish opens that row unless another is clicked;
// an empty list chooses nothing.
void ProjectFrm::OpenRecentPage() {
    ReadRecentProjects();
    RefreshRecentProjectListView();
    ChooseRecentRow(0);
}

void ProjectFrm::ChooseRecentRow(int row) {
    // A row out of range gives no item and leaves the choice unchanged.
    QTreeWidgetItem* item = RecentProjectListView->topLevelItem(row);
    if (!item) return;
    RecentProjectListView->setCurrentItem(item);
    RecentProjectListView_ItemClick(item);
}

void ProjectFrm::RefreshExistingPage() {
    // The chosen file's name is kept so it can be chosen again once the list is rebuilt. The match
    // is exact and case-sensitive, so "A.mpj" does not choose "a.mpj".
    const QListWidgetItem* chosen = FileList->currentItem();
    const QString chosenName = chosen && chosen->isSelected() ? chosen->text() : QString();
    // A folder removed meanwhile gives way to the one the page starts in.
    if (!dirList->SetPath(dirList->Path())) dirList->SetPath(QDir::currentPath());
    FillProjectFileList(FileList, dirList->Path());
    const QList<QListWidgetItem*> same =
        chosenName.isEmpty()
            ? QList<QListWidgetItem*>()
            : FileList->findItems(chosenName, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (!same.isEmpty()) FileList->setCurrentItem(same.first());
    // The page on show opens what it shows chosen, and nothing once the file is gone.
    if (Project_TabStrip->currentIndex() == PageExisting)
        SelectedPath = same.isEmpty() ? QString()
                                      : JoinProjectPath(StripTrailingSeparators(dirList->Path()),
                                                        same.first()->text());
}

// Only opening a folder changes the file list; a single click on a folder does nothing here. Any
// earlier file choice is dropped, since it named a file in the old folder.
void ProjectFrm::dirList_Change(const QString& folder) {
    FillProjectFileList(FileList, folder);
    SelectedPath.clear();
}

void ProjectFrm::FileList_Click() {
    const QListWidgetItem* file = FileList->currentItem();
    if (!file) return;
    // Separators at the end of the folder are removed before the file name is joined.
    SelectedPath = JoinProjectPath(StripTrailingSeparators(dirList->Path()), file->text());
}

// A double click chooses the file and goes straight to Finish with it.
void ProjectFrm::FileList_DblClick() {
    FileList_Click();
    FinishButton_Click();
}

void ProjectFrm::Command1_Click() {
    // The chooser writes the picked folder into FolderText on OK, and it is destroyed when this
    // method returns.
    FolderBrowserFrm chooser(FolderText, this);
    chooser.Form_Load();
    platform::ui::RunModal(chooser);
}

void ProjectFrm::FinishButton_Click() {
    // Acts on the page on show, not on the page where something was last chosen.
    switch (Project_TabStrip->currentIndex()) {
        case PageNew:
            CreateNewProject();
            return;
        case PageExisting:
            if (SelectedPath.isEmpty()) {
                platform::ui::MsgBox(
                    LanguageText(QStringLiteral("请选择正确格式的文件！"),
                                 QStringLiteral("Please choose a file of the right format!")));
                return;
            }
            // A file gone since it was listed leaves the list, and nothing is chosen until the
            // user picks a file again.
            if (OpenExistingProject(SelectedPath, Start::FromDefaults) == ProjectOpening::NotFound)
                RefreshExistingPage();
            return;
        case PageRecent:
            if (RecentProjectListView->topLevelItemCount() == 0) {
                Refuse(QStringLiteral("没有最近打开的工程！"),
                       QStringLiteral("There is no recent project!"));
                return;
            }
            // RecentIndex counts from 1, so 0 means no row has been chosen.
            if (RecentIndex < 1) {
                Refuse(QStringLiteral("请选择一个工程！"),
                       QStringLiteral("Please choose a project!"));
                return;
            }
            OpenRecentProject(SelectedPath, Start::FromDefaults);
            return;
        default:
            return;
    }
}

void ProjectFrm::CancelButton_Click() {
    reject();
}

// Cancel, the Escape key and the close box all come here. Each marks the run unfinished, so
// ShowProjectWizard deletes the wizard.
void ProjectFrm::reject() {
    finished_ = false;
    QDialog::reject();
}

// Accepts the dialog, which ends its modal run, with finished_ set so ShowProjectWizard keeps the
// wizard.
void ProjectFrm::HideAfterSuccess() {
    finished_ = true;
    done(QDialog::Accepted);
}

void ProjectFrm::CreateNewProject() {
    QString folder = FolderText->text();
    const QString name = ProjectNameText->text();
    // Each refusal shows its message and returns before any folder or file is made.
    switch (CheckNewProject(folder, name)) {
        case NewProjectCheck::FolderPathError:
            Refuse(QStringLiteral("文件夹路径错误！"), QStringLiteral("Folder path error!"));
            return;
        case NewProjectCheck::NameHasForbiddenCharacter:
            platform::ui::MsgBox(ForbiddenCharactersMessage(), platform::ui::Buttons::OK,
                                 platform::ui::Icon::Exclamation, Warnning());
            return;
        case NewProjectCheck::NameEmpty:
            Refuse(QStringLiteral("文件名错误！"), QStringLiteral("File name error!"));
            return;
        case NewProjectCheck::Accepted:
            break;
    }

    // The first mode button means datalog. Otherwise scan is accepted only on model 3; on any
    // other model the scan button is disabled, the datalog one is checked and the user is warned.
    std::uint8_t type = ProjectModeDatalog;
    if (ProjectModeOption[0]->isChecked()) {
        type = ProjectModeDatalog;
    } else if (DeviceModel == 3) {
        type = ProjectModeScan;
    } else {
        ProjectModeOption[1]->setEnabled(false);
        ProjectModeOption[0]->setChecked(true);
        ScanUnsupported();
        return;
    }

    if (!QFileInfo(folder).isDir()) {
        // One level only: a folder whose parent is missing is refused.
        if (!QDir().mkdir(folder)) {
            FolderNameInvalid();
            return;
        }
        // A folder made here is turned absolute, so a relative entry such as "proj" becomes a path
        // under the working directory.
        folder = QFileInfo(folder).absoluteFilePath();
    }
    folder = StripTrailingSeparators(folder);
    const QString path = NewProjectPath(folder, name);

    // MayWriteOver decides about an existing file of that name; a refusal there returns with
    // nothing written.
    if (!MayWriteOver(path)) return;
    // The old file is replaced only once the new one is complete; a failed write leaves it as it
    // was.
    const ProjectFileRecord project = NewProject(type);
    if (!WriteProjectRecord(path, project)) {
        FolderNameInvalid();
        return;
    }

    // Only now, with the new project on the disk, does the open one end: every refusal above
    // leaves it, its windows, its edits and its run's readings as they were.
    InitGlobalDefaults();
    DataLogConfig = project.DataLog;
    ScanRunConfig = project.ScanRun;
    ProjectFolder = folder;
    ProjectPath = path;
    ProjectType = type;
    ProjectOpen = FlagTrue;
    ProjectModified = FlagFalse;
    // The wizard is hidden before the project windows are prepared and before the path joins the
    // recent list.
    HideAfterSuccess();
    if (MainWindowServices* main = MainServices()) main->InitProjectWindows();
    RecentProjectArrayAddProc(ProjectPath);
}

ProjectOpening ProjectFrm::OpenExistingProject(const QString& path, Start start) {
    // The callable travels to LoadProjectFile through OpenProjectFile. It resets the globals first
    // only when starting from defaults, and then hides the wizard.
    return OpenProjectFile(path, [this, start] {
        if (start == Start::FromDefaults) InitGlobalDefaults();
        HideAfterSuccess();
    });
}

void ProjectFrm::OpenRecentProject(const QString& path, Start start) {
    // Only a missing file takes the entry off the list; a file that was refused stays listed.
    if (OpenExistingProject(path, start) != ProjectOpening::NotFound) return;
    // RecentIndex counts from 1 and the list from 0, so a choice of the third row deletes entry 2.
    RecentProjectArrayDeleteProc(static_cast<std::int16_t>(RecentIndex - 1));
    RefreshRecentProjectListView();
    // Nothing is chosen until the user picks a row: the next Finish must not take the row that
    // moved into the removed one's place.
    SelectedPath.clear();
    RecentIndex = 0;
}

void ProjectFrm::RefreshRecentProjectListView() {
    RecentProjectListView->clear();
    // The headers come from the caption procedure.
    RecentProjectListView->setColumnCount(2);
    // The columns split the visible width 1:4, so a 500-pixel view gives 100 and 400 pixels.
    const int width = RecentProjectListView->viewport()->width();
    RecentProjectListView->setColumnWidth(0, width / 5);
    RecentProjectListView->setColumnWidth(1, width * 4 / 5);
    for (int i = 0; i < RecentProjectCount; ++i) {
        auto* row = new QTreeWidgetItem(RecentProjectListView);
        row->setText(0, RecentProjectList[i].Name);
        row->setText(1, RecentProjectList[i].Path);
    }
}

void ProjectFrm::RecentProjectListView_ItemClick(QTreeWidgetItem* row) {
    if (!row) return;
    // Stored plus one so that 0 can mean no choice.
    RecentIndex = static_cast<std::int16_t>(RecentProjectListView->indexOfTopLevelItem(row) + 1);
    // Column 1 holds the folder and column 0 the name, and the two are joined into the file's
    // path.
    SelectedPath = JoinProjectPath(row->text(1), row->text(0));
}

void ProjectFrm::RecentProjectListView_DblClick() {
    if (RecentIndex < 1) return;
    OpenRecentProject(SelectedPath);
}

void ShowProjectWizard(QWidget* owner) {
    // A wizard is made and loaded only when none is kept from an earlier showing. Its parent is
    // the top-level window of the main widget, or of the caller's widget.
    if (!loadedForm) {
        QWidget* parent = MainWidget() ? MainWidget() : owner;
        auto* form = new ProjectFrm(parent ? parent->window() : nullptr);
        form->Form_Load();
    }
    ProjectFrm* form = loadedForm;
    // Projects were made, saved elsewhere or removed while the wizard was hidden.
    form->RefreshExistingPage();
    // The list changed while the wizard was hidden (its own Finish, File > Open): rows that no
    // longer match it would choose, and remove, another entry than the one clicked.
    if (form->Project_TabStrip->currentIndex() == PageRecent) form->OpenRecentPage();
    // Cleared before each run, so only a success during this run keeps the wizard.
    form->finished_ = false;
    platform::ui::RunModal(*form);
    // Checked through the guarded pointer, which is null if the wizard was destroyed during the
    // run.
    if (loadedForm && !loadedForm->Finished()) delete loadedForm.data();
}

ProjectOpening OpenProjectFile(const QString& path, const std::function<void()>& accepted) {
    // A missing file is reported here and gives NotFound, which the callers use to take it off
    // their lists.
    if (!QFileInfo::exists(path)) {
        ProjectDoesNotExist();
        return ProjectOpening::NotFound;
    }
    // The file is loaded twice. The first load carries the callable, and a refusal there gives
    // Refused with nothing else done; the second comes after the windows are prepared.
    if (!LoadProjectFile(path, accepted)) return ProjectOpening::Refused;
    ProjectModified = FlagFalse;
    if (MainWindowServices* main = MainServices()) main->InitProjectWindows();
    // The windows' preparation empties a scan project's task counts; the file has them.
    LoadProjectFile(path);
    // Each task list of the task window, when that window is loaded, is redrawn from the counts
    // just read.
    if (BaseFrm* tasks = BaseFrm::Loaded()) {
        for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind)
            tasks->RefreshTaskListView(kind);
    }
    // With at least one Auto task, the first one is selected; otherwise SelectedIndex is set to
    // 255.
    if (TaskCount[KindAuto] >= 1) {
        CurrentKind = KindAuto;
        SelectedIndex = 1;
        // The first Auto task is the selected one, on the Auto tab.
        if (BaseFrm* tasks = BaseFrm::Loaded()) tasks->TaskListView_ItemClick(KindAuto, 1);
    } else {
        SelectedIndex = 255;
    }
    // Only a successful opening is added to the recent list.
    RecentProjectArrayAddProc(ProjectPath);
    return ProjectOpening::Opened;
}
