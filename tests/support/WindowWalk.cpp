/*
 * Walks a Qt window's visible widget tree and records a Fault for each text in the wrong language,
 * each control too small for its text, each control that sticks out of its parent and each pair of
 * siblings that overlap; every fault carries the window name last given to Walk or WalkMenu.
 * Report merges faults that recur across several states of a window. The second half holds free
 * helpers for screen tests: they point the offscreen platform at screen configurations, place a
 * window on each smaller screen, and return faults as lists rather than recording them in a
 * walker. Those helpers cover child windows, cut cells, message boxes, file dialogs and list
 * columns.
 */
#include "tests/support/WindowWalk.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace walk {

namespace {

// Room a tab leaves around its caption; less and the caption touches its edges or is cut.
constexpr int kCaptionRoom = 8;

// A class that declares its own meta object reports its own name here; one that does not reports
// the nearest class above it that does.
QString ClassOf(const QObject& object) {
    return QString::fromLatin1(object.metaObject()->className());
}

// Qt's classes begin with a Q; the program's windows and controls do not.
bool IsOwnClass(const QWidget& widget) {
    // A program class without its own meta object reports its Qt base class's name, so it counts
    // as Qt's here.
    return !ClassOf(widget).startsWith(QLatin1Char('Q'));
}

// The object name, or the class under the nearest ancestor that has a name or is a window of the
// program ("BaseFrm/QPushButton").
QString ControlName(const QWidget* control) {
    // Unnamed Qt widgets between the control and the first qualifying ancestor are skipped, so the
    // name shows only that one ancestor.
    if (!control) return {};
    if (!control->objectName().isEmpty()) return control->objectName();
    for (const QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty() || IsOwnClass(*up) || up->isWindow())
            return (up->objectName().isEmpty() ? ClassOf(*up) : up->objectName()) +
                   QLatin1Char('/') + ClassOf(*control);
    }
    // Reached only by a widget with no parent, since the topmost ancestor of any parented widget
    // is a window and ends the loop.
    return ClassOf(*control);
}

// Qt's own helpers ("qt_scrollarea_viewport", "qt_toolbar_ext_button") belong to their owner.
bool IsQtInternal(const QWidget& widget) {
    return widget.objectName().startsWith(QLatin1String("qt_"));
}

// Widgets that draw their own inside: they are checked as one control and not entered.
bool IsCompound(const QWidget& widget) {
    // The walk does not descend into these, so their inner parts (a spin box's line edit, a scroll
    // area's bars) never get checks of their own.
    return qobject_cast<const QAbstractSpinBox*>(&widget) ||
           qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QTabBar*>(&widget) ||
           qobject_cast<const QAbstractScrollArea*>(&widget) ||
           qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QMenuBar*>(&widget) ||
           qobject_cast<const QScrollBar*>(&widget);
}

// A plain panel that other controls may stand on: a frame, a group, a bar, an empty label.
bool IsBackdrop(const QWidget& widget) {
    // The class name must match exactly, so subclasses such as a program's own panel or a label
    // with text are not backdrops.
    const QString cls = ClassOf(widget);
    if (cls == QLatin1String("QWidget") || cls == QLatin1String("QFrame") ||
        cls == QLatin1String("QGroupBox") || cls == QLatin1String("QScrollBar"))
        return true;
    const auto* label = qobject_cast<const QLabel*>(&widget);
    return label && label->text().isEmpty();
}

// Grips and rubber bands are no controls.
bool IsNoControl(const QWidget& widget) {
    return ClassOf(widget) == QLatin1String("QSizeGrip") ||
           ClassOf(widget) == QLatin1String("QRubberBand");
}

