#pragma once

// The rules of the task editor, apart from its widgets: which functions a channel offers, the
// range, resolution and limit-unit lists of a function, the limit bounds, reading and writing the
// numbers typed into the editor, and the limit check run before a task is stored.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// A text in both languages; the one shown follows LanguageIndex.
struct Bilingual {
    QString chinese;
    QString english;
};

// ---------------------------------------------------------------------------------------------
// Channels and functions
// ---------------------------------------------------------------------------------------------

constexpr int ChannelCount = 16;

// The function codes a channel offers, in list order, by its channel-list position (0 to 15).
std::vector<std::int16_t> ChannelFunctions(int channelPosition);
// The function-list position of a stored task's function for its channel (1 to 16); the channel's
// first function when it does not offer that one.
int GetMeasIndexFromCH(std::int16_t channel, std::int16_t function);
// The code of a function keyword, compared exactly; 0 for any other text.
std::int16_t StringToMeasFunc(const QString& keyword);

// ---------------------------------------------------------------------------------------------
// Ranges, resolutions and limits by function keyword
// ---------------------------------------------------------------------------------------------

struct RangeChoice {
    QStringList ranges;  // "AUTO" first
    int selected = 0;
    bool enabled = true;
    // Empty when the function leaves the resolution list as it is.
    QStringList resolutions;
};
// Nothing for a keyword without ranges of its own (RATIO, or no keyword).
std::optional<RangeChoice> RangeChoiceOf(const QString& keyword, int rangeSet);

// The unit list of a function's limits, smallest unit first; nothing for RATIO or no keyword.
std::optional<QStringList> LimitUnits(const QString& keyword);

struct LimitBounds {
    double min = 0;
    double max = 0;
    Bilingual message;
};
// Nothing for a function whose tasks take no limits.
std::optional<LimitBounds> LimitBoundsOf(const QString& keyword);

// ---------------------------------------------------------------------------------------------
// Numbers typed by the user
// ---------------------------------------------------------------------------------------------

// The sample-count box after a change: a whole number from 0 to 100.
QString SampleCountText(const QString& typed);
// The number at the start of a limit text: blanks ignored, the longest leading decimal number,
// 0 when there is none; nothing when it lies beyond the double range.
std::optional<double> ReadLimitNumber(const QString& text);
// A number at precision 7 (single) or 15 (double): plain or with an exponent, no trailing zeros.
QString NumberText(double value, int precision);
// A stored limit as the editor shows it: a blank for the sign of a value of 0 or more, and no
// zero before the point of a fraction.
QString LimitDisplayText(float value);
// Whether a key press types a character (its text): one printable character, without Ctrl or Meta,
// which make it a command such as the clipboard's. Only typed characters are filtered; the other
// keys move the cursor or the focus, delete, or reach the clipboard as in any box.
bool IsTypedCharacter(const QString& text, Qt::KeyboardModifiers modifiers);
// Whether a key typed into a limit box is kept, given the box's text.
bool AcceptLimitKey(QChar key, const QString& boxText);

// ---------------------------------------------------------------------------------------------
// The limit check before storing a task
// ---------------------------------------------------------------------------------------------

struct LimitInput {
    bool on = false;
    QString text;
    QString unit;
};

struct LimitCheckResult {
    bool ok = true;
    // The messages, in the order they are shown (all with the title "Warnning").
    std::vector<Bilingual> messages;
    // The boxes' new texts; unchanged for a limit that is off.
    QString upText;
    QString dnText;
    enum class Focus { None, Up, Down } focus = Focus::None;
    // The limits in base units, for the limits that are on and passed.
    float up = 0;
    float dn = 0;
};

LimitCheckResult CheckLimits(const LimitInput& up, const LimitInput& dn, double limitMin,
                             double limitMax, const Bilingual& rangeMessage);
