#include "sensor/link/RunningInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QWidget>

namespace {

// A running program that holds the lock listens already; this only bounds a dead end.
constexpr int kConnectMs = 1000;

}  // namespace

RunningInstance::RunningInstance(const QString& folder, const QString& name)
    : socketPath_(QDir(folder).filePath(name + QStringLiteral(".socket"))),
      lock_(QDir(folder).filePath(name + QStringLiteral(".lock"))) {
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

bool RunningInstance::Claim() {
    if (lock_.tryLock(0)) {
        // The lock is this process's, so a socket left there belongs to a program that ended.
        QLocalServer::removeServer(socketPath_);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(socketPath_);
        return true;
    }
    QLocalSocket running;
    running.connectToServer(socketPath_);
    if (running.waitForConnected(kConnectMs)) running.disconnectFromServer();
    return false;
}

void BringToFront(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}
