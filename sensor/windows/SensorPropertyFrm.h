#pragma once

#include "sensor/model/CodeModule.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The sensor property dialog: the name, type, input unit, sub-type and parameters and output unit
// of a new project or of the active one (g_NewProjectMode / g_EditProjectMode). Done checks the
// choice, hides the dialog and has the project model create or rewrite the project from it.
class SensorPropertyFrm : public QDialog {
    Q_OBJECT

public:
    explicit SensorPropertyFrm(QWidget* parent = nullptr);

    QLabel* LabName;
    QLineEdit* Txtname;
    QLabel* LabType;
    QComboBox* Combtype;
    QLabel* LabInUnit;
    QComboBox* CombInunit;
    QLabel* LabelSubType;
    QComboBox* CombSubType;
    QLabel* LabelParameter;
    QLineEdit* TextR0;
    QLabel* Labela;
    QComboBox* Comboa;
    QLabel* LabOutUnit;
    QGroupBox* Frame1;
    QRadioButton* OptDefault;
    QComboBox* CombOutunit;
    QRadioButton* OptUser;
    QLineEdit* TxtUnit;
    QLabel* LabelbThermocouple;
    QGroupBox* Frame2;
    QRadioButton* OptYes;
    QRadioButton* OptNo;
    QPushButton* ComdEnter;
    QPushButton* ComdCancel;

    void Form_Load();
    // Picking an entry from code runs the same handler as the user's pick.
    void SelectType(int position);
    void SelectSubType(int position);
    void Combtype_Click();
    void CombSubType_Click();
    void OptDefault_Click();
    void OptUser_Click();
    // key: the character typed, 13 for Enter; set to 0 to discard it.
    void Txtname_KeyPress(int& key);
    void Txtname_LostFocus();
    void Txtname_MouseDown();
    void TxtUnit_KeyPress(int& key);
    void TxtUnit_LostFocus();
    // Enter in one of the three lists.
    void List_EnterPressed();
    void ComdEnter_Click();
    void ComdCancel_Click();

    // The choice as the controls hold it.
    SensorPropertyInput Choice() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape does nothing: only Cancel and the close box leave without a change.
    void keyPressEvent(QKeyEvent* event) override;

private:
    class NameValidator;
    NameValidator* nameRule_ = nullptr;

    // Puts a name into the name box as it is.
    void showName(const QString& name);
    // What every key pressed in the name box does first, the editing keys included: the box is
    // made editable, and an unselected placeholder is taken out.
    void nameKeyArrives();
    void applyNewProjectSettings();
    void refuseProject();
    void loadProject(const SensorProj& p);
};
