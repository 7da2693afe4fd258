#pragma once

#include <QColor>
#include <QDialog>
#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// A clickable colour swatch: its background is the colour it holds.
class ColourSwatch : public QFrame {
    Q_OBJECT

public:
    explicit ColourSwatch(QWidget* parent = nullptr);
    QColor Colour() const { return colour_; }
    void SetColour(const QColor& colour);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor colour_;
};

// The graph settings dialog, "Graph Setting": the point colour and size, the line switch and the
// line colour of the graph window at GraphPropertyIndex. Nothing reaches its GraphSettings
// element before OK; OK makes only that window reload its settings and redraw.
class PicSetFrm : public QDialog {
    Q_OBJECT

public:
    explicit PicSetFrm(QWidget* parent = nullptr);

    void Form_Load();
    void DotColor_Click();
    void LineColor_Click();
    void LineEnable_Click();
    void OkButton_Click();

    QLabel* Dot_Label;
    ColourSwatch* DotColor;
    QLabel* Pixel_Label;
    QComboBox* DotPixelCombo;
    QCheckBox* LineEnable;
    QFrame* LineFrame;
    QLabel* Line_Label;
    ColourSwatch* LineColor;
    QPushButton* OkButton;

private:
    void chooseColour(ColourSwatch* swatch);
};

// Opens the dialog modally over the graph window that asked for it.
void ShowPicSetFrm(QWidget* owner);
