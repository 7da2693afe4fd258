// The main window's part of the captions: its own texts, the project pane's, the page titles and
// every open project window's.

#include "sensor/app/MainFrm.h"

#include "platform/ui/DeviceChoiceFrm.h"
#include "platform/ui/QtTranslations.h"
#include "sensor/model/CodeModule.h"
#include "sensor/model/StringFunction.h"
#include "sensor/windows/LoadLanguageCode.h"
#include "sensor/windows/ProjectSheetFrm.h"
#include "sensor/windows/SensorProjFrm.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItem>

void MainFrm::LoadLanguageMain(int language) {
    const bool known = language == 0 || language == 1;
    // Stage 1: what lives as long as the main window.
    if (known) {
        platform::ui::UseQtChinese(language == 0);
        ApplyCaptions(*this, MainToolTipCaptions(), language);
        ApplyCaptions(*this, MainMenuCaptions(), language);
        HelpFile = QCoreApplication::applicationDirPath() +
                   (language == 1 ? QStringLiteral("/Tallowprobe Help_EN.chm")
                                  : QStringLiteral("/Tallowprobe Help.chm"));
        if (g_ShowProjectWindow) {
            ApplyCaptions(*ProjectSheet, ProjectSheetCaptions(), language);
            g_ProjectGroupText = CaptionText("Project Group", "工程组", language);
            if (QTreeWidgetItem* root = ProjectSheet->Node(1)) root->setText(0, g_ProjectGroupText);
        }
        g_RefCurveTitle = CaptionText("Reference Curve", "参考曲线", language);
        g_EditDataTitle = CaptionText("Edit Data", "编辑数据", language);
        g_MeasureCurveTitle = CaptionText("Measure Curve", "测量曲线", language);
        DeviceChoice->SetCaptions(language == 0);
        ShowLinkTexts();
        if (statusText_) ShowStatusText(statusText_);
    }
    if (g_ProjectCount < 1) return;

    // Stage 2: every open project window and its page nodes.
    const QString* titles[] = {&g_RefCurveTitle, &g_EditDataTitle, &g_MeasureCurveTitle};
    // The rows of every project's reference list name their algorithm and segment in the language.
    RefreshRefLists();
    for (int slot = 0; slot < MaxProjects; ++slot) {
        if (!g_ProjectUsed[slot]) continue;
        const ProjInfo& info = g_ProjInfo[slot];
        // A hidden pane holds no nodes; showing it builds them with the current titles.
        if (g_ShowProjectWindow) {
            for (int page = 1; page <= 3; ++page)
                if (QTreeWidgetItem* node = ProjectSheet->Node(info.FirstNode + page))
                    node->setText(0, *titles[page - 1]);
        }
        SensorProjFrm* form = g_ProjectForms[slot];
        if (!form) continue;
        const int tabs = info.NodeSpan == 1 || info.NodeSpan == 2 ? info.NodeSpan : 3;
        for (int page = 0; page < tabs; ++page)
            form->TabStrip->setTabText(page, *titles[page]);
        const std::array<QString, 5> headers = RefListHeaders(g_SensorProj[slot]);
        form->EditDataView->setHeaderLabels(QStringList(headers.begin(), headers.end()));
        const int tipLanguage = g_CurrentLang == 1 ? 1 : 0;
        ApplyCaptions(*form, ProjectWindowToolTips(), tipLanguage);
        // Buttons that show a caption, beside their picture (Pause) or instead of one, say what
        // their tip says.
        for (const CaptionRow& row : ProjectWindowToolTips()) {
            auto* b = form->findChild<QAbstractButton*>(QString::fromUtf8(row.control));
            if (b && !b->text().isEmpty())
                b->setText(CaptionText(row.english, row.chinese, tipLanguage));
        }
        // The plots' picture buttons without a tip of their own.
        form->LoadPlotCaptions(tipLanguage);
    }
    const int active = ActiveProjectSlot();
    if (SensorProjFrm* form = active >= 0 ? g_ProjectForms[active] : nullptr;
        form && form->TabStrip->currentIndex() == 0)
        SetPanelText(1, form->RefPageStatus());
}
