#include "platform/ui/QtUi.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace platform::ui {

namespace {

QWidget* parentWindow() {
    return QApplication::activeWindow();
}

QList<QMessageBox::StandardButton> orderOf(Buttons b) {
    switch (b) {
        case Buttons::OK:
            return {QMessageBox::Ok};
        case Buttons::OKCancel:
            return {QMessageBox::Ok, QMessageBox::Cancel};
        case Buttons::AbortRetryIgnore:
            return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
        case Buttons::YesNoCancel:
            return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        case Buttons::YesNo:
            return {QMessageBox::Yes, QMessageBox::No};
        case Buttons::RetryCancel:
            return {QMessageBox::Retry, QMessageBox::Cancel};
    }
    return {QMessageBox::Ok};
}

QMessageBox::StandardButtons standardButtons(Buttons b) {
    QMessageBox::StandardButtons all;
    for (QMessageBox::StandardButton one : orderOf(b))
        all |= one;
    return all;
}

QMessageBox::Icon boxIcon(Icon i) {
    switch (i) {
        case Icon::None:
            return QMessageBox::NoIcon;
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

Answer toAnswer(int button, Buttons buttons) {
    switch (button) {
        case QMessageBox::Ok:
            return Answer::OK;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Abort:
            return Answer::Abort;
        case QMessageBox::Retry:
            return Answer::Retry;
        case QMessageBox::Ignore:
            return Answer::Ignore;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            break;
    }
    // Escape or the close box.
    return CancellingAnswer(buttons);
}

void reportFilter(const FileDialogRequest& r, const QString& chosen) {
    if (!r.selectedFilter) return;
    const int at = static_cast<int>(r.filter.split(QStringLiteral(";;")).indexOf(chosen));
    *r.selectedFilter = at < 0 ? 1 : at + 1;
}

}  // namespace

Answer QtUi::messageBox(const QString& text, Buttons buttons, Icon icon, const QString& title,
                        DefaultButton focus) {
    QMessageBox box(boxIcon(icon), title, text, standardButtons(buttons), parentWindow());
    const int want = static_cast<int>(focus);
    // Qt lays buttons out by role; the focus follows the order the buttons are named in.
    const QList<QMessageBox::StandardButton> order = orderOf(buttons);
    if (want < order.size()) box.setDefaultButton(order[want]);
    return toAnswer(box.exec(), buttons);
}

QString QtUi::openFileName(const FileDialogRequest& r) {
    const QString start =
        r.fileName.isEmpty() ? r.folder : r.folder + QLatin1Char('/') + r.fileName;
    QString chosen;
    const QString path = QFileDialog::getOpenFileName(parentWindow(), r.title, start, r.filter,
                                                      r.selectedFilter ? &chosen : nullptr);
    reportFilter(r, chosen);
    return path;
}

QString QtUi::saveFileName(const FileDialogRequest& r) {
    const QString start =
        r.fileName.isEmpty() ? r.folder : r.folder + QLatin1Char('/') + r.fileName;
    // The programs ask their own question before replacing a file.
    QString chosen;
    const QString path = QFileDialog::getSaveFileName(parentWindow(), r.title, start, r.filter,
                                                      r.selectedFilter ? &chosen : nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    reportFilter(r, chosen);
    return path;
}

QString QtUi::folderName(const QString& title, const QString& folder) {
    return QFileDialog::getExistingDirectory(parentWindow(), title, folder);
}

std::optional<QColor> QtUi::colour(const QColor& initial, const QString& title) {
    const QColor c = QColorDialog::getColor(initial, parentWindow(), title);
    if (!c.isValid()) return std::nullopt;
    return c;
}

int QtUi::runModal(QDialog& dialog) {
    return dialog.exec();
}

}  // namespace platform::ui
