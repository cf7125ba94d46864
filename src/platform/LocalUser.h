#pragma once

#include <QString>
#include <QtGlobal>

// The user this process runs as: for names that must differ between users sharing a machine, and to check who is
// at the other end of a local socket before handing it anything.
class LocalUser
{
public:
    // The numeric user id as decimal text.
    static QString id();
    // True when the process at the other end of the connected local socket runs as this user (effective id).
    static bool isPeerSameUser(qintptr socketDescriptor);
};
