#pragma once

#include "platform/ui/Ui.h"

#include <deque>
#include <functional>
#include <vector>

namespace platform::ui {

// Test double: records every box and dialog and answers from a script. Anything shown that the
// script did not expect is reported through onUnexpected (the test harness fails the test) and
// gets the cautious answer: OK for a notice, otherwise Cancel or No.
class ScriptedUi final : public Ui {
public:
    struct Box {
        QString text;
        QString title;
        Buttons buttons;
        Icon icon;
        DefaultButton focus;
    };

    Answer messageBox(const QString& text, Buttons buttons, Icon icon, const QString& title,
                      DefaultButton focus) override;
    QString openFileName(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;
    QString folderName(const QString& title, const QString& folder) override;
    std::optional<QColor> colour(const QColor& initial, const QString& title) override;
    int runModal(QDialog& dialog) override;

    // The next box must contain this text; it is answered with answer.
    void expectBox(const QString& textContains, Answer answer = Answer::OK);
    // Boxes whose text contains this are answered every time, without being expected one by one.
    void allowBox(const QString& textContains, Answer answer = Answer::OK);
    // The next file or folder dialog answers this path ("" = cancelled) with this filter chosen.
    void expectFile(const QString& path, int filterIndex = 1);
    // The next colour dialog answers this colour (nullopt = cancelled).
    void expectColour(std::optional<QColor> colour);
    // The next modal run calls this with the dialog; its return is the result code.
    void expectModal(std::function<int(QDialog&)> handler);

    const std::vector<Box>& boxes() const { return shown_; }
    const std::vector<FileDialogRequest>& fileRequests() const { return fileRequests_; }
    // Expectations that were never used.
    int pendingExpectations() const;
    void reset();

    std::function<void(const QString&)> onUnexpected;
    // Called as a file dialog opens, before it answers: what a test looks at while it is shown.
    std::function<void(const FileDialogRequest&)> onFileDialog;
    // Called as a message box opens, before it answers: what goes on while it is shown.
    std::function<void(const Box&)> onBox;

private:
    struct Expected {
        QString text;
        Answer answer;
    };
    void unexpected(const QString& what);

    std::vector<Box> shown_;
    std::vector<FileDialogRequest> fileRequests_;
    std::deque<Expected> expectedBoxes_;
    std::vector<Expected> allowedBoxes_;
    std::deque<std::pair<QString, int>> files_;
    std::deque<std::optional<QColor>> colours_;
    std::deque<std::function<int(QDialog&)>> modals_;
};

}  // namespace platform::ui
