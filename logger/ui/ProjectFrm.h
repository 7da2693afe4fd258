#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class FolderList;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

// What opening a project file came to.
enum class ProjectOpening { Opened, NotFound, Refused };

// The project wizard, shown modally at start-up and by File > New Project. Its pages create a
// datalog or scan project (New), open a project file picked from a folder (Existing) or open one
// of the recent projects (Recent). Every page checks first and resets the project state only once
// its action is sure: Finish on New once the new project's file has been written, Finish on
// Existing or Recent once the file has been accepted (as File > Open opens it). A refused action
// leaves the open project as it was, its title, windows, edits and run's readings too. A
// successful action hides the wizard, which keeps its pages as they were for the next showing.
// Cancel unloads it and changes no project state.
class ProjectFrm : public QDialog {
    Q_OBJECT

public:
    explicit ProjectFrm(QWidget* parent = nullptr);
    ~ProjectFrm() override;

    // The loaded wizard (shown or hidden), or none.
    static ProjectFrm* Loaded();

    void Form_Load();
    void Project_TabStrip_Click();
    void FinishButton_Click();
    void CancelButton_Click();
    void Command1_Click();
    void dirList_Change(const QString& folder);
    void FileList_Click();
    void FileList_DblClick();
    void RecentProjectListView_ItemClick(QTreeWidgetItem* row);
    void RecentProjectListView_DblClick();

    // How an opened project starts: Finish starts it from a new project's state, a double click
    // on a recent row over the state as it is.
    enum class Start { AsItIs, FromDefaults };

    // The New page's action: the folder, the name and the mode checked, the folder made where it
    // is missing, the user asked before a file is written over, the new project's file written;
    // only then is the project state reset and the new project opened.
    void CreateNewProject();
    ProjectOpening OpenExistingProject(const QString& path, Start start = Start::AsItIs);
    // A project whose file is gone is also removed from the list.
    void OpenRecentProject(const QString& path, Start start = Start::AsItIs);
    void RefreshRecentProjectListView();

    // Tabs 0 New, 1 Existing, 2 Recent.
    QTabBar* Project_TabStrip;
    std::array<QWidget*, 3> WizadFrame;
    QLabel* WorkDirectory_Label;
    QLineEdit* FolderText;
    QPushButton* Command1;
    QLabel* ProjectName_Label;
    QLineEdit* ProjectNameText;
    QLabel* ProjectMode_Label;
    QGroupBox* Frame1;
    std::array<QRadioButton*, 2> ProjectModeOption;
    FolderList* dirList;
    QListWidget* FileList;
    QTreeWidget* RecentProjectListView;
    QPushButton* FinishButton;
    QPushButton* CancelButton;

    // Set when a successful action hid the wizard.
    bool Finished() const { return finished_; }

protected:
    void reject() override;

private:
    void buildNewPage();
    void buildExistingPage();
    void buildRecentPage();
    void HideAfterSuccess();
    // The Recent page built from the stored list, its first row chosen.
    void OpenRecentPage();
    // The Existing page's folder and files as they are now; the chosen file stays chosen while
    // it is there.
    void RefreshExistingPage();
    void ChooseRecentRow(int row);

    bool finished_ = false;
    friend void ShowProjectWizard(QWidget* owner);
};

// Shows the wizard modally, loading it first when it is not loaded; unloads it again when it was
// cancelled or closed.
void ShowProjectWizard(QWidget* owner);

// The one way a project file is opened: File > Open and the wizard's Existing and Recent pages.
// A file that is gone is told as "The project does not exist!"; a damaged one, or a scan project
// on a meter without scanning, is refused by the project file's reader. A refused file changes
// nothing: the open project, its windows, the readings and its edits stay as they were. Once the
// file is accepted, accepted runs (the wizard resets the state there and hides); then the project
// is taken over and counts as unedited, the windows of its type show its tasks, and it goes to the
// head of the recent list.
ProjectOpening OpenProjectFile(const QString& path, const std::function<void()>& accepted = {});
