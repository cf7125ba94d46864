#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Runs part of a test in a child process of its own and hands back what it reports. The child
// may get a small file system mounted for it alone (in a mount namespace of its own, inside a
// user namespace when not run as root) and may give up its capabilities, so that full disks
// and folders that root may not write can be tried without changing the machine.
class IsolatedChild
{
public:
    struct Options
    {
        // A tmpfs of this many bytes is mounted on mountPoint (an existing folder); 0 for none.
        qint64 tmpfsBytes = 0;
        QString mountPoint;
        // After setup: no capabilities at all, so that even root is held to the file modes.
        bool dropCapabilities = false;
        // At most this many files and folders on the tmpfs, its root included; 0 for the system's default.
        qint64 tmpfsInodes = 0;
    };
    struct Result
    {
        // Empty when the child ran; otherwise why it could not be set up (the test skips).
        QString skipped;
        QStringList report;
    };

    // setup runs in the child first, then body, whose lines come back as report; a crash or
    // an unexpected end gives a report of one line that says so.
    static Result run(const Options &options, const std::function<void()> &setup,
                      const std::function<QStringList()> &body);
};