// A child window may reach beyond an area that scrolls to it.
bool ScrolledTo(const QWidget& control) {
    // A sub-window's parent is the area's viewport, so the area is its grandparent; both scroll
    // bars must be allowed to show.
    if (!qobject_cast<const QMdiSubWindow*>(&control)) return false;
    const auto* area = qobject_cast<const QMdiArea*>(control.parentWidget()->parentWidget());
    return area && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
           area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

// Windows lie over each other by design.
bool OverlapsFreely(const QWidget& widget) {
    return IsNoControl(widget) || qobject_cast<const QMdiSubWindow*>(&widget) ||
           qobject_cast<const QDockWidget*>(&widget);
}

QString PlainText(const QLabel& label) {
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    // Rich text is turned into plain text, so markup letters are never taken for English or quoted
    // in a fault.
    return rich ? QTextDocumentFragment::fromHtml(label.text()).toPlainText() : label.text();
}

// A caption as the user reads it: access keys ("&File", "文件(&F)") are no text of their own.
QString WithoutAccessKeys(QString text) {
    // Example: "文件(&F)" becomes "文件" and "&File" becomes "File". The bracketed key goes first, so
    // in a Chinese caption its Latin letter does not count as English.
    static const QRegularExpression key(QStringLiteral("\\(&.\\)"));
    text.remove(key);
    // "&&" is parked as \x01 so the next removal leaves the literal ampersand; "Save && Exit"
    // comes out as "Save & Exit".
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// A text as a fault quotes it: its first 80 characters on one line.
QString OneLine(const QString& text) {
    QString line = text.left(80);
    line.replace(QLatin1Char('\n'), QLatin1String(" / "));
    return line;
}

QString SizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// What a push button needs for its caption and icon: the style's margins around them, without
// the least width the style gives every captioned button for looks.
QSize PushButtonNeeds(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.features = QStyleOptionButton::None;
    if (button.autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button.isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (button.isFlat()) option.features |= QStyleOptionButton::Flat;
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    // TextShowMnemonic measures the caption as drawn, so the '&' of an access key adds no width.
    QSize content = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    if (!button.icon().isNull()) {
        // The 4 pixels are the gap between the icon and the caption.
        content.rwidth() += button.iconSize().width() + 4;
        content.setHeight(std::max(content.height(), button.iconSize().height()));
    }
    return button.style()->sizeFromContents(QStyle::CT_PushButton, &option, content, &button);
}

QRect ComboTextField(const QComboBox& combo) {
    // An editable box's line edit is its text field, so its geometry serves without asking the
    // style.
    if (combo.isEditable() && combo.lineEdit()) return combo.lineEdit()->geometry();
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.subControls = QStyle::SC_All;
    option.currentText = combo.currentText();
    return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                         &combo);
}

QRect GroupTitleRect(const QGroupBox& box) {
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box.isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box.isFlat()) option.features |= QStyleOptionFrame::Flat;
    // The rectangle is in the box's own coordinates, which is what checkGroup compares against
    // group.rect().
    return box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                       &box);
}

// Where a tab's caption is drawn: the tab less the style's room around it (style sheets included).
QRect TabTextRect(const QTabBar& bar, int index) {
    QStyleOptionTab option;
    option.initFrom(&bar);
    option.rect = bar.tabRect(index);
    option.text = bar.tabText(index);
    option.shape = bar.shape();
    option.icon = bar.tabIcon(index);
    option.iconSize = bar.iconSize();
    option.documentMode = bar.documentMode();
    // The selected tab's state is set because a style may lay out the selected tab's text
    // differently.
    if (index == bar.currentIndex()) option.state |= QStyle::State_Selected;
    return bar.style()->subElementRect(QStyle::SE_TabBarTabText, &option, &bar);
}

QList<QHeaderView*> HeadersOf(QAbstractItemView& view) {
    // A tree view has one header and a table two; any other view returns none, and its headers are
    // never checked.
    if (auto* tree = qobject_cast<QTreeView*>(&view)) return {tree->header()};
    if (auto* table = qobject_cast<QTableView*>(&view))
        return {table->horizontalHeader(), table->verticalHeader()};
    return {};
}

}  // namespace

WindowWalk::WindowWalk(Language language, const std::vector<AllowedEnglish>& allowed)
    : language_(language) {
    // The pattern is grouped and fenced by lookarounds, so every alternative matches only a whole
    // run of Latin letters: with "USB" allowed, "USB 接口" loses "USB", but "USBX" keeps it.
    for (const AllowedEnglish& entry : allowed)
        allowed_.push_back({QRegularExpression(QStringLiteral("(?<![A-Za-z])(?:") + entry.pattern +
                                               QStringLiteral(")(?![A-Za-z])")),
                            entry.within});
}

QString WindowWalk::LanguageProblem(const QString& shown, const QWidget* owner) const {
    // These are Unicode ranges for CJK characters, CJK punctuation and full-width forms.
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{2E80}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{3000}-\\x{303F}\\x{FF00}-"
                       "\\x{FFEF}]"));
    static const QRegularExpression letters(QStringLiteral("[A-Za-z]"));
    QString text = WithoutAccessKeys(shown);
    // In English any such character is a fault; the allowed list applies only to Chinese.
    if (language_ == Language::English)
        return text.contains(chinese) ? QStringLiteral("Chinese in English") : QString();
    for (const Allowed& entry : allowed_) {
        // An entry with no "within" applies everywhere; a scoped one applies only when the owner's
        // class or object name equals it. With no owner given, only unscoped entries apply.
        const bool applies =
            entry.within.isEmpty() ||
            (owner && (entry.within == ClassOf(*owner) || entry.within == owner->objectName()));
        if (applies) text.remove(entry.pattern);
    }
    // Only Latin letters count, so digits and punctuation pass. Example: with "USB" allowed, "打开
    // USB" leaves "打开 " and gives no fault.
    return text.contains(letters) ? QStringLiteral("English in Chinese") : QString();
}

void WindowWalk::SavePicturesTo(const QString& folder) {
    // The folder is removed with all its contents, so pictures from an earlier run cannot mix in;
    // Walk creates it again only when a window has faults.
    QDir(folder).removeRecursively();
    pictureFolder_ = folder;
}

