#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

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

// The project wizard, shown modally at start-up and by File > New Project. Its pages create a
// datalog or scan project (New), open a project file picked from a folder (Existing) or open one
// of the recent projects (Recent). Finish resets the project state and then does the page's
// action; a successful action hides the wizard, which keeps its pages as they were for the next
// showing. Cancel unloads it and changes no project state.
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

    void CreateNewProject();
    void OpenExistingProject(const QString& path);
    void OpenRecentProject(const QString& path);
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

// After a project file was taken over: the windows of its type, its tasks in the task list, and
// the project at the head of the recent list.
void PrepareOpenedProjectWindows(const QString& path);
