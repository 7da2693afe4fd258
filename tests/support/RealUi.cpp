/*
 * Runs the program's dialogs in Qt's own modal loops and plays the user in them. ExpectModalRun
 * hands the scripted Ui a handler that calls exec and plays act from a zero-delay timer, which
 * fires only once that loop runs. RealDialogs installs an application-wide event filter that
 * catches each dialog as it shows and plays act the same way, setting the program's Ui to null
 * while it lives and back to the scripted Ui when it goes.
 */
#include "tests/support/RealUi.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace testenv {

void ExpectModalRun(std::function<void(QDialog&)> act) {
    Ui().expectModal([act = std::move(act)](QDialog& dialog) {
        // With the dialog as context the timer is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &dialog, [&dialog, act] {
            // act may destroy the dialog; the QPointer is then null and the check after skips it.
            const QPointer<QDialog> alive(&dialog);
            // The offscreen screen activates no window by itself; keys and focus need it.
            QApplication::setActiveWindow(&dialog);
            act(dialog);
            if (alive && alive->isVisible()) {
                ADD_FAILURE() << "the modal window \"" << dialog.windowTitle().toStdString()
                              << "\" was left open";
                alive->reject();
            }
        });
        return dialog.exec();
    });
}

// A click sends press and release, then the double-click event and a last release, in the order a
// window system delivers them.
void DoubleClick(QWidget* widget, QPoint place) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, place);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, place);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, place);
}

void ChooseByKeys(QComboBox* list, const char* text) {
    const int wanted = list->findText(QString::fromUtf8(text));
    ASSERT_GE(wanted, 0) << "no entry " << text;
    list->setFocus();
    // Bounded by the entry count, so keys that do not move the list cannot loop forever.
    for (int i = 0; i < list->count() && list->currentIndex() != wanted; ++i)
        QTest::keyClick(list, list->currentIndex() > wanted ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), wanted) << "the keys did not reach " << text;
}

}  // namespace testenv

// Message boxes and file dialogs as the user meets them.

#include "platform/ui/Ui.h"

#include <QEvent>

namespace testenv {

struct RealDialogs::Watch : QObject {
    std::function<void(QDialog&)> act;
    std::vector<QRect> places;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Only top-level dialogs being shown are taken, and returning false lets the show go on.
        if (event->type() != QEvent::Show || !dialog || !dialog->isWindow()) return false;
        // Played once the dialog is up in its own loop, where it has taken its place.
        QTimer::singleShot(0, dialog, [this, alive = QPointer<QDialog>(dialog)] {
            if (!alive || !alive->isVisible()) return;
            // The frame is recorded when act begins, after the dialog has taken its place.
            places.push_back(alive->frameGeometry());
            QApplication::setActiveWindow(alive);
            act(*alive);
            if (alive && alive->isVisible()) {
                ADD_FAILURE() << "the dialog \"" << alive->windowTitle().toStdString()
                              << "\" was left open";
                alive->reject();
            }
        });
        return false;
    }
};

RealDialogs::RealDialogs(std::function<void(QDialog&)> act) : watch_(std::make_unique<Watch>()) {
    watch_->act = std::move(act);
    qApp->installEventFilter(watch_.get());
    platform::ui::setUi(nullptr);
}

RealDialogs::~RealDialogs() {
    qApp->removeEventFilter(watch_.get());
    platform::ui::setUi(&Ui());
}

const std::vector<QRect>& RealDialogs::Places() const {
    return watch_->places;
}

}  // namespace testenv