void WindowWalk::Walk(QWidget& window, const QString& name) {
    // This must be set before any check, because add() tags every fault with window_.
    window_ = name;
    const std::size_t before = faults_.size();
    checkText(window, window.windowTitle());
    if (auto* main = qobject_cast<QMainWindow*>(&window)) walkActions(*main->menuBar());
    walkChildren(window, window);
    // A picture is taken only when this walk added faults, and only after SavePicturesTo has given
    // a folder.
    if (faults_.size() > before && !pictureFolder_.isEmpty()) {
        QDir().mkpath(pictureFolder_);
        QString file = name;
        // Each run of other characters becomes one underscore: "Main, 1024x768" is saved as
        // "Main_1024x768.png".
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
        window.grab().save(QDir(pictureFolder_).filePath(file + QStringLiteral(".png")));
    }
}

void WindowWalk::WalkMenu(const QMenu& menu, const QString& name) {
    // Sets window_ the same way Walk does, so the menu's faults are listed under this name.
    window_ = name;
    walkActions(menu);
}

void WindowWalk::walkActions(const QWidget& owner) {
    for (QAction* action : owner.actions()) {
        // Hidden actions and separators show no text; submenus are walked recursively, and faults
        // name the menu or menu bar, since an action is not a widget.
        if (!action->isVisible() || action->isSeparator()) continue;
        checkText(owner, action->text());
        if (action->menu()) walkActions(*action->menu());
    }
}

void WindowWalk::walkChildren(QWidget& parent, QWidget& root) {
    // Overlaps are checked once per parent, before its children are entered, so every level of the
    // tree is covered.
    checkSiblings(parent, root);
    for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Separate windows such as dialogs are left for their own walk. Visibility is judged
        // relative to root, so a window can be walked before it is shown on screen.
        if (!child || child->isWindow() || !child->isVisibleTo(&root) || IsQtInternal(*child))
            continue;
        checkControl(*child);
        // An MDI area is a scroll area and therefore compound, so its sub-windows, which sit on
        // its viewport, are reached only through this branch.
        if (auto* mdi = qobject_cast<QMdiArea*>(child)) {
            checkSiblings(*mdi->viewport(), root);
            for (QMdiSubWindow* window : mdi->subWindowList()) {
                if (!window->isVisibleTo(&root)) continue;
                checkControl(*window);
                walkChildren(*window, root);
            }
        } else if (auto* scroll = qobject_cast<QScrollArea*>(child)) {
            // Only the scrolled content is entered; the scroll area's viewport and bars are not.
            if (scroll->widget()) walkChildren(*scroll->widget(), root);
        } else if (!IsCompound(*child)) {
            walkChildren(*child, root);
        }
    }
}

void WindowWalk::checkControl(QWidget& control) {
    // Every control that reaches this point is counted, including kinds that get only the place
    // check.
    ++controlsSeen_;
    // Order matters only among overlapping base classes: QAbstractButton covers push, tool, check
    // and radio buttons. Widgets that match no branch, such as plain panels and line edits, get
    // only checkPlace.
    if (auto* label = qobject_cast<QLabel*>(&control))
        checkLabel(*label);
    else if (auto* button = qobject_cast<QAbstractButton*>(&control))
        checkButton(*button);
    else if (auto* group = qobject_cast<QGroupBox*>(&control))
        checkGroup(*group);
    else if (auto* tabs = qobject_cast<QTabBar*>(&control))
        checkTabs(*tabs);
    else if (auto* combo = qobject_cast<QComboBox*>(&control))
        checkCombo(*combo);
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(&control))
        checkSpinBox(*spin);
    else if (auto* view = qobject_cast<QAbstractItemView*>(&control))
        checkItemTexts(*view);
    else if (qobject_cast<QMdiSubWindow*>(&control))
        checkChildWindow(control);
    else if (qobject_cast<QDockWidget*>(&control))
        checkText(control, control.windowTitle());
    checkPlace(control);
}

void WindowWalk::checkChildWindow(const QWidget& window) {
    checkText(window, window.windowTitle());
    // Without one of its own, a child window shows the toolkit's logo.
    if (window.windowIcon().isNull())
        add(&window, window.windowTitle(), QStringLiteral("shows no icon of its own"));
}

void WindowWalk::needAtLeast(const QWidget& control, QSize needs, const QString& text) {
    const QSize has = control.size();
    // A shortfall in either dimension is a fault: a 60x20 control that needs 75x20 reports "too
    // small for its text (60x20, needs 75x20)".
    if (has.width() < needs.width() || has.height() < needs.height())
        add(&control, text,
            QStringLiteral("too small for its text (%1, needs %2)")
                .arg(SizeText(has), SizeText(needs)));
}

void WindowWalk::checkLabel(const QLabel& label) {
    const QString text = PlainText(label);
    // A label without text, including a picture label, gets no checks at all.
    if (text.isEmpty()) return;
    checkText(label, text);
    // A wrapping label may take any width, so the width it needs is 1 and only the height its text
    // takes at its current width is checked.
    if (label.wordWrap())
        needAtLeast(label, {1, label.heightForWidth(label.width())}, text);
    else
        needAtLeast(label, label.sizeHint(), text);
}

