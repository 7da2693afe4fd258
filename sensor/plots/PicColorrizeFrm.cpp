/*
 * Colour dialog for one project's plot: the Kind picks the value plot's, the measurement plot's or
 * the reference curve's colours, and the dialog shows each one as a clickable swatch in a
 * two-column grid. The constructor copies the slot's current colours into old_ and into the
 * swatches. Clicking a swatch opens a colour chooser and changes only that swatch. Apply writes
 * every swatch into the slot's global view or curve and redraws it, and OK applies and then
 * closes. Cancel writes old_ back and redraws, so colours applied earlier are undone as well.
 */
#include "sensor/plots/PicColorrizeFrm.h"

#include "platform/ui/Ui.h"
#include "sensor/plots/DispFunctionModule.h"
#include "sensor/windows/SensorProjFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Caption of one swatch, in each of the dialog's two languages.
struct SwatchText {
    const char* english;
    const char* chinese;
};

constexpr SwatchText kGrid = {"Grid Color", "网格颜色"};
constexpr SwatchText kAbscissa = {"Abscissa Color", "横坐标颜色"};
constexpr SwatchText kOrdinate = {"Ordinate Color", "纵坐标颜色"};

// Captions come in the order fields() returns the colours: grid, abscissa, ordinate, then the dot
// colours, one for either wave plot and three for the reference curve. Swatch i edits field i, so
// the two lists must keep the same order.
std::vector<SwatchText> swatchTexts(PicColorrizeFrm::Kind kind) {
    switch (kind) {
        case PicColorrizeFrm::Kind::Wave1:
            return {kGrid, kAbscissa, kOrdinate, {"Dot Color", "点颜色"}};
        case PicColorrizeFrm::Kind::Wave2:
            return {kGrid, kAbscissa, kOrdinate, {"Measure Dot Color", "测量点颜色"}};
        case PicColorrizeFrm::Kind::Ref:
            break;
    }
    return {kGrid,
            kAbscissa,
            kOrdinate,
            {"Segment Dot Color", "分段点颜色"},
            {"Line Dot Color", "线性点颜色"},
            {"Least Dot Color", "最小二乘点颜色"}};
}

constexpr int kSwatchWidth = 90;
constexpr int kSwatchHeight = 22;

}  // namespace

// A slot outside 0..MaxProjects-1 is kept as -1. That stops the loading of colours, Apply and
// Cancel from touching the global arrays.
PicColorrizeFrm::PicColorrizeFrm(Kind kind, int slot, QWidget* parent)
    : QDialog(parent), kind_(kind), slot_(slot >= 0 && slot < MaxProjects ? slot : -1) {
    auto* grid = new QGridLayout;
    const std::vector<SwatchText> texts = swatchTexts(kind);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Swatch s;
        s.Frame = new QGroupBox(this);
        s.Picture = new QPushButton(s.Frame);
        s.Picture->setFixedSize(kSwatchWidth, kSwatchHeight);
        s.Picture->setFlat(true);
        s.Picture->setAutoFillBackground(true);
        auto* inFrame = new QHBoxLayout(s.Frame);
        inFrame->addWidget(s.Picture);
        const int index = static_cast<int>(i);
        connect(s.Picture, &QPushButton::clicked, this, [this, index] { Swatch_Click(index); });
        // Two swatches to a row: index 4 goes to row 2, column 0.
        grid->addWidget(s.Frame, index / 2, index % 2);
        Swatches.push_back(s);
    }
    ComApply = new QPushButton(this);
    ComOK = new QPushButton(this);
    ComCancel = new QPushButton(this);
    connect(ComApply, &QPushButton::clicked, this, &PicColorrizeFrm::ComApply_Click);
    connect(ComOK, &QPushButton::clicked, this, &PicColorrizeFrm::ComOK_Click);
    connect(ComCancel, &QPushButton::clicked, this, &PicColorrizeFrm::ComCancel_Click);
    ComOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ComApply);
    buttons->addWidget(ComOK);
    buttons->addWidget(ComCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    LoadLanguage(g_CurrentLang);
    // Captions are set even for an invalid slot, whose swatches then keep their default look.
    if (slot_ < 0) return;
    for (Colour* field : fields(slot_))
        old_.push_back(*field);
    for (std::size_t i = 0; i < Swatches.size(); ++i) {
        Swatches[i].Value = old_[i];
        showSwatch(static_cast<int>(i));
    }
}

