/*
 * Stands in for the dialogs with scripted answers. Each expect call queues an answer. Each dialog
 * call records what it was asked, takes the front of its queue, and reports through onUnexpected
 * when nothing fits. Open, save and folder dialogs share one file queue, so their answers must be
 * queued in the order the dialogs come.
 */
#include "platform/ui/ScriptedUi.h"

#include <QDialog>

namespace platform::ui {

// Without a handler an unexpected dialog passes silently, and the caller still gets an empty or
// cancelling answer.
void ScriptedUi::unexpected(const QString& what) {
    if (onUnexpected) onUnexpected(what);
}

Answer ScriptedUi::messageBox(const QString& text, Buttons buttons, Icon icon, const QString& title,
                              DefaultButton focus) {
    shown_.push_back({text, title, buttons, icon, focus});
    if (onBox) onBox(shown_.back());
    // Only the front expectation is tried, by substring. A box that matches a later one falls
    // through to the allowed list.
    if (!expectedBoxes_.empty() && text.contains(expectedBoxes_.front().text)) {
        const Answer a = expectedBoxes_.front().answer;
        expectedBoxes_.pop_front();
        return a;
    }
    // Allowed boxes stay in their list and answer every match; the earliest one added wins.
    for (const Expected& allowed : allowedBoxes_) {
        if (text.contains(allowed.text)) return allowed.answer;
    }
    QString what = QStringLiteral("unexpected message box \"%1\" titled \"%2\"").arg(text, title);
    if (!expectedBoxes_.empty())
        what +=
            QStringLiteral(" (expected one containing \"%1\")").arg(expectedBoxes_.front().text);
    unexpected(what);
    // As if Escape were pressed on a real box.
    return CancellingAnswer(buttons);
}

QString ScriptedUi::openFileName(const FileDialogRequest& request) {
    fileRequests_.push_back(request);
    if (onFileDialog) onFileDialog(request);
    if (files_.empty()) {
        unexpected(QStringLiteral("unexpected open-file dialog \"%1\"").arg(request.title));
        return {};
    }
    auto [path, filterIndex] = files_.front();
    files_.pop_front();
    // The filter index is written only where the request has a place for it.
    if (request.selectedFilter) *request.selectedFilter = filterIndex;
    return path;
}

QString ScriptedUi::saveFileName(const FileDialogRequest& request) {
    fileRequests_.push_back(request);
    if (onFileDialog) onFileDialog(request);
    if (files_.empty()) {
        unexpected(QStringLiteral("unexpected save-file dialog \"%1\"").arg(request.title));
        return {};
    }
    auto [path, filterIndex] = files_.front();
    files_.pop_front();
    if (request.selectedFilter) *request.selectedFilter = filterIndex;
    return path;
}

QString ScriptedUi::folderName(const QString& title, const QString& folder) {
    // Recorded as a file request built from the title and folder. It takes a path from the shared
    // queue, ignores its filter index, and calls no onFileDialog.
    fileRequests_.push_back({title, folder, {}, {}});
    if (files_.empty()) {
        unexpected(QStringLiteral("unexpected folder dialog \"%1\"").arg(title));
        return {};
    }
    QString path = files_.front().first;
    files_.pop_front();
    return path;
}

std::optional<QColor> ScriptedUi::colour(const QColor&, const QString& title) {
    if (colours_.empty()) {
        unexpected(QStringLiteral("unexpected colour dialog \"%1\"").arg(title));
        return std::nullopt;
    }
    // A queued nullopt answers as a cancelled dialog does.
    auto c = colours_.front();
    colours_.pop_front();
    return c;
}

int ScriptedUi::runModal(QDialog& dialog) {
    if (modals_.empty()) {
        unexpected(QStringLiteral("unexpected modal window \"%1\" (%2)")
                       .arg(dialog.windowTitle(), dialog.metaObject()->className()));
        return QDialog::Rejected;
    }
    // Popped before the call, so a handler that opens another modal gets the next handler.
    auto handler = std::move(modals_.front());
    modals_.pop_front();
    return handler(dialog);
}

void ScriptedUi::expectBox(const QString& textContains, Answer answer) {
    expectedBoxes_.push_back({textContains, answer});
}

void ScriptedUi::allowBox(const QString& textContains, Answer answer) {
    allowedBoxes_.push_back({textContains, answer});
}

void ScriptedUi::expectFile(const QString& path, int filterIndex) {
    files_.push_back({path, filterIndex});
}

void ScriptedUi::expectColour(std::optional<QColor> colour) {
    colours_.push_back(colour);
}

void ScriptedUi::expectModal(std::function<int(QDialog&)> handler) {
    modals_.push_back(std::move(handler));
}

// Allowed boxes are not counted, since they may go unused.
int ScriptedUi::pendingExpectations() const {
    return static_cast<int>(expectedBoxes_.size() + files_.size() + colours_.size() +
                            modals_.size());
}

// onUnexpected is the only member left as it was.
void ScriptedUi::reset() {
    shown_.clear();
    fileRequests_.clear();
    expectedBoxes_.clear();
    allowedBoxes_.clear();
    files_.clear();
    colours_.clear();
    modals_.clear();
    onFileDialog = nullptr;
    onBox = nullptr;
}

}  // namespace platform::ui