void WindowWalk::checkButton(const QAbstractButton& button) {
    const QString text = button.text();
    if (text.isEmpty()) return;
    // An icon-only tool button does not show its text, so that text is neither language-checked
    // nor measured.
    if (const auto* tool = qobject_cast<const QToolButton*>(&button);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    checkText(button, text);
    const auto* push = qobject_cast<const QPushButton*>(&button);
    // Push buttons are measured by PushButtonNeeds, which leaves out the style's extra width for
    // looks; other buttons are measured by their size hint.
    needAtLeast(button, push ? PushButtonNeeds(*push) : button.sizeHint(), text);
}

void WindowWalk::checkGroup(const QGroupBox& group) {
    if (group.title().isEmpty()) return;
    checkText(group, group.title());
    const QRect title = GroupTitleRect(group);
    const int needs = group.fontMetrics().horizontalAdvance(group.title());
    // The title must lie inside the box and be as wide as its advance. The width reported is
    // capped at the box's width, since a title rectangle can extend past the box.
    if (!group.rect().contains(title) || title.width() < needs)
        add(&group, group.title(),
            QStringLiteral("title cut (%1 wide, needs %2)")
                .arg(std::min(title.width(), group.width()))
                .arg(needs));
}

void WindowWalk::checkTabs(const QTabBar& tabs) {
    // Tabs beyond the bar are fine while its scroll arrows show.
    const QList<QToolButton*> arrows = tabs.findChildren<QToolButton*>();
    // The scroll arrows are tool-button children of the bar, so any visible one means the bar
    // scrolls.
    const bool scrolls = std::any_of(arrows.begin(), arrows.end(),
                                     [](const QToolButton* arrow) { return arrow->isVisible(); });
    for (int i = 0; i < tabs.count(); ++i) {
        if (!tabs.isTabVisible(i)) continue;
        const QString text = tabs.tabText(i);
        checkText(tabs, text);
        const QRect tab = tabs.tabRect(i);
        // Example: a 60-pixel tab whose style gives a 56-pixel text rectangle leaves min(52, 56) =
        // 52 pixels; a caption 55 pixels wide then gives "(52, needs 55)".
        const int room = std::min(tab.width() - kCaptionRoom, TabTextRect(tabs, i).width());
        const int needs = tabs.fontMetrics().horizontalAdvance(WithoutAccessKeys(text));
        // The outside-bar check runs only when the caption fits, so each tab yields at most one
        // fault.
        if (room < needs)
            add(&tabs, text,
                QStringLiteral("tab too narrow for its caption (%1, needs %2)")
                    .arg(room)
                    .arg(needs));
        else if (!scrolls && !tabs.rect().contains(tab))
            add(&tabs, text, QStringLiteral("tab outside its bar"));
    }
}

void WindowWalk::checkCombo(const QComboBox& combo) {
    // Every item is checked for language, but only the current text is measured, plus 2 pixels of
    // margin. An empty current text is not measured.
    for (int i = 0; i < combo.count(); ++i)
        checkText(combo, combo.itemText(i));
    const QString text = combo.currentText();
    const int needs = combo.fontMetrics().horizontalAdvance(text) + 2;
    const int field = ComboTextField(combo).width();
    if (!text.isEmpty() && field < needs)
        add(&combo, text,
            QStringLiteral("box too narrow for its text (%1, needs %2)").arg(field).arg(needs));
}

void WindowWalk::checkSpinBox(const QAbstractSpinBox& spin) {
    const QString text = spin.text();
    checkText(spin, text);
    const auto* edit = spin.findChild<QLineEdit*>();
    if (!edit) return;
    // The line edit keeps two pixels each side and one for the cursor.
    const int needs = edit->fontMetrics().horizontalAdvance(text) + 5;
    // contentsRect leaves out the line edit's frame, so this is the width where the text is drawn.
    const int field = edit->contentsRect().width();
    if (field < needs)
        add(&spin, text,
            QStringLiteral("box too narrow for its text (%1, needs %2)").arg(field).arg(needs));
}

void WindowWalk::checkPlace(const QWidget& control) {
    const QWidget* parent = control.parentWidget();
    // Only a control lying wholly within its parent's rectangle passes. Parentless widgets, grips
    // and rubber bands, and sub-windows whose area scrolls to them are exempt.
    if (!parent || IsNoControl(control) || ScrolledTo(control) ||
        parent->rect().contains(control.geometry()))
        return;
    // No text is given, so add() quotes the control's own label, button or group text if it has
    // one.
    add(&control, QString(),
        QStringLiteral("outside its parent (%1,%2 %3 in %4)")
            .arg(control.x())
            .arg(control.y())
            .arg(SizeText(control.size()), SizeText(parent->size())));
}

void WindowWalk::checkItemTexts(QAbstractItemView& view) {
    const QAbstractItemModel* model = view.model();
    if (!model) return;
    for (QHeaderView* header : HeadersOf(view)) {
        if (!header->isVisible()) continue;
        // The margin applies on both sides of the caption; the sort mark adds room only for the
        // section that shows it.
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            // Hidden and zero-width sections are skipped, because the user cannot see their
            // captions.
            if (header->isSectionHidden(section) || header->sectionSize(section) == 0) continue;
            const QString text =
                model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            checkText(*header, text);
            // Vertical header captions are checked for language only, not for width.
            if (header->orientation() != Qt::Horizontal) continue;
            int needs = header->fontMetrics().horizontalAdvance(text) + 2 * margin;
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
                needs += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
            if (header->sectionSize(section) < needs)
                add(header, text,
                    QStringLiteral("column too narrow for its header (%1, needs %2)")
                        .arg(header->sectionSize(section))
                        .arg(needs));
        }
    }
    // A std::function lets the lambda call itself. Children are entered only from column 0, where
    // a tree hangs them, and each cell adds one to the texts seen.
    const std::function<void(const QModelIndex&)> rows = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                if (auto* tree = qobject_cast<QTreeView*>(&view);
                    tree && tree->isColumnHidden(column))
                    continue;
                const QModelIndex index = model->index(row, column, parent);
                checkText(view, model->data(index, Qt::DisplayRole).toString());
                if (column == 0 && model->hasChildren(index)) rows(index);
            }
        }
    };
    rows(view.rootIndex());
}

