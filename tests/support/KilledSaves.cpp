/*
 * Runs a save in a forked child under ptrace and kills it as it enters a chosen system call;
 * KillAtEveryCall repeats this with the call number rising until the save runs to its end.
 * LeaveKilledSave forks a child that writes bytes through a ReplacingFile and kills itself at
 * once, then finds the file it left by comparing the folder's listing before and after.
 */
#include "tests/support/KilledSaves.h"

#include "platform/files/FileOutput.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace killedsaves {

namespace {

// With PTRACE_O_TRACESYSGOOD a stop at a system call reports SIGTRAP with bit 0x80 set, which
// tells it apart from a real SIGTRAP.
constexpr int SyscallStop = SIGTRAP | 0x80;

Outcome Ended(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Finished : Outcome::Failed;
}

}  // namespace

Outcome KillAtCall(const std::function<bool()>& save, int call) {
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return Outcome::Failed;
    }
    if (child == 0) {
        // The child stops itself before the save makes any call, so the parent can set its options
        // first; a child that cannot be traced exits 3, which Ended reads as Failed.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
        raise(SIGSTOP);
        _exit(save() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSTOPPED(status)) return Ended(status);
    // EXITKILL has the kernel kill the child if the test process dies, so no save runs on
    // untraced.
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int calls = 0;
    bool entering = true;
    int signal = 0;
    for (;;) {
        // A signal caught at the last stop is handed back here, so the child still gets it.
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(signal)) != 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the save could not be followed";
            return Outcome::Failed;
        }
        waitpid(child, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status)) return Ended(status);
        signal = 0;
        if (WSTOPSIG(status) != SyscallStop) {
            signal = WSTOPSIG(status);
            continue;
        }
        // Each call stops twice, at entry and at exit, and only entries are counted. For call 2,
        // entries 0 and 1 go on and the third entry kills the child before the kernel makes the
        // call.
        if (entering && calls++ == call) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return Outcome::Killed;
        }
        entering = !entering;
    }
}

// The loop ends at the first call number the save runs past, which is also the number of kills: a
// save of 5 calls is killed at 0 to 4 and returns 5.
int KillAtEveryCall(const std::function<bool()>& save, const std::function<void(int call)>& check) {
    int call = 0;
    for (; KillAtCall(save, call) == Outcome::Killed; ++call)
        check(call);
    return call;
}

QString LeaveKilledSave(const QString& target, const QByteArray& bytes) {
    const QStringList before = QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files);
    const pid_t child = fork();
    if (child == 0) {
        platform::files::ReplacingFile file(target, true);
        if (file.open()) file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // The kill comes right after the write, so the file object is never closed or destroyed
        // and its temporary file stays.
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The first name absent from the earlier listing is taken as the killed save's file.
    for (const QString& name : QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files))
        if (!before.contains(name)) return QFileInfo(target).absolutePath() + '/' + name;
    ADD_FAILURE() << "the killed save left nothing";
    return {};
}

}  // namespace killedsaves