void PicColorrizeFrm::LoadLanguage(int language) {
    // Only 0 (Chinese) and 1 (English) change the captions; any other value leaves them as they
    // are.
    if (language != 0 && language != 1) return;
    const bool english = language == 1;
    const auto text = [english](const char* e, const char* c) {
        return QString::fromUtf8(english ? e : c);
    };
    setWindowTitle(text("Color Setting", "颜色设置"));
    const std::vector<SwatchText> texts = swatchTexts(kind_);
    for (std::size_t i = 0; i < Swatches.size(); ++i)
        Swatches[i].Frame->setTitle(text(texts[i].english, texts[i].chinese));
    ComCancel->setText(text("Cancel", "取消"));
    ComOK->setText(text("OK", "确定"));
    ComApply->setText(text("Apply", "应用"));
}

std::vector<Colour*> PicColorrizeFrm::fields(int slot) const {
    if (kind_ == Kind::Ref) {
        RefCurve& c = g_RefCurve[slot];
        return {&c.GridColor,         &c.AbscissaColor,  &c.OrdinateColor,
                &c.SegmentPointColor, &c.LinePointColor, &c.LeastPointColor};
    }
    WaveView& v = kind_ == Kind::Wave1 ? g_ValueView[slot] : g_MeasView[slot];
    return {&v.GridColor, &v.AbscissaColor, &v.OrdinateColor, &v.PointColor};
}

void PicColorrizeFrm::showSwatch(int index) {
    QPalette p = Swatches[index].Picture->palette();
    // The colour goes both into the palette's Button role and into a style sheet with a grey
    // border.
    p.setColor(QPalette::Button, ToQColor(Swatches[index].Value));
    Swatches[index].Picture->setPalette(p);
    Swatches[index].Picture->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid gray;")
            .arg(ToQColor(Swatches[index].Value).name()));
}

void PicColorrizeFrm::Swatch_Click(int index) {
    const std::optional<QColor> chosen =
        platform::ui::ui().colour(ToQColor(Swatches[index].Value), windowTitle());
    // A chooser closed without a value, or an invalid colour, leaves the swatch unchanged.
    if (!chosen || !chosen->isValid()) return;
    Swatches[index].Value = FromQColor(*chosen);
    showSwatch(index);
}

void PicColorrizeFrm::store(int slot, const std::vector<Colour>& colours) {
    const std::vector<Colour*> targets = fields(slot);
    // Copies as many colours as both lists hold; any fields past the shorter list are left alone.
    for (std::size_t i = 0; i < targets.size() && i < colours.size(); ++i)
        *targets[i] = colours[i];
}

void PicColorrizeFrm::redraw(int slot) {
    switch (kind_) {
        case Kind::Wave1:
            DrawWaveValue(slot);
            return;
        case Kind::Wave2:
            DrawWaveMeas(slot);
            return;
        case Kind::Ref:
            break;
    }
    SensorProjFrm* form = g_ProjectForms[slot];
    if (!form) return;
    form->DrawRefLabels();
    form->DrawRefGridOnly();
    // The reference page redraws its labels and grid, and redraws the curve only when
    // LastRefPointIndex reports at least 2 and the project's CurveApplied is set. A slot with no
    // project window is skipped.
    if (LastRefPointIndex(g_RefPoints[slot]) >= 2 && g_ProjInfo[slot].CurveApplied)
        form->DrawRefCurve(false);
}

void PicColorrizeFrm::ComApply_Click() {
    if (slot_ < 0) return;
    std::vector<Colour> colours;
    for (const Swatch& s : Swatches)
        colours.push_back(s.Value);
    store(slot_, colours);
    redraw(slot_);
}

void PicColorrizeFrm::ComOK_Click() {
    ComApply_Click();
    accept();
}

void PicColorrizeFrm::ComCancel_Click() {
    // Restores the colours from when the dialog opened, undoing any earlier Apply.
    if (slot_ >= 0) {
        store(slot_, old_);
        redraw(slot_);
    }
    reject();
}