void WindowWalk::checkSiblings(QWidget& parent, QWidget& root) {
    std::vector<QWidget*> shown;
    for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Windows, Qt helpers, free-floating kinds and zero-sized widgets are left out before
        // pairs are compared.
        if (child && !child->isWindow() && child->isVisibleTo(&root) && !IsQtInternal(*child) &&
            !OverlapsFreely(*child) && !child->geometry().isEmpty())
            shown.push_back(child);
    }
    // children() lists them from the bottom of the stack to the top.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            QWidget* below = shown[i];
            QWidget* above = shown[j];
            // Each unordered pair is compared once, and the fault goes on the upper widget.
            // Example: "overlaps BaseFrm/QLabel (10x20 over 100x20)" means a 10x20 overlap on a
            // 100x20 label.
            if (!below->geometry().intersects(above->geometry())) continue;
            // A control standing wholly on a plain panel is placed there on purpose.
            if (IsBackdrop(*below) && below->geometry().contains(above->geometry())) continue;
            add(above, QString(),
                QStringLiteral("overlaps %1 (%2 over %3)")
                    .arg(ControlName(below),
                         SizeText(above->geometry().intersected(below->geometry()).size()),
                         SizeText(below->size())));
        }
    }
}

void WindowWalk::CheckText(const QString& window, const QString& title, const QString& text) {
    // Both the title and the text are judged by the language rules alone. The fault is filed under
    // the given window rather than window_, with "(untitled)" for an empty title, and textsSeen_
    // is not counted.
    for (const QString& shown : {title, text}) {
        const QString problem = LanguageProblem(shown);
        if (!problem.isEmpty())
            faults_.push_back({window, title.isEmpty() ? QStringLiteral("(untitled)") : title,
                               OneLine(shown), problem});
    }
}

void WindowWalk::checkText(const QWidget& owner, const QString& text) {
    // Each text checked counts toward textsSeen_, whether or not it has a problem.
    ++textsSeen_;
    const QString problem = LanguageProblem(text, &owner);
    if (!problem.isEmpty()) add(&owner, text, problem);
}

void WindowWalk::add(const QWidget* control, const QString& text, const QString& problem) {
    QString shown = text;
    // Place and overlap faults pass no text; the control's own caption is quoted instead, when it
    // is a label, button or group.
    if (shown.isEmpty()) {
        if (const auto* label = qobject_cast<const QLabel*>(control))
            shown = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            shown = button->text();
        else if (const auto* group = qobject_cast<const QGroupBox*>(control))
            shown = group->title();
    }
    faults_.push_back({window_, ControlName(control), OneLine(shown), problem});
}

QString WindowWalk::Report() const {
    // A fault seen in several states of a window is reported once, under the first of them.
    QStringList lines;
    QHash<QString, int> seen;
    for (const Fault& fault : faults_) {
        // The key leaves out the window, so the same fault in "Main, first start", "Main,
        // 1024x768" and "Main, maximised" becomes one line under the first, ending "(and in 2
        // more)".
        const QString what =
            QStringLiteral("%1 \"%2\": %3").arg(fault.control, fault.text, fault.problem);
        if (seen.contains(what)) {
            ++seen[what];
            continue;
        }
        seen.insert(what, 0);
        lines << fault.window + QStringLiteral(" | ") + what;
    }
    QString report;
    for (const QString& line : lines) {
        // section(" | ", 1) takes everything after the first " | ", which recovers the key the
        // line was built from.
        const int more = seen.value(line.section(QStringLiteral(" | "), 1));
        report += line + (more > 0 ? QStringLiteral(" (and in %1 more)").arg(more) : QString()) +
                  QLatin1Char('\n');
    }
    return report;
}

void ExpectWalkedAtLeast(const WindowWalk& walker, int controls, int texts) {
    // The lower bounds show that the walk actually reached the window's contents, rather than
    // passing on an empty tree.
    EXPECT_GE(walker.ControlsSeen(), controls);
    EXPECT_GE(walker.TextsSeen(), texts);
}

