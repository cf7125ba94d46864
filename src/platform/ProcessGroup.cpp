#include "ProcessGroup.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

void ProcessGroup::startAsLeader(QProcess &process)
{
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

bool ProcessGroup::killGroup(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(-pid_t(pid), SIGKILL) == 0;
}
