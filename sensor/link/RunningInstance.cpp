#include "sensor/link/RunningInstance.h"

#include "platform/time/Clock.h"
#include "platform/ui/Ui.h"
#include "sensor/model/CodeModule.h"

#include <QDir>
#include <QFile>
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

// A copy that holds the lock starts listening a moment after it took it, and answers a call as
// soon as it gets back to its event loop; a start calls again, and waits for the answer, until
// this bound has passed, and only then says that the copy does not answer.
constexpr platform::time::Millis kAnswerBoundMs = 1000;
constexpr platform::time::Millis kCallAgainMs = 50;
constexpr platform::time::Millis kLookAgainMs = 10;
// One call waits no longer than this for the system to put it through.
constexpr int kConnectMs = 100;
// What the running copy says to a call: that it took it.
constexpr char kAnswer = '!';
// A name that keeps coming back as something other than a regular file after this many removals
// is not ours to clear.
constexpr int kMaxRemovals = 3;

QString pathIn(const QString& folder, const QString& file) {
    // Without a folder of its own the lock would land wherever the program was started from.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(file);
}

RunningInstance::LockFault faultOf(int error) {
    switch (error) {
        case EISDIR:
            return RunningInstance::LockFault::InTheWay;
        case EACCES:
        case EPERM:
        case EROFS:
            return RunningInstance::LockFault::NotAllowed;
        default:
            return RunningInstance::LockFault::NoRoom;
    }
}

}  // namespace

RunningInstance::RunningInstance(const QString& folder, const QString& name)
    : folder_(folder),
      lockPath_(pathIn(folder, name + QStringLiteral(".lock"))),
      socketPath_(pathIn(folder, name + QStringLiteral(".socket"))) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            // The call is the whole message; the answer tells the caller it was taken.
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            peer->write(&kAnswer, 1);
            peer->flush();
            peer->disconnectFromServer();
            emit secondStart();
        }
    });
}

RunningInstance::~RunningInstance() {
    server_.close();
    if (lockFd_ >= 0) ::close(lockFd_);
}

RunningInstance::Claim RunningInstance::TryClaim() {
    if (folder_.isEmpty()) return Claim::Unchecked;
    const platform::time::Millis deadline = platform::time::Ticks() + kAnswerBoundMs;
    for (;;) {
        switch (takeLock()) {
            case Lock::Taken:
                // The lock is this process's, so a socket left there belongs to a copy that ended.
                QLocalServer::removeServer(socketPath_);
                server_.setSocketOptions(QLocalServer::UserAccessOption);
                server_.listen(socketPath_);
                return Claim::Claimed;
            case Lock::Failed:
                return Claim::Unchecked;
            case Lock::Held:
                break;
        }
        switch (call(deadline)) {
            case Call::Answered:
                return Claim::Answered;
            case Call::Silent:
                return Claim::NoAnswer;
            case Call::NotListening:
                break;
        }
        if (platform::time::Ticks() >= deadline) return Claim::NoAnswer;
        platform::time::SleepMs(kCallAgainMs);
    }
}

// Locks the lock file, making it when there is none. Whoever locks it first runs; a copy that
// ended, however it ended, holds it no longer. The process number written once the lock is held
// is only what another start names to the user.
RunningInstance::Lock RunningInstance::takeLock() {
    const QByteArray path = QFile::encodeName(lockPath_);
    const auto failed = [this](int error) {
        fault_ = faultOf(error);
        return Lock::Failed;
    };
    for (int removals = 0; removals <= kMaxRemovals; ++removals) {
        struct stat named {};
        if (::lstat(path.constData(), &named) == 0 && !S_ISREG(named.st_mode)) {
            if (S_ISDIR(named.st_mode)) return failed(EISDIR);
            // A link goes, never what it leads to.
            if (::unlink(path.constData()) != 0 && errno != ENOENT) return failed(errno);
            continue;
        }
        const int fd =
            ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Something else took the name since it was looked at: look again.
            if (errno == ELOOP || errno == ENXIO) continue;
            return failed(errno);
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? Lock::Held : failed(error);
        }
        const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
        const ssize_t written =
            ::ftruncate(fd, 0) != 0
                ? -1
                : ::pwrite(fd, pid.constData(), static_cast<std::size_t>(pid.size()), 0);
        if (written != pid.size()) {
            // A copy that cannot say who it is would be named as nobody: no lock is made.
            const int error = written < 0 ? errno : ENOSPC;
            ::close(fd);
            return failed(error);
        }
        lockFd_ = fd;
        return Lock::Taken;
    }
    return failed(EISDIR);
}

// The system puts a call through to a copy that listens whether or not the copy runs: only its
// answer says that it took the call.
RunningInstance::Call RunningInstance::call(platform::time::Millis deadline) {
    QLocalSocket running;
    running.connectToServer(socketPath_);
    if (!running.waitForConnected(kConnectMs)) return Call::NotListening;
    for (;;) {
        if (running.bytesAvailable() > 0 || running.waitForReadyRead(0)) return Call::Answered;
        // Hung up without a word: it may have ended, and its lock may be free now.
        if (running.state() == QLocalSocket::UnconnectedState) return Call::NotListening;
        if (platform::time::Ticks() >= deadline) return Call::Silent;
        platform::time::SleepMs(kLookAgainMs);
    }
}

qint64 RunningInstance::HolderPid() const {
    const int fd = ::open(QFile::encodeName(lockPath_).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    qint64 pid = 0;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        pid = pid * 10 + (text[i] - '0');
    return pid;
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
    else if (instance.Fault() == RunningInstance::LockFault::InTheWay)
        why = LangText("a file of that name is in the way and cannot be removed",
                       "同名文件占用了该位置且无法删除");
    else if (instance.Fault() == RunningInstance::LockFault::NotAllowed)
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
