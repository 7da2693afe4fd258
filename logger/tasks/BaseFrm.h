#pragma once

#include "logger/tasks/TaskListLayout.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QFrame;
class QPushButton;
class QTabBar;
class QTreeWidget;

// The task list window "Task Edit", an MDI child of the main window: one tab and one list per task
// kind, each list with the columns chosen for its kind, and the command buttons beside the tabs.
// The shown tab, the visible list and CurrentKind always name the same kind; a command acts only
// on a row that the shown list holds.
class BaseFrm : public QWidget {
    Q_OBJECT

public:
    explicit BaseFrm(QWidget* parent = nullptr);
    ~BaseFrm() override;

    // The window while it is loaded, else null.
    static BaseFrm* Loaded();

    // Shows the window (not modally) and brings it to the front: the Task button.
    void Show();

    // Rebuilds one kind's list from the task table, sets Insert, Up and Down, and rebuilds the
    // project tree and the text list.
    void RefreshTaskListView(std::int16_t kind);
    // Records a row (1-based, as displayed) of a kind's list as the selection, marks it and sets
    // the buttons; the kind's tab is shown.
    void TaskListView_ItemClick(std::int16_t index, int row);
    void TaskTabStrip_Click();
    // Sorts a list by a column (0-based as shown), flipping the list's direction each time.
    void TaskListView_ColumnClick(std::int16_t index, int column);
    // Shows a kind's tab and list and makes it CurrentKind, without selecting a row.
    void ShowKind(std::int16_t kind);

    void AddTskButton_Click();
    void InsertTskButton_Click();
    void TaskListView_DblClick(std::int16_t index);
    void EditTskButton_Click();
    void DelTskButton_Click();
    // 0 Up, any other value Down.
    void updownbutton_Click(int index);
    void ConfigureButton_Click();
    void TaskListView_MouseUp(std::int16_t index, Qt::MouseButton button);

    // The lists' column headers in a language (Chinese for 0, English otherwise), and the rows'
    // cells again in their places, dates in the regional form now in use.
    void SetHeaderCaptions(std::uint8_t language);

    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();

    // The number of rows a kind's list shows, and a row's text (1-based).
    int RowCount(std::int16_t kind) const;
    QString RowText(std::int16_t kind, int row) const;

    QFrame* TaskTabStripFrame;
    QTabBar* TaskTabStrip;
    std::array<QFrame*, 4> ListFrame{};
    std::array<QTreeWidget*, 4> TaskListView{};
    QFrame* ButtonFrame;
    QPushButton* AddTskButton;
    QPushButton* InsertTskButton;
    QPushButton* DelTskButton;
    QPushButton* EditTskButton;
    std::array<QPushButton*, 2> updownbutton{};
    QPushButton* ConfigureButton;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's size, the tabs' and the buttons' for the layout; the tabs take their width.
    TaskListLayoutInput layoutInput();
    void NameControls();
    // The column slots a kind's list shows, in order.
    static std::vector<int> ShownSlots(std::int16_t kind);
    // Gives a list's columns their widths for the headers they show.
    void FitColumns(std::int16_t kind);
    // Writes the cells of a kind's rows again from their tasks, each row where it is.
    void WriteCells(std::int16_t kind);
    // Add, Insert, Delete, Edit, Up, Down and Configure, in the order of the button row.
    std::array<QPushButton*, 7> CommandButtons() const;
    // The selected row of the shown list when SelectedIndex names one, else nothing after the
    // refusal has been shown.
    bool SelectedTaskRow(int& row);
    void RefuseNoSelection();
    // A selection that belongs to another kind's list is no selection here.
    void KeepKindInStep();
    void MarkSelected(std::int16_t kind, int row);
    // The user took the highlight away: no row is chosen, and the commands that act on one are
    // off.
    void SelectionCleared(std::int16_t kind);
    void SetSelectionButtons(std::int16_t kind);

    struct SortState {
        bool on = false;
        int column = 0;
        bool descending = false;
    };
    std::array<SortState, 4> sort_{};
    bool quiet_ = false;  // rows and tabs changed by code raise no handler
    bool activationWatched_ = false;
};
