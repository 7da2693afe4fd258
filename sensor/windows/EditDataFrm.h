#pragma once

#include "sensor/model/CodeModule.h"

#include <QDialog>

#include <array>
#include <memory>
#include <set>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QToolButton;

// The reference-point editor: adds points to the active project's table (g_EditModify 0) or
// changes them (1), on a working copy that only OK writes back, after the undo snapshot.
class EditDataFrm : public QDialog {
    Q_OBJECT

public:
    explicit EditDataFrm(QWidget* parent = nullptr);
    ~EditDataFrm() override;

    QLabel* NOLal;
    QLineEdit* NOTxt;
    QWidget* UpDown1;
    QToolButton* UpDown1Up;
    QToolButton* UpDown1Down;
    QScrollBar* HScroll1;
    QLabel* VolLab;
    QLineEdit* VolTxt;
    QLabel* VUnitLab;
    QLabel* TemperatureLab;
    QLineEdit* TemperateTxt;
    QLabel* TUnitLab;
    QLabel* SegmentLab;
    QGroupBox* Frame2;
    std::array<QRadioButton*, 2> SegmentOpt;  // Yes, No
    QLabel* MathLab;
    QGroupBox* Frame1;
    std::array<QRadioButton*, 2> MathOpt;  // Line, Least
    QPushButton* OkCmd;
    QPushButton* CancelCmd;

    void Form_Load();
    // The title of the mode the dialog was loaded in (add or modify), in a language: 1 English,
    // 0 Chinese; the dialog's text procedure writes it with the other captions.
    void ShowTitle(int language);
    void NOTxt_Change();
    void HScroll1_Change();
    void UpDown1_UpClick();
    void UpDown1_DownClick();
    // key: the character typed, 13 for Enter; set to 0 to discard it.
    void ValueBox_KeyPress(QLineEdit* box, int& key);
    void VolTxt_LostFocus();
    void TemperateTxt_LostFocus();
    void SegmentOpt_Click();
    void OkCmd_Click();
    void CancelCmd_Click();

    // The row number in NOTxt.
    int Row() const;
    const RefTable& WorkPoints() const { return *work_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StoreRow(int r);
    void LoadRow(int r);
    void enterRow();
    bool CheckInputRange();
    void showRow(int r);

    std::unique_ptr<RefTable> work_;
    int minRow_ = 1;
    int maxRow_ = MaxRefPoints;
    bool multiRowEdit_ = false;
    bool modify_ = false;
    // Rows whose values the user typed, checked on OK.
    std::set<int> storedRows_;
    // What LoadRow put in the value boxes (the stored numbers rounded for showing), and whether
    // the user has typed a value other than that since.
    QString loadedX_;
    QString loadedY_;
    bool typedX_ = false;
    bool typedY_ = false;
};
