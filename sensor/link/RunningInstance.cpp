#include "sensor/link/RunningInstance.h"

#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"
#include "sensor/model/CodeModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

// A copy that holds the lock starts listening a moment after it took it; a start that meets the
// lock in that moment calls again until this bound has passed, and only then says that the copy
// does not answer.
constexpr platform::time::Millis kAnswerBoundMs = 1000;
constexpr platform::time::Millis kCallAgainMs = 50;
// One call waits no longer than this for the running copy to take it.
constexpr int kConnectMs = 100;
// Removing a dead lock and claiming anew races only with other starts doing the same; a lock that
// keeps coming back dead after this many removals is not ours to clear.
constexpr int kMaxRemovals = 3;

QString pathIn(const QString& folder, const QString& file) {
    // Without a folder of its own the lock would land wherever the program was started from.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(file);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A process number names a copy of this program only while that process runs this program: a
// number left by a copy that ended may since belong to anything.
bool runsThisProgram(qint64 pid) {
    if (pid <= 0) return false;
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    return !exe.isEmpty() &&
           QFileInfo(exe).fileName() ==
               QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
}

// Every copy keeps an exclusive flock on the lock file it made from the moment it made it, before
// it writes its number there, until it ends.
bool flockHeld(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace

RunningInstance::RunningInstance(const QString& folder, const QString& name)
    : folder_(folder),
      lockPath_(pathIn(folder, name + QStringLiteral(".lock"))),
      socketPath_(pathIn(folder, name + QStringLiteral(".socket"))),
      lock_(lockPath_) {
    // Never by its age: a copy may run for weeks. Whether a lock is dead is decided here by who
    // holds it.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            // The connection is the whole message; nothing is read from the peer.
            peer->disconnectFromServer();
            peer->deleteLater();
            emit secondStart();
        }
    });
}

RunningInstance::Claim RunningInstance::TryClaim() {
    if (folder_.isEmpty()) return Claim::Unchecked;
    const platform::time::Millis deadline = platform::time::Ticks() + kAnswerBoundMs;
    int removals = 0;
    for (;;) {
        if (lock_.tryLock(0)) {
            // The lock is this process's, so a socket left there belongs to a program that ended.
            QLocalServer::removeServer(socketPath_);
            server_.setSocketOptions(QLocalServer::UserAccessOption);
            server_.listen(socketPath_);
            return Claim::Claimed;
        }
        // Only a lock held by a live process says that the program runs; a lock that could not be
        // written (no room, no permission) says nothing about it.
        if (lock_.error() != QLockFile::LockFailedError) return Claim::Unchecked;
        if (answers()) return Claim::Answered;
        if (!holderLives()) {
            if (removals++ < kMaxRemovals && removeDeadLock()) continue;
            return Claim::Unchecked;
        }
        if (platform::time::Ticks() >= deadline) return Claim::NoAnswer;
        platform::time::SleepMs(kCallAgainMs);
    }
}

bool RunningInstance::answers() {
    QLocalSocket running;
    running.connectToServer(socketPath_);
    if (!running.waitForConnected(kConnectMs)) return false;
    running.disconnectFromServer();
    return true;
}

// A live copy holds its lock file's flock, and has written its process number there unless it is
// in the moment between making the file and writing it. A link, or any other kind of file, is no
// lock of ours.
bool RunningInstance::holderLives() const {
    const QByteArray path = QFile::encodeName(lockPath_);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return flockHeld(path) || runsThisProgram(HolderPid());
}

// Removes the name only: a link goes, never what it points to, and nothing is written. A regular
// file is removed under its own flock and only while the name still leads to it, so a start that
// removes a dead lock never removes the lock another start has just made in its place.
bool RunningInstance::removeDeadLock() const {
    const QByteArray path = QFile::encodeName(lockPath_);
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0) return errno == ENOENT;
    if (!S_ISREG(named.st_mode)) return ::unlink(path.constData()) == 0 || errno == ENOENT;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT;
    bool removed = false;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && sameFile(opened, named) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat now {};
        removed = ::lstat(path.constData(), &now) != 0 || !sameFile(now, opened) ||
                  ::unlink(path.constData()) == 0;
    } else {
        // Another start holds it now: the claim is tried again and finds it live.
        removed = true;
    }
    ::close(fd);
    return removed;
}

qint64 RunningInstance::HolderPid() const {
    qint64 pid = 0;
    QString host;
    QString app;
    return lock_.getLockInfo(&pid, &host, &app) ? pid : 0;
}

bool StartHere(RunningInstance& instance) {
    switch (instance.TryClaim()) {
        case RunningInstance::Claim::Claimed:
            return true;
        case RunningInstance::Claim::Answered:
            return false;
        case RunningInstance::Claim::NoAnswer:
            MsgBox(LangText("Tallowprobe is already running (process %1) but does not answer. "
                            "End that process, then start Tallowprobe again. ",
                            "Tallowprobe 已在运行（进程 %1），但没有响应。请结束该进程后再启动 "
                            "Tallowprobe。 ")
                       .arg(instance.HolderPid()),
                   Buttons::OK, Icon::Exclamation);
            return false;
        case RunningInstance::Claim::Unchecked:
            break;
    }
    QString why;
    if (instance.Folder().isEmpty())
        why = LangText("there is no runtime folder", "没有运行时文件夹");
    else if (instance.LockError() == QLockFile::LockFailedError)
        why = LangText("a file of that name is in the way and cannot be removed",
                       "同名文件占用了该位置且无法删除");
    else if (instance.LockError() == QLockFile::PermissionError)
        why = LangText("writing there is not allowed", "没有写入权限");
    else
        why = LangText("the disk may be full", "磁盘可能已满");
    MsgBox(LangText("The lock file in \"%1\" could not be made (%2), so Tallowprobe cannot tell "
                    "whether it is already running. It starts all the same. ",
                    "无法在“%1”中创建锁文件（%2），因此无法确定 Tallowprobe 是否已在运行。"
                    "程序仍将启动。 ")
               .arg(QDir::toNativeSeparators(instance.Folder()), why),
           Buttons::OK, Icon::Exclamation);
    return true;
}

void BringToFront(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}
