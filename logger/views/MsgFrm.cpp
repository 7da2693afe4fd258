/*
 * Keeps the pane's log as a deque of entries, newest first. Each entry holds both language texts,
 * whether it ends in a line feed (a line) or not (a status), whether it is held, and the colour it
 * was written in. AddLine puts a line in front. SetStatus drops every entry not held and puts a
 * status in front. Both end in show, which writes plain text while nothing is held, and escaped
 * rich text, held entries in their own colour, while anything is. The MessageLog functions reach
 * the pane created last through a guarded pointer and do nothing once it is gone.
 */
#include "logger/views/MsgFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/tasks/PopuMenuFrm.h"
#include "platform/ui/Ui.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// The layout keeps the label this far inside the pane.
constexpr double LabelMarginTwips = 100;
constexpr char VersionText[] = "Version 00.03.00.00.01";

// At 1440 twips an inch, 100 twips at 96 dots per inch come to 100 * 96 / 1440 = 6.67, rounded to
// 7 pixels; a dpi that is not positive is taken as 96.
int TwipsToPixels(const QWidget& widget, double twips) {
    const int dpi = widget.logicalDpiX();
    return static_cast<int>(std::lround(twips * (dpi > 0 ? dpi : 96) / 1440));
}

}  // namespace

// A QPointer turns null when its pane is destroyed, so DefaultInstance then gives null and the
// MessageLog functions skip.
QPointer<MsgFrm> MsgFrm::defaultInstance_;

MsgFrm::MsgFrm(QWidget* parent) : QWidget(parent), msg_label(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Message"));
    // Texts are shown as written, never as markup.
    msg_label->setTextFormat(Qt::PlainText);
    msg_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A line longer than the pane is wide goes on below rather than being cut at its edge.
    msg_label->setWordWrap(true);
    // Without auto fill the white Window colour of the palette would not be painted behind the
    // text.
    msg_label->setAutoFillBackground(true);
    QPalette palette = msg_label->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    palette.setColor(QPalette::WindowText, QColor(0, 0, 192));
    msg_label->setPalette(palette);
    msg_label->installEventFilter(this);
    // Each new pane takes the place of the one before as the pane every writer addresses.
    defaultInstance_ = this;
    Form_Load();
}

MsgFrm::~MsgFrm() = default;

MsgFrm* MsgFrm::DefaultInstance() {
    return defaultInstance_;
}

void MsgFrm::AddLine(const QString& chinese, const QString& english, std::optional<QColor> colour) {
    // The colour is set first so that Colour(), read for the entry, is the one this call brings.
    setColour(colour);
    entries_.push_front({chinese, english, true, holding_, Colour()});
    // Only the new line is written: the rest of the log stands in the language it is in.
    show(anyHeld() ? logText() : textOf(entries_.front()) + shown_);
}

void MsgFrm::SetStatus(const QString& chinese, const QString& english,
                       std::optional<QColor> colour) {
    setColour(colour);
    // Held lines survive and end below the new status; every other line and the earlier status go.
    std::erase_if(entries_, [](const Entry& entry) { return !entry.held; });
    entries_.push_front({chinese, english, false, false, Colour()});
    show(logText());
}

void MsgFrm::AddLine(const QString& text, std::optional<QColor> colour) {
    AddLine(text, text, colour);
}

void MsgFrm::SetStatus(const QString& text, std::optional<QColor> colour) {
    SetStatus(text, text, colour);
}

void MsgFrm::HoldNewLines() {
    holding_ = true;
}

void MsgFrm::StopHoldingNewLines() {
    holding_ = false;
}

void MsgFrm::LetHeldLinesGo() {
    for (Entry& entry : entries_)
        entry.held = false;
    // With no entry held, show takes the plain path again and the same text loses its per-line
    // colours.
    show(shown_);
}

void MsgFrm::SetLogLanguage() {
    show(logText());
}

bool MsgFrm::anyHeld() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry& entry) { return entry.held; });
}

