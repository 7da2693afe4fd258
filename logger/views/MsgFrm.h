#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <optional>

class QLabel;

// The message pane, docked at the main window's foot: one label, the MessageLog, on which the
// logger's operations report their results, newest line first, and the run control shows the
// state of a datalog run. The whole text has one colour, that of the latest write that brought
// one. Each text is kept in both languages, so that a change of language writes the whole log
// again in the new one, in the order it came. A right click offers clear and copy; a left click
// with Shift alone shows the version.
//
// A run's status replaces the whole text, many times a run; what a run's start tells (and, at a
// restart, what the end of the run before told) must stay in sight all the same. Lines written
// while the pane holds new lines are held: a status replaces every line but them and stands above
// them, until they are let go. A held line keeps the colour it was written in, whatever colour
// the statuses above it bring.
class MsgFrm : public QWidget {
    Q_OBJECT

public:
    explicit MsgFrm(QWidget* parent = nullptr);
    ~MsgFrm() override;

    // The pane that every writer addresses: the one created last and still there.
    static MsgFrm* DefaultInstance();

    // Puts the line and one line feed in front of the text.
    void AddLine(const QString& chinese, const QString& english,
                 std::optional<QColor> colour = std::nullopt);
    // Replaces the whole text but the held lines.
    void SetStatus(const QString& chinese, const QString& english,
                   std::optional<QColor> colour = std::nullopt);
    // The same for a text that reads the same in both languages.
    void AddLine(const QString& text, std::optional<QColor> colour = std::nullopt);
    void SetStatus(const QString& text, std::optional<QColor> colour = std::nullopt);
    // From HoldNewLines until StopHoldingNewLines the lines written are held; LetHeldLinesGo makes
    // them lines that the next status replaces.
    void HoldNewLines();
    void StopHoldingNewLines();
    void LetHeldLinesGo();
    // The whole log written again in the chosen language.
    void SetLogLanguage();
    QString Text() const;
    QColor Colour() const;
    // The menu items: the text emptied (the colour stays), the whole text to the clipboard.
    void Clear();
    void Copy() const;

    void Form_Load();
    void Form_Resize();
    void msg_label_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift);

    QLabel* msg_label;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString chinese;
        QString english;
        bool lineFeed;  // a line has one after it, a status none
        bool held = false;
        QColor colour;  // the colour it was written in
    };
    void setColour(std::optional<QColor> colour);
    static QString textOf(const Entry& entry);
    // The whole log in the chosen language; a status with lines below it (held ones) ends its line.
    QString logText() const;
    // Shows the text: as it stands while no line is held, else each held line in its own colour.
    void show(const QString& text);
    bool anyHeld() const;

    // Newest first, as the label shows them.
    std::deque<Entry> entries_;
    bool holding_ = false;
    // The text shown, as written.
    QString shown_;
    static QPointer<MsgFrm> defaultInstance_;
};

// The MessageLog of the pane's default instance; without a pane nothing is written.
void MessageLogAddLine(const QString& chinese, const QString& english,
                       std::optional<QColor> colour = std::nullopt);
void MessageLogSetStatus(const QString& chinese, const QString& english,
                         std::optional<QColor> colour = std::nullopt);
// A text that reads the same in both languages.
void MessageLogAddLine(const QString& text, std::optional<QColor> colour = std::nullopt);
void MessageLogSetStatus(const QString& text, std::optional<QColor> colour = std::nullopt);
// The held lines of the default instance.
void MessageLogHoldNewLines();
void MessageLogStopHoldingNewLines();
void MessageLogLetHeldLinesGo();
