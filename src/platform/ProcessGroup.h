#pragma once

#include <QtGlobal>

class QProcess;

// A command started for the user runs in a process group of its own, so that stopping it also stops what it
// started: the programs of a shell's pipeline, a background job.
class ProcessGroup
{
public:
    // The process, when it starts, leads a new group (before it runs the program).
    static void startAsLeader(QProcess &process);
    // Kills every process of the group that pid leads; false when there is none.
    static bool killGroup(qint64 pid);
};
