/*
 * Edits the colour fields of one project record in a dialog: a two-column grid of clickable
 * swatches plus Apply, OK and Cancel. The constructor copies the record's colours into old_ and
 * into the swatches. A swatch click changes only that swatch. Apply writes every swatch back
 * through fields() and redraws, OK is Apply then accept, and Cancel writes old_ back and redraws.
 * Index i ties a frame name, a swatch and a record field together, so frameNames and fields must
 * list the same count in the same order: six for Ref, four for the wave kinds.
 */
#include "sensor/windows/PicColorrizeFrm.h"

#include "platform/ui/Ui.h"
#include "sensor/plots/DispFunctionModule.h"
#include "sensor/windows/LoadLanguageCode.h"
#include "sensor/windows/SensorProjFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The swatch frames in the order of the record's colour fields, named as the caption tables
// address them.
std::vector<const char*> frameNames(PicColorrizeFrm::Kind kind) {
    // Ref gets three dot frames and the wave kinds get one, matching the six and four fields that
    // fields() returns.
    if (kind == PicColorrizeFrm::Kind::Ref)
        return {"GridFrame",    "AbscissaFrame", "OrdinateFrame",
                "SegmentFrame", "LineDotFrame",  "LeastDotFrame"};
    return {"GridFrame", "AbscissaFrame", "OrdinateFrame", "DotFrame"};
}

constexpr int kSwatchWidth = 90;
constexpr int kSwatchHeight = 22;

}  // namespace

// A slot outside 0..MaxProjects-1 is kept as -1. The swatches then stay at 0, Apply does nothing
// and Cancel only closes.
PicColorrizeFrm::PicColorrizeFrm(Kind kind, int slot, QWidget* parent)
    : QDialog(parent), kind_(kind), slot_(slot >= 0 && slot < MaxProjects ? slot : -1) {
    auto* grid = new QGridLayout;
    const std::vector<const char*> names = frameNames(kind);
    for (std::size_t i = 0; i < names.size(); ++i) {
        Swatch s;
        s.Frame = new QGroupBox(this);
        s.Frame->setObjectName(QString::fromUtf8(names[i]));
        s.Picture = new QPushButton(s.Frame);
        s.Picture->setFixedSize(kSwatchWidth, kSwatchHeight);
        s.Picture->setFlat(true);
        s.Picture->setAutoFillBackground(true);
        auto* inFrame = new QHBoxLayout(s.Frame);
        inFrame->addWidget(s.Picture);
        const int index = static_cast<int>(i);
        // index is captured by value, so each button reports its own position rather than the
        // loop's last one.
        connect(s.Picture, &QPushButton::clicked, this, [this, index] { Swatch_Click(index); });
        // Two swatches per row, in field order: index 5 goes to row 2, column 1.
        grid->addWidget(s.Frame, index / 2, index % 2);
        Swatches.push_back(s);
    }
    ComApply = new QPushButton(this);
    ComOK = new QPushButton(this);
    ComCancel = new QPushButton(this);
    NameControls({{ComApply, "ComApply"}, {ComOK, "ComOK"}, {ComCancel, "ComCancel"}});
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
    if (slot_ < 0) return;
    for (Colour* field : fields(slot_))
        old_.push_back(*field);
    for (std::size_t i = 0; i < Swatches.size(); ++i) {
        // old_[i] exists because old_ was filled from as many fields as there are swatches.
        Swatches[i].Value = old_[i];
        showSwatch(static_cast<int>(i));
    }
}

void PicColorrizeFrm::LoadLanguage(int language) {
    switch (kind_) {
        case Kind::Wave1:
            return LoadLanguageWave1Color(*this, language);
        case Kind::Wave2:
            return LoadLanguageWave2Color(*this, language);
        case Kind::Ref:
            return LoadLanguageRefPicColor(*this, language);
    }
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
    p.setColor(QPalette::Button, ToQColor(Swatches[index].Value));
    Swatches[index].Picture->setPalette(p);
    // The style sheet carries the colour as its #rrggbb name and adds a border; the palette is set
    // as well.
    Swatches[index].Picture->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid gray;")
            .arg(ToQColor(Swatches[index].Value).name()));
}

void PicColorrizeFrm::Swatch_Click(int index) {
    const std::optional<QColor> chosen =
        platform::ui::ui().colour(ToQColor(Swatches[index].Value), windowTitle());
    // A dismissed chooser or an invalid colour leaves the swatch unchanged.
    if (!chosen || !chosen->isValid()) return;
    Swatches[index].Value = FromQColor(*chosen);
    showSwatch(index);
}

void PicColorrizeFrm::store(int slot, const std::vector<Colour>& colours) {
    const std::vector<Colour*> targets = fields(slot);
    // Writes up to the shorter of the two lists, so an empty list changes nothing.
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
    // The reference picture is redrawn through the project's window, and nothing is drawn when the
    // slot has no window. The curve is drawn only when the last reference point index is 2 or more
    // and the curve is applied.
    SensorProjFrm* form = g_ProjectForms[slot];
    if (!form) return;
    form->DrawRefLabels();
    form->DrawRefGridOnly();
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
    // Apply runs first, so OK stores and redraws before closing; with slot -1 it only closes.
    ComApply_Click();
    accept();
}

void PicColorrizeFrm::ComCancel_Click() {
    // old_ holds the colours from opening, so Cancel also undoes anything applied earlier in the
    // session.
    if (slot_ >= 0) {
        store(slot_, old_);
        redraw(slot_);
    }
    reject();
}
