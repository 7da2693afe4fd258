#pragma once

#include "logger/core/AcquisitionPoll.h"

#include <QColor>
#include <QDialog>
#include <QPixmap>

#include <cstdint>
#include <vector>

class QLabel;
class QTimer;

// The progress window: shown modally, it runs the one job that its caller set (SaveProcessOperation
// 0: save the ring to SaveFilePath as SaveFormatCode says; 1: read a finished fast datalog out of
// the meter into the ring) on the first tick of its timer, drawing a progress bar, and closes
// itself. The bar is drawn, and waiting events run, only when its width grows.
class SaveProcessFrm : public QDialog {
    Q_OBJECT

public:
    explicit SaveProcessFrm(QWidget* parent = nullptr);

    void Form_Load();
    void Form_Unload();
    void Timer1_Timer();
    // Draws the bar at current / total; true while it is not full. A total of 0 draws nothing.
    bool F_Draw_ProcessPic(std::int32_t current, std::int32_t total);
    void F_LogFastRate_ReadData();
    void F_LogFastRate_ReadProcess(std::int32_t count);

    // The writers of a save job: each writes every reading of the ring to path and tells the user
    // how it went. A file already at path is replaced only by a complete new one.
    void SaveDataLogDataToTxt(const QString& path);
    void SaveDataLogDataToExcel(const QString& path);
    void SaveScanDataToTxt(const QString& path);
    void SaveScanDataToExcel(const QString& path);
    void SaveDataLogDataToCsv(const QString& path);
    void SaveScanDataToCsv(const QString& path);

    // The count the meter gave at the start of the last read-out, -1 when none came (nothing was
    // read out then); readings of it that the meter held and did not deliver, those it delivered
    // that could not be converted, and where in the ring those it sent were lost.
    std::int32_t ReadoutCount() const { return readoutCount_; }
    std::int32_t ReadoutNotReceived() const { return notReceived_; }
    std::int32_t ReadoutNotConverted() const { return notConverted_; }
    const std::vector<ReadoutGap>& ReadoutGaps() const { return gaps_; }
    // Whether the meter may still hold readings of the run: the read-out got no count, or ended
    // on a meter that stopped answering before it had read what the count said.
    bool ReadoutLeftInMeter() const { return meterHolds_ != 0; }

    // The width the bar is drawn to, and how often it was drawn.
    int FilledWidth() const { return filled_; }
    int BarDrawings() const { return drawings_; }
    QColor BarColour() const { return barColour_; }

    QLabel* Caption_Label;
    QLabel* ProcessPic;
    QTimer* Timer1;

private:
    void UnloadWindow();
    void SaveTextFile(const QString& path, std::uint8_t format);
    void SaveDatabase(const QString& path, bool scan);
    // The read-out's blocks of ReadoutBlock readings and the one of the rest, for readings.
    void ReadBlocks(std::int32_t readings);
    // Asks the meter what it still holds of what the failed blocks asked for, and reads it.
    void ReadWhatFailedBlocksLeft();
    // Counts lost readings that the failed blocks asked for, and marks where they were lost.
    void PlaceLostReadings(const std::vector<ReadoutGap>& failed, std::int32_t lost);
    // Asks the meter's count after a block whose transfer failed: what the meter no longer holds
    // of it was lost where the block was, what it still holds is read after the planned blocks.
    void SortOutFailedBlock(const ReadoutGap& block);
    // Adds a gap in ring order, after those at the same place.
    void MarkGap(const ReadoutGap& gap);
    // Tells the user how a save went; the window goes first when it went well.
    void ReportSave(bool saved);

    QPixmap surface_;
    QColor barColour_;
    int filled_ = 0;
    int drawings_ = 0;
    // Below this current (of this total) the bar cannot grow, so a call costs one comparison.
    std::int32_t quietTotal_ = 0;
    std::int64_t quietBelow_ = 0;
    bool ran_ = false;
    bool unloaded_ = false;
    // The read-out: readings the meter holds, and what went wrong, told once at its end.
    std::int32_t readoutCount_ = -1;
    std::int32_t readoutTotal_ = 0;
    std::int32_t notConverted_ = 0;
    std::int32_t notReceived_ = 0;
    std::int32_t failedInARow_ = 0;
    // What the meter holds: its last count less the blocks read since; -1 when not known.
    std::int32_t meterHolds_ = -1;
    std::vector<ReadoutGap> gaps_;
    // Blocks whose transfer failed since the meter last counted: where in the ring their readings
    // belong, and how many they asked for.
    std::vector<ReadoutGap> failedBlocks_;
    bool readFailed_ = false;
};