void Settle() {
    // Delivering posted events can post more, such as a layout request after a resize; three
    // rounds give those a chance to be delivered too.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

void WalkAtEverySize(WindowWalk& walker, QWidget& window, QSize firstStart, const QString& state) {
    const auto walkAt = [&](const QString& size) {
        Settle();
        walker.Walk(window, state + QStringLiteral(", ") + size);
    };
    // showNormal comes first so the resize acts on a normal window; the first size is the caller's
    // start size.
    window.showNormal();
    window.resize(firstStart);
    walkAt(QStringLiteral("first start"));
    window.resize(1024, 768);
    walkAt(QStringLiteral("1024x768"));
    window.showMaximized();
    walkAt(QStringLiteral("maximised"));
    // The window is left normal at 1024x768, so whatever runs next starts from a known state.
    window.showNormal();
    window.resize(1024, 768);
    Settle();
}

QSize DesktopSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the size returned is an empty, invalid QSize.
    return screen ? screen->size() : QSize();
}

void UseDesktopScreen() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // An explicitly chosen platform other than offscreen is left alone. Qt reads this variable
    // when the application object is made, so the call must come before that.
    if (!platform.isEmpty() && platform != "offscreen") return;
    // The offscreen platform's configfile option takes the screens from the JSON file under the
    // test data folder.
    qputenv("QT_QPA_PLATFORM",
            QByteArray("offscreen:configfile=") + TALVO_TEST_DATA + "/walk/desktop-screen.json");
}

void UseDesktopAndLaptopScreens() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return;
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + TALVO_TEST_DATA +
                                   "/walk/desktop-and-laptop.json");
}

QScreen* ScreenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    return nullptr;
}

void ExpectWithinScreen(const QWidget& window, const QString& screen, const QString& state) {
    // ASSERT_NE returns from this function when the screen is missing, so the check below never
    // runs on null.
    const QScreen* on = ScreenNamed(screen);
    ASSERT_NE(on, nullptr) << "no screen " << screen.toStdString();
    const QRect free = on->availableGeometry();
    // frameGeometry includes the window frame, so a title bar above the free area counts as off
    // the screen.
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(free.contains(frame))
        << state.toStdString() << ": the window stands at " << frame.x() << "," << frame.y() << " "
        << frame.width() << "x" << frame.height() << ", the screen's free area is " << free.x()
        << "," << free.y() << " " << free.width() << "x" << free.height();
}

}  // namespace walk

// Screens and arrangements a new user meets.

#include <QTest>
#include <QWindow>

namespace walk {

namespace {

const QSize kSmallScreen(800, 600);
// Besides the title, a window manager's title bar holds the window's icon and its buttons.
constexpr int kTitleBarRoom = 150;
// The date column of Qt's file dialog.
constexpr int kDateColumn = 3;
const QSize kLaptopScreen(1024, 768);

// What a cell's text leaves of its column: the view's focus frame and the item's text margins.
int CellTextRoom(const QAbstractItemView& view, int column) {
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    const auto* table = qobject_cast<const QTableView*>(&view);
    const int width = tree ? tree->columnWidth(column) : table ? table->columnWidth(column) : 0;
    // Example: a 100-pixel column under a focus-frame margin of 2 leaves 100 - 2*(2+1) = 94
    // pixels. Views other than trees and tables get a width of 0.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return width - 2 * margin;
}

bool ColumnHidden(const QAbstractItemView& view, int column) {
    if (const auto* tree = qobject_cast<const QTreeView*>(&view))
        return tree->isColumnHidden(column);
    if (const auto* table = qobject_cast<const QTableView*>(&view))
        return table->isColumnHidden(column);
    return false;
}

}  // namespace

void UseDesktopAndSmallerScreens() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return;
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + TALVO_TEST_DATA +
                                   "/walk/desktop-and-smaller-screens.json");
}

QScreen* ScreenOfSize(QSize size) {
    // The first screen of exactly this size wins; the configured screen files decide which sizes
    // exist.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->size() == size) return screen;
    return nullptr;
}

std::vector<QScreen*> SmallerScreens() {
    std::vector<QScreen*> screens;
    // Screens come smallest first; sizes not configured are skipped, so the list is empty under
    // other setups.
    for (const QSize size : {kSmallScreen, kLaptopScreen})
        if (QScreen* screen = ScreenOfSize(size)) screens.push_back(screen);
    return screens;
}

void FillScreen(QWidget& window, QScreen& screen) {
    // A maximised window first becomes normal so the geometry below takes effect; the native
    // handle exists only once the window has been shown.
    window.showNormal();
    if (QWindow* handle = window.windowHandle()) handle->setScreen(&screen);
    window.setGeometry(screen.availableGeometry());
    Settle();
}

QRect PlacementFromLargerScreen(const QScreen& screen) {
    // 1400x900 at 200,150 from the screen's corner. On a 1024x768 screen this extends past both
    // edges.
    return {screen.geometry().topLeft() + QPoint(200, 150), QSize(1400, 900)};
}

