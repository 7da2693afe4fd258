#pragma once

// The window walk: looks at a shown window as its user sees it. Every visible control that shows
// text (labels, buttons, check and option boxes, group titles, tabs, list and tree headers, list
// boxes and date and number boxes) must be at least as large as its text needs, lie inside its
// parent and overlap no visible sibling; every visible text must be in the chosen language. It
// never compares pixels; a window with faults may be saved as a picture for the developer.

#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

class QAbstractButton;
class QAbstractItemView;
class QAbstractSpinBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QScreen;
class QTabBar;
class QWidget;

namespace walk {

enum class Language { English, Chinese };

// English that stays English in Chinese, with the rule that keeps it so. The pattern is matched
// as whole words and may appear inside a Chinese text ("量程：DCV"); entries are taken out of a
// text in their order, so a longer name goes before a shorter one it holds. An entry may hold
// only within controls of one class or object name.
struct AllowedEnglish {
    QString pattern;
    const char* reason;
    QString within = {};
};

struct Fault {
    QString window;   // as the caller named it, with the state it is in
    QString control;  // object name or class, under its nearest named ancestor
    QString text;
    QString problem;
};

class WindowWalk {
public:
    WindowWalk(Language language, const std::vector<AllowedEnglish>& allowed);

    // Walks a shown window and every visible control in it, its title and its menu bar.
    void Walk(QWidget& window, const QString& name);
    // The items of a menu (its texts only: a menu sizes itself).
    void WalkMenu(const QMenu& menu, const QString& name);

    // Windows with faults are saved as pictures under this folder, which the walk owns: what an
    // earlier walk left there is removed.
    void SavePicturesTo(const QString& folder);

    const std::vector<Fault>& Faults() const { return faults_; }
    // How many controls and texts were looked at: a walk that saw little has missed its windows.
    int ControlsSeen() const { return controlsSeen_; }
    int TextsSeen() const { return textsSeen_; }
    // One line per fault: window, control, text, problem; a fault seen again in another state of
    // a window is counted under the first.
    QString Report() const;

    // A text shown outside any window walked (a message box's text and title).
    void CheckText(const QString& window, const QString& title, const QString& text);

    // The language rules alone, for one text of a control (or of none): empty when it is fine.
    QString LanguageProblem(const QString& text, const QWidget* owner = nullptr) const;

private:
    // The texts of a menu bar's or a menu's visible items, and of their submenus.
    void walkActions(const QWidget& owner);
    void walkChildren(QWidget& parent, QWidget& root);
    void checkControl(QWidget& control);
    void checkLabel(const QLabel& label);
    void checkButton(const QAbstractButton& button);
    void checkGroup(const QGroupBox& group);
    void checkTabs(const QTabBar& tabs);
    void checkCombo(const QComboBox& combo);
    void checkSpinBox(const QAbstractSpinBox& spin);
    void checkPlace(const QWidget& control);
    void checkChildWindow(const QWidget& window);
    void needAtLeast(const QWidget& control, QSize needs, const QString& text);
    void checkSiblings(QWidget& parent, QWidget& root);
    void checkText(const QWidget& owner, const QString& text);
    void checkItemTexts(QAbstractItemView& view);
    void add(const QWidget* control, const QString& text, const QString& problem);

    struct Allowed {
        QRegularExpression pattern;
        QString within;
    };
    Language language_;
    std::vector<Allowed> allowed_;
    QString window_;
    QString pictureFolder_;
    std::vector<Fault> faults_;
    int controlsSeen_ = 0;
    int textsSeen_ = 0;
};

// A walk that looked at fewer controls or texts than these has missed windows it was meant to
// see.
void ExpectWalkedAtLeast(const WindowWalk& walker, int controls, int texts);

// Posted layouts, moves and resizes take effect.
void Settle();

// Walks a main window at its first-start size, at 1024 x 768 and maximised; it is left at
// 1024 x 768.
void WalkAtEverySize(WindowWalk& walker, QWidget& window, QSize firstStart, const QString& state);

// The offscreen platform's screen is 800 x 600 unless told otherwise. Called before the
// application object exists, this gives it a desktop screen of 1600 x 1000 (the one a walk
// maximises its windows on).
void UseDesktopScreen();
// The primary screen's size.
QSize DesktopSize();

// Like UseDesktopScreen, with a second screen of 800 x 600 right of the desktop one, named
// "laptop": a small screen a program may open on while the walk's other windows stay on the
// desktop.
void UseDesktopAndLaptopScreens();
// The screen of that name, or nullptr.
QScreen* ScreenNamed(const QString& name);
// Fails the test unless a shown window stands, frame and all, within the free area of the screen
// named.
void ExpectWithinScreen(const QWidget& window, const QString& screen, const QString& state);

}  // namespace walk

// Screens and arrangements a new user meets: child windows tiled on a small screen, and a main
// window whose place was stored on a larger screen than the one it opens on.

#include <functional>

class QScreen;
class QTreeView;

namespace walk {

// In place of UseDesktopScreen, before the application object exists: the desktop screen of
// 1600 x 1000 (the primary one, where a walk maximises) and, to its right, a laptop screen of
// 1024 x 768 and a small one of 800 x 600.
void UseDesktopAndSmallerScreens();
// The screen of this size, or null.
QScreen* ScreenOfSize(QSize size);
// The screens tiled layouts are walked on: 800 x 600 and 1024 x 768.
std::vector<QScreen*> SmallerScreens();

// A main window in its normal state filling the free area of a screen, as a user who maximised
// it there sees it.
void FillScreen(QWidget& window, QScreen& screen);
// Where a window that filled most of a 1600 x 1000 desktop comes back on a smaller screen when
// its stored place is taken as it stands: 200 x 150 in from the screen's top left and 1400 x 900
// large, so it reaches beyond the screen's right and lower edges.
QRect PlacementFromLargerScreen(const QScreen& screen);

// A window not wholly on the free area of the screen it is on.
std::vector<Fault> OffItsScreen(const QWidget& window, const QString& state);
// The child windows of a window's MDI areas that a user cannot use: smaller than the least size
// they can be, or reaching beyond an area that does not scroll to them.
std::vector<Fault> UnusableChildWindows(QWidget& window, const QString& state);
// Cells of a list or table whose text is wider than their column, less the style's margins.
std::vector<Fault> CutCells(const QAbstractItemView& view, const QString& state);
// A message box as its user meets it: over the window it belongs to (its middle on that window's
// middle), and wide enough for a window manager to show its whole title beside the window's icon
// and buttons (about 150 pixels).
std::vector<Fault> MessageBoxFaults(const QWidget& box, const QWidget& over, const QString& state);
// Qt's open or save dialog once its folder is listed (it is read in the background; this waits
// for it): each size, type and date in the chosen language, and no size, type or date column,
// cell or header, cut.
std::vector<Fault> FileDialogFaults(QWidget& dialog, Language language, const QString& state);
// The columns of a list reaching beyond what it shows although their headers and texts, each with
// a character's width to spare, would fit in it.
std::vector<Fault> ColumnsBeyondView(const QTreeView& view, const QString& state);
// One line per fault, as WindowWalk::Report writes them.
QString FaultLines(const std::vector<Fault>& faults);

// Shows a main window filling each of the smaller screens in turn, runs tile (the program's tile
// command) and walks it; the child windows a user cannot use go to unusable. The window goes
// back to the screen and place it had, its child windows as the last tiling left them.
void WalkTiled(WindowWalk& walker, QWidget& window, const std::function<void()>& tile,
               const QString& state, std::vector<Fault>& unusable);

}  // namespace walk
