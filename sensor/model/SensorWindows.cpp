/*
 * Keeps the windows implementation in force behind one global pointer, with a do-nothing fallback
 * while none is installed. Windows() returns the installed object or a static NoWindows.
 * InstallSensorWindows replaces the pointer, and nullptr restores the fallback.
 */
#include "sensor/model/SensorWindows.h"

#include "sensor/model/CodeModule.h"

namespace {

// No windows: nothing is shown, and a project "window" closes at once.
class NoWindows final : public SensorWindows {
public:
    int ActiveProjectSlot() override { return -1; }
    void SetUpProjectWindow(int, const ProjectWindowTexts&) override {}
    void ResetProjectWindow(int, const ProjectWindowTexts&) override {}
    void SetProjectCaption(int, const QString&) override {}
    void SetUndoRedo(int, bool, bool) override {}
    void SetRefListEnabled(int, bool) override {}
    void FillRefList(int, const std::vector<RefListRow>&) override {}
    void ShowPage(int, int) override {}
    void ActivateProjectWindow(int, int) override {}
    // Even without windows, the model's slot must be freed, so closing goes straight to
    // ReleaseProjectSlot.
    void CloseProjectWindow(int slot) override { ReleaseProjectSlot(slot); }
    void DrawRefAxisLabels(int) override {}
    void DrawSensorModelCurve(int) override {}
    QString AddProjectNodes(int, const QString&) override { return {}; }
    QString SetNodeText(int, const QString&) override { return {}; }
    void RemoveNode(int) override {}
    int SelectedNodeIndex() override { return 0; }
    void ShowSensorPropertyFrm() override {}
    void RefreshToolbarState() override {}
    void RefreshMenuState() override {}
    void LoadLanguageMain(int) override {}
};

// Not owned; the caller keeps it alive while installed.
SensorWindows* installed = nullptr;

}  // namespace

SensorWindows& Windows() {
    // Built on first call and never replaced, so the reference returned stays valid.
    static NoWindows none;
    return installed ? *installed : none;
}

void InstallSensorWindows(SensorWindows* windows) {
    installed = windows;
}
