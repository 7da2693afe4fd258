#pragma once

// Saves killed at chosen moments, each in a child process, for the tests of what a kill leaves.

#include <QByteArray>
#include <QString>

#include <functional>

namespace killedsaves {

enum class Outcome {
    Killed,    // stopped at the chosen system call, before the system made it, and killed there
    Finished,  // the save made fewer calls than that, and ended saying it saved
    Failed,    // the save made fewer calls than that, and ended saying it did not save
};

// Runs save in a child process and kills the child as it makes its call-th system call (counted
// from 0). A kill at each call in turn, until one finishes, covers every moment of the save.
Outcome KillAtCall(const std::function<bool()>& save, int call);

// Runs save killed at each of its system calls in turn; after each kill calls check(call). Returns
// the number of kills.
int KillAtEveryCall(const std::function<bool()>& save, const std::function<void(int call)>& check);

// What a named save onto target leaves when it is killed with its bytes written: its temporary
// file's path.
QString LeaveKilledSave(const QString& target, const QByteArray& bytes);

}  // namespace killedsaves
