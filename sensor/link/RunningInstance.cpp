#include "sensor/link/RunningInstance.h"

#include "platform/ui/Ui.h"
#include "sensor/model/CodeModule.h"

#include <QDir>
#include <QLocalSocket>
#include <QWidget>

using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

// A running program that holds the lock listens already; this only bounds a dead end.
constexpr int kConnectMs = 1000;

QString pathIn(const QString& folder, const QString& file) {
    // Without a folder of its own the lock would land wherever the program was started from.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(file);
}

}  // namespace

RunningInstance::RunningInstance(const QString& folder, const QString& name)
    : folder_(folder),
      socketPath_(pathIn(folder, name + QStringLiteral(".socket"))),
      lock_(pathIn(folder, name + QStringLiteral(".lock"))) {
    // A lock whose process has ended is taken over at once.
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
    QLocalSocket running;
    running.connectToServer(socketPath_);
    if (!running.waitForConnected(kConnectMs)) return Claim::NoAnswer;
    running.disconnectFromServer();
    return Claim::Answered;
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
