#pragma once

#include "sensor/model/CodeModule.h"
#include "sensor/model/SensorWindows.h"
#include "tests/sensor/support/RefRows.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <map>
#include <set>
#include <vector>

// Windows that record what the model asks of them. The project tree is a list of node texts in
// index order (the root is index 1).
class FakeWindows final : public SensorWindows {
public:
    // -1 means no project window is active; SetUpProjectWindow and CloseProjectWindow keep it
    // current.
    int active = -1;
    std::vector<QString> tree{QStringLiteral("Project Group")};
    int selectedNode = 0;
    // Empty means tree operations succeed; otherwise AddProjectNodes and SetNodeText return this
    // text and leave the tree unchanged.
    QString nodeFailure;     // returned by the tree operations when set
    std::set<int> keepOpen;  // windows whose close the user cancels
    // Stands in for the user's work in the property dialog; when empty, ShowSensorPropertyFrm does
    // nothing.
    std::function<void()> propertyDialog;

    std::map<int, ProjectWindowTexts> setUp;
    std::map<int, ProjectWindowTexts> reset;
    std::map<int, QString> captions;
    std::map<int, std::pair<bool, bool>> undoRedo;
    std::map<int, bool> listEnabled;
    std::map<int, std::vector<RefListRow>> lists;
    std::map<int, int> pages;
    std::vector<std::pair<int, int>> activations;
    std::vector<int> closed;
    int axisDraws = 0;
    int curveDraws = 0;
    int toolbarRefreshes = 0;
    int menuRefreshes = 0;
    std::vector<int> languages;
    // Only SetUpProjectWindow, FillRefList and LoadLanguageMain append here; tests clear it just
    // before the step whose order they check.
    std::vector<QString> calls;  // the order of the calls that matter to it

    int ActiveProjectSlot() override { return active; }
    void SetUpProjectWindow(int slot, const ProjectWindowTexts& texts) override {
        setUp[slot] = texts;
        active = slot;
        calls.push_back(QStringLiteral("SetUp"));
    }
    void ResetProjectWindow(int slot, const ProjectWindowTexts& texts) override {
        reset[slot] = texts;
    }
    void SetProjectCaption(int slot, const QString& caption) override { captions[slot] = caption; }
    void SetUndoRedo(int slot, bool undo, bool redo) override { undoRedo[slot] = {undo, redo}; }
    void SetRefListEnabled(int slot, bool enabled) override { listEnabled[slot] = enabled; }
    void FillRefList(int slot, const std::vector<RefListRow>& rows) override {
        lists[slot] = rows;
        calls.push_back(QStringLiteral("FillRefList"));
    }
    void ShowPage(int slot, int page) override { pages[slot] = page; }
    void ActivateProjectWindow(int slot, int page) override { activations.push_back({slot, page}); }
    // A slot in keepOpen returns without closing; otherwise the slot is also released in the
    // model, and the active mark is dropped if it pointed at this slot.
    void CloseProjectWindow(int slot) override {
        if (keepOpen.count(slot)) return;
        closed.push_back(slot);
        ReleaseProjectSlot(slot);
        if (active == slot) active = -1;
    }
    void DrawRefAxisLabels(int) override { ++axisDraws; }
    void DrawSensorModelCurve(int) override { ++curveDraws; }
    // Each project adds a group of four nodes after the existing ones: its name, then Reference
    // Curve, Edit Data and Measure Curve. RemoveNode relies on this group of four.
    QString AddProjectNodes(int, const QString& name) override {
        if (!nodeFailure.isEmpty()) return nodeFailure;
        tree.push_back(name);
        tree.push_back(QStringLiteral("Reference Curve"));
        tree.push_back(QStringLiteral("Edit Data"));
        tree.push_back(QStringLiteral("Measure Curve"));
        return {};
    }
    QString SetNodeText(int index, const QString& text) override {
        if (!nodeFailure.isEmpty()) return nodeFailure;
        // Indices are 1-based; an index outside the tree is ignored and still reported as success.
        if (index >= 1 && index <= static_cast<int>(tree.size())) tree[index - 1] = text;
        return {};
    }
    void RemoveNode(int index) override {
        // Removes the four nodes starting at a 1-based index, but never the root at index 1 and
        // never fewer than four nodes. Example: root plus one project is five nodes, so
        // RemoveNode(2) passes 2 + 3 ≤ 5 and erases vector entries 1 to 4, leaving the root.
        if (index < 2 || index + 3 > static_cast<int>(tree.size())) return;
        tree.erase(tree.begin() + (index - 1), tree.begin() + (index + 3));
    }
    int SelectedNodeIndex() override { return selectedNode; }
    void ShowSensorPropertyFrm() override {
        if (propertyDialog) propertyDialog();
    }
    void RefreshToolbarState() override { ++toolbarRefreshes; }
    void RefreshMenuState() override { ++menuRefreshes; }
    void LoadLanguageMain(int language) override {
        languages.push_back(language);
        calls.push_back(QStringLiteral("LoadLanguageMain"));
    }
};

// Every model test starts from the program's start-up state, in English, connected, with fake
// windows installed.
class ModelTest : public testing::Test {
protected:
    FakeWindows windows;

    void SetUp() override {
        ResetSensorModel();
        g_CurrentLang = 1;
        g_Connected = true;
        InstallSensorWindows(&windows);
    }
    // The model stops pointing at the fixture's windows before they are destroyed with the
    // fixture, and the reset leaves the next test a start-up state.
    void TearDown() override {
        InstallSensorWindows(nullptr);
        ResetSensorModel();
    }

    // The output unit is always kg; only the type, input unit and name vary.
    static SensorPropertyInput Choice(const char* type = "DCV", const char* inUnit = "V",
                                      const char* name = "Probe") {
        SensorPropertyInput in;
        in.Txtname = QString::fromUtf8(name);
        in.Combtype = QString::fromUtf8(type);
        in.CombInunit = QString::fromUtf8(inUnit);
        in.CombOutunit = QStringLiteral("kg");
        return in;
    }

    // A new project from a choice; its slot.
    int NewProject(const SensorPropertyInput& in = Choice()) {
        // A failed creation is reported by EXPECT_TRUE, but the test goes on with whatever
        // g_CurProject then holds.
        EXPECT_TRUE(NewSensorProject(in));
        return g_CurProject;
    }

    static std::vector<double> Xs(const RefTable& t) {
        // Rows are 1-based, and collecting stops at the first unused row, so only the leading run
        // of used rows counts; after a sort, that run holds every used row.
        std::vector<double> xs;
        for (int r = 1; r <= MaxRefPoints && t[r].Used; ++r)
            xs.push_back(t[r].X);
        return xs;
    }
};
