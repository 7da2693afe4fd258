#pragma once

#include "sensor/model/CodeModule.h"

#include <QDialog>

#include <vector>

class QGroupBox;
class QPushButton;

// The colour dialogs of a project window's pictures, one family: Wave1picColorrizeFrm (value
// plot), Wave2picColorrizeFrm (reading plot) and RefPicColorrizeFrm (reference picture). Each
// edits the colour fields of one record of the active project; swatch changes stay on the dialog
// until Apply or OK, and Cancel brings back the colours the dialog was opened with.
class PicColorrizeFrm : public QDialog {
    Q_OBJECT

public:
    enum class Kind { Wave1, Wave2, Ref };

    // Loads the dialog for the project of the window that opens it (Form_Load).
    PicColorrizeFrm(Kind kind, int slot, QWidget* parent = nullptr);

    Kind DialogKind() const { return kind_; }
    QPushButton* ComApply;
    QPushButton* ComOK;
    QPushButton* ComCancel;

    // The swatches in the order of their record fields: grid, abscissa, ordinate, then the dot
    // colours (segment, line and least for the reference picture; the one dot colour otherwise).
    struct Swatch {
        QGroupBox* Frame;
        QPushButton* Picture;
        Colour Value = 0;
    };
    std::vector<Swatch> Swatches;

    // Writes the caption table of the dialog's kind: 1 English, 0 Chinese, others change nothing.
    void LoadLanguage(int language);
    void Swatch_Click(int index);
    void ComApply_Click();
    void ComOK_Click();
    void ComCancel_Click();

private:
    std::vector<Colour*> fields(int slot) const;
    void store(int slot, const std::vector<Colour>& colours);
    void redraw(int slot);
    void showSwatch(int index);

    Kind kind_;
    int slot_;
    std::vector<Colour> old_;
};