void MsgFrm::show(const QString& text) {
    shown_ = text;
    if (!anyHeld()) {
        msg_label->setTextFormat(Qt::PlainText);
        msg_label->setText(text);
        return;
    }
    // Rich text, every text escaped: a text is shown as written, never as markup.
    QString html = QStringLiteral("<div style=\"white-space:pre-wrap\">");
    // On this path the label is built from the entries; the text passed in is only kept in shown_
    // for Text and Copy.
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        const Entry& entry = entries_[k];
        QString line = LanguageText(entry.chinese, entry.english).toHtmlEscaped();
        if (entry.held)
            line =
                QStringLiteral("<span style=\"color:%1\">%2</span>").arg(entry.colour.name(), line);
        html += line;
        // A break follows a line, and follows a status only when something lies below it: a status
        // over one held line gives "status<br>held<br>". Entries not held take the label's palette
        // colour.
        if (entry.lineFeed || k + 1 < entries_.size()) html += QStringLiteral("<br>");
    }
    msg_label->setTextFormat(Qt::RichText);
    msg_label->setText(html + QStringLiteral("</div>"));
}

QString MsgFrm::logText() const {
    QString text;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        text += textOf(entries_[k]);
        // textOf already ends a line with a feed, so a feed is added only after a status with an
        // entry below it: status "S" over held line "H" gives "S\nH\n".
        if (!entries_[k].lineFeed && k + 1 < entries_.size()) text += QLatin1Char('\n');
    }
    return text;
}

void MsgFrm::setColour(std::optional<QColor> colour) {
    // No colour keeps the present one; a new one recolours all text but the held lines, which
    // carry their own.
    if (!colour) return;
    QPalette palette = msg_label->palette();
    palette.setColor(QPalette::WindowText, *colour);
    msg_label->setPalette(palette);
}

QString MsgFrm::textOf(const Entry& entry) {
    const QString text = LanguageText(entry.chinese, entry.english);
    return entry.lineFeed ? text + QLatin1Char('\n') : text;
}

QString MsgFrm::Text() const {
    return shown_;
}

QColor MsgFrm::Colour() const {
    return msg_label->palette().color(QPalette::WindowText);
}

void MsgFrm::Clear() {
    entries_.clear();
    // The palette is left alone, so the colour stays, and so is holding_, so later lines are still
    // held while holding is on.
    show(QString());
}

void MsgFrm::Copy() const {
    // Copies shown_, the plain text, even while the label shows rich text; with no clipboard
    // nothing happens.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Text());
}

void MsgFrm::Form_Load() {
    Form_Resize();
}

void MsgFrm::Form_Resize() {
    const int margin = TwipsToPixels(*this, LabelMarginTwips);
    const int w = width() - 2 * margin;
    const int h = height() - 2 * margin;
    // A pane smaller than two margins leaves the label where it was rather than give it a negative
    // size.
    if (w < 0 || h < 0) return;
    msg_label->setGeometry(margin, margin, w, h);
}

void MsgFrm::msg_label_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift) {
    if (button == Qt::RightButton) PopuMenuFrm::Instance().PopupMsgText->popup(QCursor::pos());
    // Shift must be the only modifier: eventFilter keeps just Shift, Control and Alt, so Shift
    // with Control shows nothing.
    if (button == Qt::LeftButton && shift == Qt::ShiftModifier) {
        platform::ui::MsgBox(QString::fromLatin1(VersionText), platform::ui::Buttons::OK,
                             platform::ui::Icon::Information, QStringLiteral("Version"));
    }
}

void MsgFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

bool MsgFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == msg_label && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        msg_label_MouseUp(
            mouse->button(),
            mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        // Returning true keeps the release from reaching the label itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MessageLogAddLine(const QString& chinese, const QString& english,
                       std::optional<QColor> colour) {
    if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->AddLine(chinese, english, colour);
}

void MessageLogSetStatus(const QString& chinese, const QString& english,
                         std::optional<QColor> colour) {
    if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->SetStatus(chinese, english, colour);
}

void MessageLogAddLine(const QString& text, std::optional<QColor> colour) {
    if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->AddLine(text, colour);
}

void MessageLogSetStatus(const QString& text, std::optional<QColor> colour) {
    if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->SetStatus(text, colour);
}

void MessageLogHoldNewLines() {
    if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->HoldNewLines();
}

void MessageLogStopHoldingNewLines() {
    if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->StopHoldingNewLines();
}

void MessageLogLetHeldLinesGo() {
    if (MsgFrm* pane = MsgFrm::DefaultInstance()) pane->LetHeldLinesGo();
}
