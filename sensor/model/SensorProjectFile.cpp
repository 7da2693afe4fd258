/*
 * Reads and writes sensor project files and runs the Open, Save, Save As and Save All commands. A
 * project file is CRLF text: 49 lines of sensor settings, a point count, then four lines per
 * reference row. SensorProjectFileText writes that layout, and ReadSensorProjectText parses it
 * into temporaries that it commits only when every item parses. Opening refuses names or files
 * already held by an open project, reads the file and installs it in a free slot. Saving writes
 * through ReplaceFile, and the file dialogs remember their last folder in settings and their last
 * file name in a shared static.
 */
#include "sensor/model/SensorProjectFile.h"

#include "platform/files/FileInput.h"
#include "platform/files/FileOutput.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "sensor/model/SensorWindows.h"
#include "sensor/model/StringFunction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

// The static keeps the last chosen file name from one dialog to the next, and dialogFileName below
// shares it.
QString& ProjectDialogFileName() {
    static QString name;
    return name;
}

namespace {

const QString kFilesSection = QStringLiteral("Files");
const QString kLastFolderKey = QStringLiteral("LastFolder");

QString& dialogFileName() {
    return ProjectDialogFileName();
}

// 49 settings lines plus the count line: point lines begin at index 50.
constexpr int kFixedLines = 50;
constexpr int kLinesPerPoint = 4;
// Far above the largest project file (2,050 short lines): anything bigger is no project file.
constexpr qint64 kMaxFileBytes = 1 << 20;

// --- Writing ------------------------------------------------------------------------------------

QString boolItem(bool value) {
    // boolWord accepts only the exact word True, so any other text reads back as false.
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// --- Reading ------------------------------------------------------------------------------------

QString trimmedBlanks(const QString& s) {
    qsizetype from = 0;
    qsizetype to = s.size();
    // Only spaces and tabs are trimmed; fileLines has already removed a trailing carriage return.
    while (from < to && (s[from] == QLatin1Char(' ') || s[from] == QLatin1Char('\t')))
        ++from;
    while (to > from && (s[to - 1] == QLatin1Char(' ') || s[to - 1] == QLatin1Char('\t')))
        --to;
    return s.mid(from, to - from);
}

// A number item in any form a writer may have given it: with or without a zero before the point,
// in exponent form, with blanks around it.
std::optional<double> numberItem(const QString& text) {
    QString t = trimmedBlanks(text);
    // from_chars rejects a leading plus sign, so one is removed first.
    if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
    const QByteArray ascii = t.toLatin1();
    if (ascii.isEmpty() || t.size() != ascii.size()) return std::nullopt;
    double value = 0;
    const auto r = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    // The whole text must be consumed, so "1.5x" fails. Exponent forms such as "2e3" pass, and inf
    // or nan are rejected on the next line.
    if (r.ec != std::errc() || r.ptr != ascii.constData() + ascii.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

template <typename Int>
bool wholeItem(const QString& text, Int& out) {
    const std::optional<double> v = numberItem(text);
    // "3.0" gives 3 while "3.5" fails. The range check comes before the cast, because casting an
    // out-of-range double to an integer is undefined.
    if (!v || *v != std::floor(*v)) return false;
    if (*v < static_cast<double>(std::numeric_limits<Int>::min()) ||
        *v > static_cast<double>(std::numeric_limits<Int>::max()))
        return false;
    out = static_cast<Int>(*v);
    return true;
}

bool singleItem(const QString& text, float& out) {
    const std::optional<double> v = numberItem(text);
    // Values beyond float range are refused instead of becoming infinity; values inside it are
    // rounded to float precision.
    if (!v || std::fabs(*v) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(*v);
    return true;
}

bool boolWord(const QString& text) {
    return trimmedBlanks(text) == QLatin1String("True");
}

// A point's value line: X then Y, each ended by a blank or a comma.
bool pointValues(const QString& text, double& x, double& y) {
    QString separated = text;
    // Commas and tabs become blanks, so "1.5,2" and "1.5 2" both split into two parts. Any other
    // number of parts fails.
    separated.replace(QLatin1Char(','), QLatin1Char(' '))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QStringList parts = separated.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2) return false;
    const std::optional<double> vx = numberItem(parts[0]);
    const std::optional<double> vy = numberItem(parts[1]);
    if (!vx || !vy) return false;
    x = *vx;
    y = *vy;
    return true;
}

QStringList fileLines(const QByteArray& bytes) {
    QStringList lines = DecodeProjectText(bytes).split(QLatin1Char('\n'));
    // A final newline leaves an empty last element, which is dropped so it does not count as a
    // line. CRLF files keep a carriage return on each line, and the loop below chops it.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return lines;
}

// Codes that select behaviour must be ones the program knows: an unknown algorithm would convert
// one way and be sent to the meter another.
bool knownCodes(const SensorProj& p) {
    // TypeCode must fall from SensorDCV to SensorThermocouple inclusive; StdKind is bounded only
    // from above here.
    return p.TypeCode >= SensorDCV && p.TypeCode <= SensorThermocouple && p.StdKind <= StdKindTherm;
}

bool knownAlgorithm(std::int16_t algorithm) {
    return algorithm == AlgorithmLine || algorithm == AlgorithmLeast;
}

bool readSensorLines(const QStringList& l, SensorProj& p) {
    // Every item is parsed even after one fails; the result is the AND of them all. The caller has
    // already checked that at least 50 lines exist.
    bool ok = true;
    p.Name = l[0];
    ok &= wholeItem(l[1], p.TypeCode);
    ok &= wholeItem(l[2], p.IsThermocouple);
    p.InUnit = l[3];
    p.OutUnit = l[4];
    ok &= wholeItem(l[5], p.UnitMode);
    // Line 6 is the input scale. Files have been seen holding 0 or a factor that does not belong to
    // their unit, and every reading is multiplied by it, so it always follows the unit.
    p.InScale = InScaleFor(p.InUnit);
    p.StdSensor = boolWord(l[7]);
    for (int i = 0; i < 20; ++i)
        ok &= wholeItem(l[8 + i], p.NameBytes[i]);
    ok &= wholeItem(l[28], p.StdKind);
    for (int i = 0; i < 16; ++i)
        ok &= wholeItem(l[29 + i], p.UnitBytes[i]);
    ok &= wholeItem(l[45], p.TcType);
    ok &= singleItem(l[46], p.RtdR0);
    ok &= wholeItem(l[47], p.RtdAlpha);
    ok &= wholeItem(l[48], p.ThermistorOhms);
    return ok;
}

// --- Files and paths ----------------------------------------------------------------------------

std::filesystem::path fsPath(const QString& path) {
    // encodeName gives the local 8-bit form of the path that std::filesystem expects.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool sameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    std::error_code ec1;
    std::error_code ec2;
    const auto ca = std::filesystem::weakly_canonical(fsPath(a), ec1);
    const auto cb = std::filesystem::weakly_canonical(fsPath(b), ec2);
    // If either path cannot be made canonical, only an exact string match counts as the same file.
    if (ec1 || ec2) return a == b;
    return ca == cb;
}

// Whether an open project is bound to the file; names alone would let two projects share one.
bool boundToOpenProject(const QString& path) {
    // Both the save path and the path a project was opened from count, for every used slot.
    for (int slot = 0; slot < MaxProjects; ++slot)
        if (g_ProjectUsed[slot] && (sameFile(g_ProjInfo[slot].SavePath, path) ||
                                    sameFile(g_ProjInfo[slot].OpenPath, path)))
            return true;
    return false;
}

bool nameTaken(const QString& name) {
    // Every ProjInfo entry is compared by exact name, used slot or not.
    for (const ProjInfo& info : g_ProjInfo)
        if (info.Name == name) return true;
    return false;
}

QString projectFilter() {
    return LangText("Project file(.spj)", "工程文件(.spj)") + QStringLiteral(" (*.spj)");
}

QString askSaveFile(const char* english, const char* chinese) {
    platform::ui::FileDialogRequest request;
    request.title = LangText(english, chinese);
    request.fileName = dialogFileName();
    request.filter = projectFilter();
    const QString chosen = platform::ui::WithFilterEnding(
        AskFileName(request, FileDialogKind::Save), request.filter, 1);
    // The chosen name is remembered so the next dialog offers it.
    if (!chosen.isEmpty()) dialogFileName() = QFileInfo(chosen).fileName();
    return chosen;
}

bool permissionDenied(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    // A read-only file or a read-only folder counts as denied. A missing file in a missing folder
    // does not, and falls through to the generic message.
    if (file.exists() && !file.isWritable()) return true;
    return folder.exists() && !folder.isWritable();
}

void reportSaveFailure(const QString& path) {
    if (permissionDenied(path))
        MsgBox(LangText("The file has been opened by other process, can not be written! ",
                        "文件已被其他程序打开，无法写入! "),
               Buttons::OK, Icon::Exclamation);
    else
        MsgBox(LangText("Save data unsuccessfully!", "保存数据失败!"), Buttons::OK,
               Icon::Exclamation);
}

// Writes the slot's project through a temporary file in the same folder, so the file that was
// there stays whole until the new one is complete. Reports every failure. The text written, none
// when nothing was.
std::optional<QByteArray> writeProjectFile(int slot, const QString& path) {
    // The text is built before writing, and g_RefCount is updated even when the write then fails.
    const QByteArray text = SensorProjectFileText(g_SensorProj[slot], g_RefPoints[slot]);
    g_RefCount = LastRefPointIndex(g_RefPoints[slot]);
    if (!platform::files::ReplaceFile(path, text.constData(),
                                      static_cast<std::size_t>(text.size()))) {
        reportSaveFailure(path);
        return std::nullopt;
    }
    return text;
}

void refuseSameProject(const char* english, const char* chinese) {
    MsgBox(LangText(english, chinese));
}

bool readProjectFile(const QString& path, SensorProj& proj, RefTable& table) {
    QByteArray bytes;
    // Files over kMaxFileBytes, or any other outcome than Read, fail before parsing.
    return platform::files::ReadRegularFile(path, kMaxFileBytes, bytes) ==
               platform::files::ReadResult::Read &&
           ReadSensorProjectText(bytes, proj, table);
}

}  // namespace

// The line order must match the indices readSensorLines and ReadSensorProjectText use.
QByteArray SensorProjectFileText(const SensorProj& p, const RefTable& table) {
    QStringList l;
    l << p.Name << PrintWholeItem(p.TypeCode) << PrintWholeItem(p.IsThermocouple) << p.InUnit
      << p.OutUnit << PrintWholeItem(p.UnitMode) << PrintExactSingleItem(p.InScale)
      << boolItem(p.StdSensor);
    for (std::uint8_t b : p.NameBytes)
        l << PrintWholeItem(b);
    l << PrintWholeItem(p.StdKind);
    for (std::uint8_t b : p.UnitBytes)
        l << PrintWholeItem(b);
    l << PrintWholeItem(p.TcType) << PrintExactSingleItem(p.RtdR0) << PrintWholeItem(p.RtdAlpha)
      << PrintWholeItem(p.ThermistorOhms);
    const int n = LastRefPointIndex(table);
    // The count is the last used row's index, so unused rows below it are written too, with Used
    // False.
    l << PrintWholeItem(n);
    for (int k = 1; k <= n; ++k) {
        const RefPoint& row = table[k];
        // X and Y share one line, which pointValues later splits at blanks or commas.
        l << PrintExactDoubleItem(row.X) + PrintExactDoubleItem(row.Y) << boolItem(row.SegmentPoint)
          << PrintWholeItem(row.Algorithm) << boolItem(row.Used);
    }
    QString text;
    for (const QString& line : l)
        text += line + QStringLiteral("\r\n");
    // Every line, the last included, ends in CRLF, and the text is encoded as UTF-8.
    return text.toUtf8();
}

bool ReadSensorProjectText(const QByteArray& bytes, SensorProj& proj, RefTable& table) {
    const QStringList l = fileLines(bytes);
    // Files under 50 lines fail here, before any line is indexed.
    if (l.size() < kFixedLines) return false;
    SensorProj p;
    if (!readSensorLines(l, p) || !knownCodes(p)) return false;
    std::int32_t count = 0;
    // The count must lie from 0 to MaxRefPoints. For example, a count of 3 needs at least 50 + 4 ×
    // 3 = 62 lines.
    if (!wholeItem(l[kFixedLines - 1], count) || count < 0 || count > MaxRefPoints) return false;
    if (l.size() < kFixedLines + kLinesPerPoint * count) return false;
    auto rows = std::make_unique<RefTable>();
    for (int k = 1; k <= count; ++k) {
        // For k = 2, at is 54: the values are on 54, the segment flag on 55, the algorithm on 56
        // and the used flag on 57.
        const int at = kFixedLines + kLinesPerPoint * (k - 1);
        RefPoint& row = (*rows)[k];
        if (!pointValues(l[at], row.X, row.Y)) return false;
        row.SegmentPoint = boolWord(l[at + 1]);
        if (!wholeItem(l[at + 2], row.Algorithm) || !knownAlgorithm(row.Algorithm)) return false;
        row.Used = boolWord(l[at + 3]);
    }
    // Rows as the file holds them may be unused or out of order; every user of the table relies
    // on used rows 1..n in ascending X.
    SortRefTable(*rows, nullptr);
    // proj and table are touched only here, so on any failure the caller's objects stay as they
    // were.
    proj = p;
    table = *rows;
    return true;
}

QByteArrayView WithoutByteOrderMark(QByteArrayView bytes) {
    constexpr QByteArrayView mark("\xEF\xBB\xBF");
    // A leading UTF-8 byte order mark is skipped before decoding.
    return bytes.startsWith(mark) ? bytes.sliced(mark.size()) : bytes;
}

QString DecodeProjectText(const QByteArray& bytes) {
    const QByteArrayView b = WithoutByteOrderMark(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(b);
    // Invalid UTF-8 falls back to GBK when that codec is available, and otherwise to Latin-1,
    // which decodes any bytes.
    if (!utf8.hasError()) return text;
    QStringDecoder gbk("GBK");
    if (gbk.isValid()) return gbk(b);
    return QString::fromLatin1(b);
}

QString FileDialogFolder() {
    const QString kept = platform::settings::GetSetting(QLatin1String(SensorSettingsApp),
                                                        kFilesSection, kLastFolderKey);
    // The saved folder is used only while it is still a directory; otherwise Documents, otherwise
    // the home folder.
    if (!kept.isEmpty() && QFileInfo(kept).isDir()) return kept;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString AskFileName(platform::ui::FileDialogRequest request, FileDialogKind kind) {
    request.folder = FileDialogFolder();
    const QString chosen = kind == FileDialogKind::Open ? platform::ui::ui().openFileName(request)
                                                        : platform::ui::ui().saveFileName(request);
    // A cancelled dialog leaves the saved folder unchanged.
    if (!chosen.isEmpty())
        platform::settings::SaveSetting(QLatin1String(SensorSettingsApp), kFilesSection,
                                        kLastFolderKey, QFileInfo(chosen).absolutePath());
    return chosen;
}

bool PathExists(const QString& path) {
    if (path.isEmpty()) return false;
    std::error_code ec;
    // Only regular files count, so a directory or a filesystem error gives false.
    return std::filesystem::is_regular_file(fsPath(path), ec) && !ec;
}

QString ProjectBaseName(const QString& path) {
    const QString name = QFile::decodeName(fsPath(path).filename().string().c_str());
    // The name is cut at its first dot, so "a.b.spj" gives "a".
    const qsizetype point = name.indexOf(QLatin1Char('.'));
    return point < 0 ? name : name.left(point);
}

bool SaveProject(int slot) {
    ProjInfo& info = g_ProjInfo[slot];
    if (info.SavePath.isEmpty()) {
        const QString chosen = askSaveFile("Save project as...", "工程另存为...");
        if (chosen.isEmpty()) return false;
        // This is checked before SavePath is assigned, so the slot's own still-empty save path
        // cannot match.
        const bool bound = boundToOpenProject(chosen);
        info.SavePath = chosen;
        const bool exists = PathExists(chosen);
        // An existing file whose base name equals an open project's name is refused as well.
        if (bound || (exists && nameTaken(ProjectBaseName(chosen)))) {
            refuseSameProject("The same project already opened,save failed! ",
                              "同名工程已经打开，保存失败! ");
            info.SavePath.clear();
            dialogFileName().clear();
            return false;
        }
        if (exists && MsgBox(LangText("The file has existed, wether replace it? ",
                                      "文件已经存在，是否替换? "),
                             Buttons::OKCancel) != Answer::OK) {
            info.SavePath.clear();
            dialogFileName().clear();
            return false;
        }
    }
    const std::optional<QByteArray> written = writeProjectFile(slot, info.SavePath);
    if (!written) return false;
    // FileText keeps the exact text last written for this project.
    info.FileText = *written;
    const QString fileName = QFileInfo(info.SavePath).fileName();
    // The project is renamed only when the saved file name has a dot, so "proj" without an
    // extension keeps the old name.
    if (fileName.contains(QLatin1Char('.'))) info.Name = ProjectBaseName(info.SavePath);
    info.Saved = true;
    Windows().SetProjectCaption(slot, info.Name);
    Windows().SetNodeText(info.FirstNode, info.Name);
    return true;
}

bool SaveProjectAs(int slot) {
    const QString chosen = askSaveFile("Save project As...", "工程另存为...");
    if (chosen.isEmpty()) return false;
    const bool exists = PathExists(chosen);
    if (boundToOpenProject(chosen) || (exists && nameTaken(ProjectBaseName(chosen)))) {
        refuseSameProject("The same project already opened,save failed! ",
                          "同名工程已经打开，保存失败! ");
        dialogFileName().clear();
        return false;
    }
    if (exists &&
        MsgBox(LangText("The file has existed, replace it? ", "文件已经存在，是否替换? "),
               Buttons::OKCancel, Icon::None, LangText("Warning", "警告")) != Answer::OK) {
        dialogFileName().clear();
        return false;
    }
    // A copy: the project stays bound to its own file, which still lacks whatever it lacked.
    return writeProjectFile(slot, chosen).has_value();
}

void OpenProject() {
    // The project limit is checked before any dialog is shown.
    if (ProjectLimitReached()) return;
    platform::ui::FileDialogRequest request;
    request.title = LangText("Open project", "打开工程");
    request.filter = projectFilter();
    dialogFileName().clear();
    const QString chosen = AskFileName(request, FileDialogKind::Open);
    if (chosen.isEmpty()) return;
    dialogFileName() = QFileInfo(chosen).fileName();

    const QString name = ProjectBaseName(chosen);
    // Both the name and the file are checked before the file is read.
    if (nameTaken(name) || boundToOpenProject(chosen)) {
        refuseSameProject("The same project already exists! ", "该工程已经存在! ");
        return;
    }
    SensorProj proj;
    auto rows = std::make_unique<RefTable>();
    // A refused file leaves every open project as it is: the box says only that nothing was opened.
    if (!readProjectFile(chosen, proj, *rows)) {
        MsgBox(LangText("The file is not a sensor project, nothing was opened! ",
                        "该文件不是传感器工程，未打开任何工程! "),
               Buttons::OK, Icon::Exclamation);
        return;
    }
    // A free slot is looked for only after a successful read; if there is none, nothing is opened
    // and no message is shown.
    const int slot = FindFreeProjectSlot();
    if (slot < 0) return;
    g_SensorProj[slot] = proj;
    // Row 0 is set by hand because CopyRefPoints copies only rows 1 to MaxRefPoints.
    g_RefPoints[slot][0].Used = false;
    CopyRefPoints(*rows, g_RefPoints[slot]);
    g_RefCount = LastRefPointIndex(g_RefPoints[slot]);
    SetUpProjectSlot(slot, name, chosen);
}

void FileOpenCommand() {
    // Opening a project requires a connected instrument.
    if (!g_Connected) {
        MsgBox(LangText("Please connect to the instrument! ", "请先连接仪器! "), Buttons::OK,
               Icon::Exclamation);
        return;
    }
    OpenProject();
}

void FileSaveCommand() {
    const int slot = ActiveProjectSlot();
    if (slot >= 0) SaveProject(slot);
}

void FileSaveAsCommand() {
    const int slot = ActiveProjectSlot();
    if (slot >= 0) SaveProjectAs(slot);
}

void FileSaveAllCommand() {
    // Each used slot is saved in turn. A slot without a save path opens its own dialog, and a
    // failure does not stop the loop.
    for (int slot = 0; slot < MaxProjects; ++slot)
        if (g_ProjectUsed[slot]) SaveProject(slot);
}