std::vector<Fault> OffItsScreen(const QWidget& window, const QString& state) {
    const QScreen* screen = window.screen();
    // Without a screen the free area is empty, contains() is then false, and the window is
    // reported.
    const QRect free = screen ? screen->availableGeometry() : QRect();
    const QRect placed = window.frameGeometry();
    if (free.contains(placed)) return {};
    return {{state, ControlName(&window), window.windowTitle(),
             QStringLiteral("not wholly on its screen (%1,%2 %3 on %4,%5 %6)")
                 .arg(placed.x())
                 .arg(placed.y())
                 .arg(SizeText(placed.size()))
                 .arg(free.x())
                 .arg(free.y())
                 .arg(SizeText(free.size()))}};
}

std::vector<Fault> UnusableChildWindows(QWidget& window, const QString& state) {
    std::vector<Fault> faults;
    for (QMdiArea* area : window.findChildren<QMdiArea*>()) {
        const QRect shown = area->viewport()->rect();
        for (QMdiSubWindow* child : area->subWindowList()) {
            if (child->isHidden() || child->isMinimized()) continue;
            // The larger of the size hint and the set minimum decides. Hidden and minimised
            // sub-windows are skipped.
            const QSize least = child->minimumSizeHint().expandedTo(child->minimumSize());
            const QString title = child->windowTitle();
            if (child->width() < least.width() || child->height() < least.height())
                faults.push_back({state, ControlName(child), title,
                                  QStringLiteral("smaller than it can be (%1, needs %2)")
                                      .arg(SizeText(child->size()), SizeText(least))});
            if (QWidget* inside = child->widget();
                inside && !child->contentsRect().contains(inside->geometry()))
                faults.push_back(
                    {state, ControlName(inside), title,
                     QStringLiteral("cut by its window (%1 in %2)")
                         .arg(SizeText(inside->size()), SizeText(child->contentsRect().size()))});
            // Sub-window geometry is in viewport coordinates, so it is compared with the
            // viewport's own rectangle.
            if (!shown.contains(child->geometry()) && !ScrolledTo(*child))
                faults.push_back({state, ControlName(child), title,
                                  QStringLiteral("beyond an area that does not scroll to it")});
        }
    }
    return faults;
}

std::vector<Fault> CutCells(const QAbstractItemView& view, const QString& state) {
    std::vector<Fault> faults;
    const QAbstractItemModel* model = view.model();
    if (!model) return faults;
    const QFontMetrics metrics(view.font());
    // Only rows directly under the root index are measured; tree children are not entered, unlike
    // in checkItemTexts.
    for (int row = 0; row < model->rowCount(view.rootIndex()); ++row) {
        for (int column = 0; column < model->columnCount(view.rootIndex()); ++column) {
            if (ColumnHidden(view, column)) continue;
            const QModelIndex index = model->index(row, column, view.rootIndex());
            const QString text = model->data(index, Qt::DisplayRole).toString();
            int needs = metrics.horizontalAdvance(text);
            // A cell with a check state also needs the indicator's width plus a 4-pixel gap. Empty
            // cells are never reported.
            if (!model->data(index, Qt::CheckStateRole).isNull())
                needs += view.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view) + 4;
            const int room = CellTextRoom(view, column);
            if (!text.isEmpty() && room < needs)
                faults.push_back({state, ControlName(&view), OneLine(text),
                                  QStringLiteral("cell cut (%1, needs %2)").arg(room).arg(needs)});
        }
    }
    return faults;
}

std::vector<Fault> MessageBoxFaults(const QWidget& box, const QWidget& over, const QString& state) {
    std::vector<Fault> faults;
    const QString title = box.windowTitle();
    const QPoint off = box.frameGeometry().center() - over.frameGeometry().center();
    // Anything beyond 2 pixels counts: a box whose centre sits 10 pixels right of its owner's
    // reports "opens 10,0 off the middle".
    if (off.manhattanLength() > 2)
        faults.push_back({state, ControlName(&box), title,
                          QStringLiteral("opens %1,%2 off the middle of %3")
                              .arg(off.x())
                              .arg(off.y())
                              .arg(ControlName(&over))});
    QFont font = QApplication::font();
    font.setBold(true);
    // The title is measured in the bold application font, plus kTitleBarRoom for the icon and
    // buttons.
    const int needs = QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom;
    if (box.width() < needs)
        faults.push_back({state, ControlName(&box), title,
                          QStringLiteral("too narrow for its title (%1, needs %2)")
                              .arg(box.width())
                              .arg(needs)});
    return faults;
}

