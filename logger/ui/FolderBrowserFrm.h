#pragma once

#include <QDialog>
#include <QString>

#include <array>

class FolderList;
class QLineEdit;
class QListWidget;
class QPushButton;

// The folder chooser behind the project wizard's browse button. A click on a folder chooses it;
// OK makes it the project folder and writes it into the wizard's folder box, Cancel changes
// nothing. What is typed into Text1 is not used: only a clicked folder counts.
class FolderBrowserFrm : public QDialog {
    Q_OBJECT

public:
    // folderText: the wizard's folder box, read and written by OK.
    FolderBrowserFrm(QLineEdit* folderText, QWidget* parent = nullptr);
    ~FolderBrowserFrm() override;

    // The open chooser, or none.
    static FolderBrowserFrm* Loaded();

    void Form_Load();
    void dirList_Click(const QString& folder);
    void Command1_Click(int index);

    FolderList* dirList;
    QListWidget* FileList;
    QLineEdit* Text1;
    std::array<QPushButton*, 2> Command1;

    // The folder last clicked; empty until one is.
    QString ChosenFolder;

private:
    QLineEdit* folderText_;
};
