#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class QWidget;

// One running Tallowprobe per user. The first start holds a lock file and listens on a local
// socket beside it; a later start finds the lock held, connects to that socket so the running
// program comes forward, and ends. A lock file that no live copy holds (one killed before it wrote
// its number, a file cut short, a link or anything else under that name) is removed and the lock
// taken, so no leftover blocks a start.
class RunningInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        Claimed,    // this process is the one that runs
        Answered,   // another one runs and has been told of this start
        NoAnswer,   // another one holds the lock but has not taken the call within a second
        Unchecked,  // no lock could be made, so whether another one runs is not known
    };

    // folder: where the lock and the socket live, the user's own; name: the program's.
    RunningInstance(const QString& folder, const QString& name);

    Claim TryClaim();
    const QString& Folder() const { return folder_; }
    // Why the lock could not be made (Unchecked) and, for NoAnswer, the process that holds it.
    // LockFailedError with Unchecked: a file that is no live lock is in the way and stays there.
    QLockFile::LockError LockError() const { return lock_.error(); }
    qint64 HolderPid() const;

signals:
    // Another start of the program found this one running.
    void secondStart();

private:
    bool answers();
    bool holderLives() const;
    bool removeDeadLock() const;

    QString folder_;
    QString lockPath_;
    QString socketPath_;
    QLockFile lock_;
    QLocalServer server_;
};

// What a start does with its claim: true when this process goes on to run. A copy that runs and
// answers ends this start without a word; one that holds the lock and does not answer is named to
// the user and this start ends; when the lock cannot be made at all, the user is told that the
// check was not made and the program runs.
bool StartHere(RunningInstance& instance);

// Shows a window un-minimised above the others and gives it the focus.
void BringToFront(QWidget& window);
