// The project reader over any bytes: a file it refuses leaves every variable a load may change
// as it was; a file it takes reopens after saving as the same project.

#include "logger/core/DataDefine.h"
#include "logger/core/ProjectFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/logger/core/CoreFixtures.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Init();
    fuzz::Reset();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.mpj"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    // Alternate the state the load starts from, so a field left half-taken shows either way.
    if (size % 2)
        corefixtures::SetScanProjectState();
    else
        corefixtures::SetDatalogProjectState();
    DeviceModel = 3;  // a meter with scanning, so only the file decides
    ProjectOpen = FlagTrue;
    const corefixtures::ProjectState before = corefixtures::CaptureProjectState();

    if (!LoadProjectFile(path)) {
        FUZZ_CHECK(corefixtures::CaptureProjectState() == before);
        return 0;
    }

    corefixtures::ProjectState taken = corefixtures::CaptureProjectState();
    const QString copy = dir.filePath(QStringLiteral("copy.mpj"));
    FUZZ_CHECK(SaveProjectFile(copy));
    FUZZ_CHECK(LoadProjectFile(copy));
    corefixtures::ProjectState again = corefixtures::CaptureProjectState();
    again.projectPath = taken.projectPath;  // the copy's own name
    // A row beyond the counts may hold any float as a limit, a NaN too: the tasks compare as the
    // bytes they save as.
    again.tasks = taken.tasks = {};
    FUZZ_CHECK(again == taken);
    const QString second = dir.filePath(QStringLiteral("second.mpj"));
    FUZZ_CHECK(SaveProjectFile(second));
    FUZZ_CHECK(corefixtures::ReadFile(second) == corefixtures::ReadFile(copy));
    return 0;
}