std::vector<Fault> FileDialogFaults(QWidget& dialog, Language language, const QString& state) {
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    // The file list is found by the object name "treeView"; without it no other check can run.
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list) return {{state, ControlName(&dialog), dialog.windowTitle(), "shows no file list"}};
    const QAbstractItemModel& model = *list->model();
    // The folder is read in the background; the dialog fits its columns as its entries arrive.
    if (!QTest::qWaitFor([&] { return model.rowCount(list->rootIndex()) > 0; }))
        return {{state, ControlName(list), QString(), "lists nothing"}};
    QCoreApplication::processEvents();
    std::vector<Fault> faults = CutCells(*list, state);
    // Sizes keep their units' letters ("KiB") in every language.
    static const QRegularExpression units(QStringLiteral("\\b[KMGTPE]iB\\b"));
    const QRegularExpression& foreign = language == Language::Chinese ? latin : chinese;
    // Columns 1 through the date column are checked. Unit letters are removed first, so "12 KiB"
    // passes in Chinese while "12 KB" does not.
    for (int row = 0; row < model.rowCount(list->rootIndex()); ++row) {
        for (int column = 1; column <= kDateColumn; ++column) {
            QString text = model.index(row, column, list->rootIndex()).data().toString();
            const QString shown = text;
            text.remove(units);
            if (text.contains(foreign))
                faults.push_back({state, ControlName(list), shown,
                                  QStringLiteral("not in the chosen language")});
        }
    }
    const QHeaderView& header = *list->header();
    // Columns beyond the list's right edge hide the dates while the dialog could still grow.
    int shown = 0;
    for (int column = 0; column < header.count(); ++column)
        if (!list->isColumnHidden(column)) shown += list->columnWidth(column);
    const QScreen* screen = dialog.screen();
    // Columns past the viewport count as a fault only while the dialog is narrower than its
    // screen's free area, since a full-width dialog cannot grow.
    if (shown > list->viewport()->width() && screen &&
        dialog.width() < screen->availableGeometry().width())
        faults.push_back({state, ControlName(list), QString(),
                          QStringLiteral("columns reach beyond the list (%1 in %2) though the "
                                         "dialog could grow")
                              .arg(shown)
                              .arg(list->viewport()->width())});
    // From column 1 on, each section narrower than its own size hint has its caption cut.
    for (int column = 1; column < header.count(); ++column)
        if (header.sectionSize(column) < header.sectionSizeHint(column))
            faults.push_back({state, ControlName(&header),
                              model.headerData(column, Qt::Horizontal).toString(),
                              QStringLiteral("column too narrow for its header (%1, needs %2)")
                                  .arg(header.sectionSize(column))
                                  .arg(header.sectionSizeHint(column))});
    return faults;
}

std::vector<Fault> ColumnsBeyondView(const QTreeView& view, const QString& state) {
    const QAbstractItemModel* model = view.model();
    const QHeaderView& header = *view.header();
    if (!model) return {};
    const QFontMetrics metrics(view.font());
    const int spare = metrics.horizontalAdvance(QLatin1Char('M'));
    int needs = 0;
    int shown = 0;
    for (int column = 0; column < header.count(); ++column) {
        if (view.isColumnHidden(column)) continue;
        // Each column needs the larger of its header hint and its widest top-level cell plus one
        // "M" of spare room.
        int columnNeeds = header.sectionSizeHint(column);
        for (int row = 0; row < model->rowCount(view.rootIndex()); ++row)
            columnNeeds = std::max(
                columnNeeds, metrics.horizontalAdvance(
                                 model->index(row, column, view.rootIndex()).data().toString()) +
                                 spare);
        needs += columnNeeds;
        shown += view.columnWidth(column);
    }
    const int room = view.viewport()->width();
    // A fault only when the columns overflow the viewport although their combined needs fit.
    // Example: 700 shown, 600 of room and 550 needed is reported.
    if (shown <= room || needs > room) return {};
    return {{state, ControlName(&view), QString(),
             QStringLiteral("columns reach beyond the list (%1 in %2) though they fit (%3)")
                 .arg(shown)
                 .arg(room)
                 .arg(needs)}};
}

QString FaultLines(const std::vector<Fault>& faults) {
    QString lines;
    for (const Fault& fault : faults)
        lines += QStringLiteral("%1 | %2 \"%3\": %4\n")
                     .arg(fault.window, fault.control, fault.text, fault.problem);
    return lines;
}

void WalkTiled(WindowWalk& walker, QWidget& window, const std::function<void()>& tile,
               const QString& state, std::vector<Fault>& unusable) {
    // The screen and geometry are saved first and restored at the end, so the walk leaves the
    // window where it found it.
    QScreen* home = window.screen();
    const QRect place = window.geometry();
    for (QScreen* screen : SmallerScreens()) {
        FillScreen(window, *screen);
        // The caller rearranges the window's contents after each resize, before the walk and the
        // child-window checks run.
        tile();
        Settle();
        // Each state is labelled with the screen size, such as "tiled, 800x600", so Report can
        // merge repeats across screens.
        const QString at = state + QStringLiteral(", ") + SizeText(screen->size());
        walker.Walk(window, at);
        const std::vector<Fault> found = UnusableChildWindows(window, at);
        unusable.insert(unusable.end(), found.begin(), found.end());
    }
    if (QWindow* handle = window.windowHandle(); handle && home) handle->setScreen(home);
    window.setGeometry(place);
    Settle();
}

}  // namespace walk
