#pragma once

#include <QString>
#include <QStringList>

#include <csignal>
#include <functional>

#include <sys/resource.h>

#include "Document.h"
#include "IsolatedChild.h"
#include "ScriptedPrompter.h"

// Saves cut off on purpose in a child process (see IsolatedChild), so that what a crash leaves behind can be looked at.
namespace SaveInChild {

// The body of a child: loads file, lets prepare change the text and arrange how the save ends, saves, and reports
// "saved=0" or "saved=1" and the messages. A line from prepare stops the child short of the save and is its report.
inline QStringList editAndSave(const QString &file, const std::function<QString(Document &)> &prepare)
{
    ScriptedPrompter prompter;
    Document doc;
    if (!doc.load(file))
        return QStringList{QStringLiteral("load failed")};
    const QString stop = prepare(doc);
    if (!stop.isEmpty())
        return QStringList{stop};
    return QStringList{QStringLiteral("saved=%1").arg(doc.save())} + prompter.texts();
}

// In a child: a write past limit bytes ends it, as the system's default does, without leaving a core file.
inline void dieAtFileSizeLimit(rlim_t limit)
{
    const rlimit noCore {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit size {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    std::signal(SIGXFSZ, SIG_DFL);
}

// The child was set up and died before its body reported.
inline bool died(const IsolatedChild::Result &result)
{
    return result.skipped.isEmpty() && result.report.size() == 1
           && result.report[0].startsWith(QLatin1String("child ended"));
}

// What came back from the child, for the message of a failed check.
inline QString reportOf(const IsolatedChild::Result &result)
{
    return result.skipped + result.report.join(QLatin1Char('|'));
}

} // namespace SaveInChild
