#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include "platform/time/Clock.h"

class QWidget;

// One running Tallowprobe per user. The first start locks a lock file (an exclusive flock, which
// the system drops when the process ends however it ends) and listens on a local socket beside it;
// a later start finds the lock held, calls that socket so the running program comes forward, and
// ends once the program has answered. The lock file is only ever locked, never removed: a start
// never takes a file from under a copy that has just made it and is about to lock it, and a file
// left by a copy that ended is simply locked again. A link, or anything else that is no regular
// file, in its place is removed (the name only).
class RunningInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        Claimed,    // this process is the one that runs
        Answered,   // another one runs and has answered the call of this start
        NoAnswer,   // another one holds the lock but has not answered within a second
        Unchecked,  // no lock could be made, so whether another one runs is not known
    };
    // Why no lock could be made.
    enum class LockFault {
        None,
        InTheWay,    // a folder of that name, which is not removed
        NotAllowed,  // writing there is not allowed
        NoRoom,      // the disk is full, or the system refused for another reason
    };

    // folder: where the lock and the socket live, the user's own; name: the program's.
    RunningInstance(const QString& folder, const QString& name);
    ~RunningInstance() override;

    Claim TryClaim();
    const QString& Folder() const { return folder_; }
    LockFault Fault() const { return fault_; }
    // The process that holds the lock, as it wrote itself there; 0 when it has not yet.
    qint64 HolderPid() const;

signals:
    // Another start of the program found this one running.
    void secondStart();

private:
    enum class Lock { Taken, Held, Failed };
    enum class Call { Answered, NotListening, Silent };
    Lock takeLock();
    Call call(platform::time::Millis deadline);

    QString folder_;
    QString lockPath_;
    QString socketPath_;
    int lockFd_ = -1;
    LockFault fault_ = LockFault::None;
    QLocalServer server_;
};

// What a start does with its claim: true when this process goes on to run. A copy that runs and
// answers ends this start without a word; one that holds the lock and does not answer is named to
// the user and this start ends; when the lock cannot be made at all, the user is told that the
// check was not made and the program runs.
bool StartHere(RunningInstance& instance);

// Shows a window un-minimised above the others and gives it the focus.
void BringToFront(QWidget& window);
