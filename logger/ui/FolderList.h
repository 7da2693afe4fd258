#pragma once

#include <QListWidget>
#include <QString>

// The folder list of the project wizard's Existing page and of the folder chooser: the opened
// folder with the folders above it, then its own folders, one row each. A click chooses a row, a
// double click opens it. Hidden folders are left out.
class FolderList : public QListWidget {
    Q_OBJECT

public:
    explicit FolderList(QWidget* parent = nullptr);

    // The opened folder.
    QString Path() const { return path_; }
    // Opens a folder; false, leaving the list as it was, when it cannot be read.
    bool SetPath(const QString& folder);
    // The full path of a row.
    static QString PathOf(const QListWidgetItem* row);

signals:
    // A row was clicked (its folder) or a folder was opened.
    void FolderClicked(const QString& folder);
    void FolderOpened(const QString& folder);

private:
    QString path_;
};

// Fills a list with the project files (.mpj, in any letter case) of a folder, sorted by name.
void FillProjectFileList(QListWidget* list, const QString& folder);
