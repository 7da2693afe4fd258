#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class QWidget;

// One running Tallowprobe per user. The first start holds a lock file and listens on a local
// socket beside it; a later start finds the lock held, connects to that socket so the running
// program comes forward, and ends.
class RunningInstance : public QObject {
    Q_OBJECT

public:
    // folder: where the lock and the socket live, the user's own; name: the program's.
    RunningInstance(const QString& folder, const QString& name);

    // True when this process is the one that runs. False when another one does: it has been
    // told of this start.
    bool Claim();

signals:
    // Another start of the program found this one running.
    void secondStart();

private:
    QString socketPath_;
    QLockFile lock_;
    QLocalServer server_;
};

// Shows a window un-minimised above the others and gives it the focus.
void BringToFront(QWidget& window);
