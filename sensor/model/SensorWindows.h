#pragma once

#include <QString>

#include <array>
#include <vector>

// What the project model asks of Tallowprobe's windows: the project window of each slot
// (SensorProjFrm), the project tree pane (ProjectSheetFrm) and the main window (MainFrm). The
// windows install their implementation at start-up; until then nothing is shown and closing a
// project window just frees its slot.

// The texts a project window takes when it is set up for a project.
struct ProjectWindowTexts {
    QString Caption;
    std::array<QString, 5> Headers;  // EditDataView columns: number, input, output, algorithm,
                                     // segment point
    QString XUnitLabel;              // LabXUnit
    QString YUnitLabel;              // LabYUnit
    QString SampleText;              // TxtSample
    int TimerIntervalMs = 0;         // Timer1, disabled
    // Button captions; set up for a created or opened project only.
    QString Record, End, Replay, Pause, Stop, Low, Fast, Color, ZoomIn, ZoomOut;
};

// One row of a project window's reference-data list.
struct RefListRow {
    QString Number;
    QString Input;
    QString Output;
    QString Algorithm;
    QString Segment;
    bool Selected = false;
};

class SensorWindows {
public:
    virtual ~SensorWindows() = default;

    // The slot in the tag of the main window's active child window, -1 when there is none.
    virtual int ActiveProjectSlot() = 0;
    // For a created or opened project: the slot's window (created on first use) takes the slot as
    // its tag and the texts, empties its list, disables Undo and Redo and Timer1, selects the value
    // plot with the grid and link boxes from the slot's records, enables Start and disables the
    // other run, replay and vertical zoom buttons, hides the replay bars, ticks the reference grid
    // box from the slot's curve record, selects the reference-data tab and shows itself maximised
    // and active.
    virtual void SetUpProjectWindow(int slot, const ProjectWindowTexts& texts) = 0;
    // After a property change: list headers, Timer1, caption, plot and run controls, unit labels
    // and the reference-data tab as above; button captions, list rows and check boxes stay.
    virtual void ResetProjectWindow(int slot, const ProjectWindowTexts& texts) = 0;
    virtual void SetProjectCaption(int slot, const QString& caption) = 0;
    virtual void SetUndoRedo(int slot, bool undoEnabled, bool redoEnabled) = 0;
    virtual void SetRefListEnabled(int slot, bool enabled) = 0;
    virtual void FillRefList(int slot, const std::vector<RefListRow>& rows) = 0;
    // Shows the picture of page 1, 2 or 3 and hides the other two.
    virtual void ShowPage(int slot, int page) = 0;
    // Sets the window's tag, brings it to the front and selects its tab of the page.
    virtual void ActivateProjectWindow(int slot, int page) = 0;
    // Unloads the slot's window; its unload asks as it must and, when the close goes ahead,
    // frees its drawing surfaces and calls ReleaseProjectSlot.
    virtual void CloseProjectWindow(int slot) = 0;
    // The reference picture of the slot, from its RefCurve record.
    virtual void DrawRefAxisLabels(int slot) = 0;
    virtual void DrawSensorModelCurve(int slot) = 0;

    // The project tree numbers its nodes from 1 (the root) in the order they stand. Each returns
    // the description of a failure, empty on success.
    virtual QString AddProjectNodes(int slot, const QString& name) = 0;
    virtual QString SetNodeText(int index, const QString& text) = 0;
    // Removes a node with its children; an index that the tree does not hold is ignored.
    virtual void RemoveNode(int index) = 0;
    // 0 when no node is selected.
    virtual int SelectedNodeIndex() = 0;

    // The sensor property dialog, shown modally; it commits through NewSensorProject or
    // ApplySensorProperties.
    virtual void ShowSensorPropertyFrm() = 0;
    virtual void RefreshToolbarState() = 0;
    virtual void RefreshMenuState() = 0;
    virtual void LoadLanguageMain(int language) = 0;
};

// The windows in force.
SensorWindows& Windows();
// Installs the windows (not owned); nullptr goes back to none.
void InstallSensorWindows(SensorWindows* windows);
