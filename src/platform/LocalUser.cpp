/*
 * Gives the process's user id and checks a local socket's peer against it, using SO_PEERCRED where
 * the system defines it and getpeereid otherwise.
 */
#include "LocalUser.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

QString LocalUser::id()
{
    return QString::number(static_cast<qulonglong>(::getuid()));
}

bool LocalUser::isPeerSameUser(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return false;
#if defined(SO_PEERCRED)
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // A failed call, or credentials of another size, counts as a different user.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(socketDescriptor), &uid, &gid) != 0)
        return false;
    return uid == ::geteuid();
#endif
}
