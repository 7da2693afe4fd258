#include "tests/sensor/link/LinkTestSupport.h"

#include <functional>

using platform::meter::kPlusOverloadReading;
using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::DefaultButton;
using platform::ui::FileDialogRequest;
using platform::ui::Icon;

namespace {

// A user-interface layer whose boxes stay open long enough for timers to fire: while a box is
// shown it runs what the test gives it, as the event loop of a real box would.
class OpenBoxes final : public platform::ui::Ui {
public:
    std::function<void()> whileOpen;
    int shown = 0;

    Answer messageBox(const QString&, Buttons, Icon, const QString&, DefaultButton) override {
        ++shown;
        if (whileOpen) whileOpen();
        return Answer::OK;
    }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    std::optional<QColor> colour(const QColor&, const QString&) override { return {}; }
    int runModal(QDialog&) override { return 0; }
};

class Reentry : public LinkTest {
protected:
    OpenBoxes boxes;
    void TearDown() override {
        platform::ui::setUi(&testenv::Ui());
        LinkTest::TearDown();
    }
};

// The keep-alive does not stack a box every second behind a box it already shows.
TEST_F(Reentry, TheKeepAliveIsHeldWhileItsBoxIsOpen) {
    auto c = ConnectTo("qt7758");
    c.meter->unplug();
    bool heldWhileOpen = false;
    boxes.whileOpen = [&] {
        heldWhileOpen = !main->CheckLinkTimer->Running();
        for (int i = 0; i < 3; ++i) {
            testenv::Clock().advance(1000);
            main->CheckLinkTimer_Timer();
        }
    };
    platform::ui::setUi(&boxes);
    main->CheckLinkTimer_Timer();
    EXPECT_EQ(boxes.shown, 1);
    EXPECT_TRUE(heldWhileOpen);
    EXPECT_FALSE(g_Connected);
}

// While the overload question is open, the acquisition tick neither queries nor stores again.
TEST_F(Reentry, TheRecordingTickDoesNotRunBehindItsQuestion) {
    auto c = ConnectTo("qt7758");
    const int slot = AppliedProject();
    c.sensor->queueReadings({kPlusOverloadReading});
    Form(slot).RecordAresBtn_MouseClick();
    boxes.whileOpen = [&] {
        EXPECT_FALSE(Form(slot).Timer1->Running());
        Tick(slot, 3);
    };
    platform::ui::setUi(&boxes);
    Tick(slot);
    EXPECT_EQ(boxes.shown, 1);
    EXPECT_EQ(g_MeasView[slot].Count, 1);
    EXPECT_EQ(c.sensor->readingsTaken(platform::meter::SensorFunction::Dcv), 1u);
    EXPECT_TRUE(Form(slot).Timer1->Running());
}

}  // namespace
