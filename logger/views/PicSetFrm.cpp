/*
 * A dialog that edits one graph window's point colour, point size, line switch and line colour.
 * Its controls sit at design places in twips scaled down to pixels. Form_Load fills them from
 * GraphSettings[GraphPropertyIndex], and the swatches open a colour picker on a left press. OK
 * writes the values back, colours as integers with red in the low byte, and then makes the graph
 * window at the same index reload and redraw. ShowPicSetFrm runs a dialog made on the stack
 * modally.
 */
#include "logger/views/PicSetFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/ui/RegeditModule.h"
#include "logger/views/GraphFrm.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Places in twips from the form's design, turned into pixels at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;
// Division truncates: the dialog's 3825 by 2550 twips become 255 by 170 pixels.
QRect Place(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

constexpr int kPointSizes = 5;

// Red is the low byte, green the next, blue the third; higher bits are dropped. 0xC00000 gives red
// 0, green 0, blue 192, and BgrOf turns that colour back into 0xC00000.
QColor ColourOf(std::int32_t bgr) {
    return {bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF};
}

std::int32_t BgrOf(const QColor& colour) {
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

}  // namespace

ColourSwatch::ColourSwatch(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
}

void ColourSwatch::SetColour(const QColor& colour) {
    colour_ = colour;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
}

// The signal comes on the press, not the release; other buttons do nothing.
void ColourSwatch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
}

PicSetFrm::PicSetFrm(QWidget* parent)
    : QDialog(parent),
      Dot_Label(new QLabel(this)),
      DotColor(new ColourSwatch(this)),
      Pixel_Label(new QLabel(this)),
      DotPixelCombo(new QComboBox(this)),
      LineEnable(new QCheckBox(QStringLiteral("Display Line"), this)),
      LineFrame(new QFrame(this)),
      Line_Label(new QLabel(LineFrame)),
      LineColor(new ColourSwatch(LineFrame)),
      OkButton(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Graph Setting"));
    // The dialog lives on the stack in ShowPicSetFrm, so it must not delete itself on close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(Place(0, 0, 3825, 2550).size());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(palette);

    // The designed places, with the labels, the check box and the button as high as today's
    // fonts need (Chinese captions are higher) and the labels as wide as the room before
    // their boxes.
    Dot_Label->setGeometry(Place(450, 255, 945, 285));
    DotColor->setGeometry(Place(1425, 270, 1410, 225));
    Pixel_Label->setGeometry(Place(450, 675, 945, 285));
    DotPixelCombo->setGeometry(Place(1425, 630, 975, 315));
    LineEnable->setGeometry(Place(645, 1020, 1605, 360));
    LineFrame->setGeometry(Place(510, 1380, 2940, 450));
    // Line_Label and LineColor are children of LineFrame, placed inside it, so hiding the frame
    // hides them too.
    Line_Label->setGeometry(Place(105, 90, 1035, 285));
    LineColor->setGeometry(Place(1185, 150, 1410, 225));
    OkButton->setGeometry(Place(1320, 1950, 1125, 420));

    connect(DotColor, &ColourSwatch::clicked, this, &PicSetFrm::DotColor_Click);
    connect(LineColor, &ColourSwatch::clicked, this, &PicSetFrm::LineColor_Click);
    // toggled also fires when Form_Load sets the box, which sets the frame's visibility to the
    // same value.
    connect(LineEnable, &QCheckBox::toggled, this, &PicSetFrm::LineEnable_Click);
    connect(OkButton, &QPushButton::clicked, this, &PicSetFrm::OkButton_Click);
    SetPicSetFrmCaptions(*this, 1);
    Form_Load();
}

void PicSetFrm::Form_Load() {
    SetPicSetFrmCaptions(*this, LanguageIndex);
    const GraphSettingRecord& record = GraphSettings[GraphPropertyIndex];
    LineEnable->setChecked(record.LineEnable == FlagTrue);
    LineFrame->setVisible(record.LineEnable == FlagTrue);
    DotColor->SetColour(ColourOf(record.DotColor));
    LineColor->SetColour(ColourOf(record.LineColor));
    DotPixelCombo->clear();
    for (int i = 1; i <= kPointSizes; ++i)
        DotPixelCombo->addItem(QStringLiteral(" ") + QString::number(i));
    // A stored size outside 1 to 5 is clamped: 0 selects " 1", 9 selects " 5"; item k stands for
    // size k + 1.
    DotPixelCombo->setCurrentIndex(std::clamp<int>(record.DotPixel, 1, kPointSizes) - 1);
}

void PicSetFrm::chooseColour(ColourSwatch* swatch) {
    // Cancel gives nothing back, and the swatch keeps its colour.
    const std::optional<QColor> chosen = platform::ui::ui().colour(swatch->Colour(), QString());
    // The colour is rebuilt from red, green and blue alone, since the stored form keeps no alpha.
    if (chosen) swatch->SetColour(QColor(chosen->red(), chosen->green(), chosen->blue()));
}

void PicSetFrm::DotColor_Click() {
    chooseColour(DotColor);
}

void PicSetFrm::LineColor_Click() {
    chooseColour(LineColor);
}

void PicSetFrm::LineEnable_Click() {
    LineFrame->setVisible(LineEnable->isChecked());
}

void PicSetFrm::OkButton_Click() {
    GraphSettingRecord& record = GraphSettings[GraphPropertyIndex];
    record.DotColor = BgrOf(DotColor->Colour());
    record.LineColor = BgrOf(LineColor->Colour());
    record.DotPixel = static_cast<std::int16_t>(DotPixelCombo->currentIndex() + 1);
    record.LineEnable = LineEnable->isChecked() ? FlagTrue : FlagFalse;
    accept();
    // The settings are written before the refresh reads them; an empty window slot gets no
    // refresh.
    if (GraphFrm* graph = GraphWindows[GraphPropertyIndex]) {
        graph->GraphParameterRefresh();
        graph->ReDrawPic();
    }
}

void ShowPicSetFrm(QWidget* owner) {
    // Cancel or close leaves GraphSettings untouched; the dialog is destroyed on return.
    PicSetFrm dialog(owner);
    platform::ui::RunModal(dialog);
}
