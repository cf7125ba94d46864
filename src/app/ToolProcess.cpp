/*
 * Runs one external command at a time through a single QProcess, made on first use and reused. run
 * resets the state of each command: decoders, the first flag and the stopped flag. Output of each
 * channel is decoded through deliver. onFinished, or onErrorOccurred for a start failure, ends the
 * command, flushes or drops the decoders and emits message and finished. kill marks the stop as
 * wanted, so the end is reported as stopped and not as a crash.
 */
#include "ToolProcess.h"

#include <QTextDecoder>

#include "ProcessArguments.h"
#include "ProcessGroup.h"
#include "Prompter.h"
#include "TextCodec.h"

ToolProcess::ToolProcess(QObject *parent)
    : QObject(parent)
{
}

ToolProcess::~ToolProcess()
{
    // Nothing is reported from here: the owner is going too.
    if (m_process)
        m_process->disconnect(this);
    kill();
}

bool ToolProcess::isRunning() const
{
    return m_active;
}

bool ToolProcess::start(const QString &commandLine, const QString &workingDirectory)
{
    // A blank line gives no arguments and is refused before anything is asked or stopped.
    QStringList arguments = ProcessArguments::split(commandLine);
    if (arguments.isEmpty()) {
        Q_EMIT message(tr("The command line names no program."));
        return false;
    }
    const QString program = arguments.takeFirst();
    return run(program, arguments, commandLine, workingDirectory);
}

bool ToolProcess::startShell(const QString &commandLine, const QString &workingDirectory)
{
    // The whole line is one argument to the shell, so quoting and pipes are the shell's to read.
    return run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine}, commandLine, workingDirectory);
}

bool ToolProcess::run(const QString &program, const QStringList &arguments, const QString &commandLine,
                      const QString &workingDirectory)
{
    if (m_active) {
        // A command that never ends would otherwise hold the one slot until the program ends.
        const int answer = Prompter::question(
            tr("\"%1\" is still running.\nStop it and run \"%2\" ?").arg(m_commandLine, commandLine),
            Prompter::Yes | Prompter::No, Prompter::No);
        if (answer != Prompter::Yes) {
            Q_EMIT message(tr("\"%1\" is still running; \"%2\" was not started.").arg(m_commandLine, commandLine));
            return false;
        }
        kill();
        // kill waits at most five seconds; if onFinished has not cleared m_active by then, the new
        // command is refused rather than run beside the old one.
        if (m_active) {
            Q_EMIT message(tr("\"%1\" could not be stopped; \"%2\" was not started.").arg(m_commandLine, commandLine));
            return false;
        }
    }
    // The group setup and the four connections are made once and kept for every later command.
    if (!m_process) {
        m_process = new QProcess(this);
        ProcessGroup::startAsLeader(*m_process);
        connect(m_process, &QProcess::readyReadStandardOutput, this, &ToolProcess::readyReadStandardOutput);
        connect(m_process, &QProcess::readyReadStandardError, this, &ToolProcess::readyReadStandardError);
        connect(m_process, &QProcess::finished, this, &ToolProcess::onFinished);
        connect(m_process, &QProcess::errorOccurred, this, &ToolProcess::onErrorOccurred);
    }
    // Output in the encoding of the system's commands.
    const TextCodec codec = TextCodec::forLocale().value_or(TextCodec());
    // Fresh decoders for each command, so a partial character left by the last command cannot run
    // into this one's output.
    m_outDecoder = codec.makeDecoder();
    m_errDecoder = codec.makeDecoder();
    m_commandLine = commandLine;
    m_first = true;
    m_stopped = false;
    // Set before start, so onErrorOccurred and onFinished find this command active whenever they
    // are called.
    m_active = true;
    m_process->setWorkingDirectory(workingDirectory);
    m_process->start(program, arguments);
    // Standard input is closed at once: the command reads the end of input.
    m_process->closeWriteChannel();
    return true;
}

void ToolProcess::kill()
{
    // With no process, or one already ended, m_stopped is left as it is.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // Set before killing, so onFinished, called during waitForFinished, reports "stopped".
    m_stopped = true;
    // The whole group: a shell killed alone would leave its pipeline writing on.
    ProcessGroup::killGroup(m_process->processId());
    m_process->kill();
    // The result of the wait is not checked; m_active tells the caller whether the end arrived.
    m_process->waitForFinished(5000);
}

void ToolProcess::deliver(QTextDecoder &decoder, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // The decoder holds back an incomplete multibyte sequence for the next read, so text can be
    // empty even when bytes came.
    const QString text = decoder.toUnicode(bytes);
    if (text.isEmpty())
        return;
    // m_first is shared by both channels, so only the command's first text from either channel is
    // marked first.
    const bool first = m_first;
    m_first = false;
    Q_EMIT output(text, first);
}

void ToolProcess::readyReadStandardOutput()
{
    if (m_outDecoder)
        deliver(*m_outDecoder, m_process->readAllStandardOutput());
}

void ToolProcess::readyReadStandardError()
{
    if (m_errDecoder)
        deliver(*m_errDecoder, m_process->readAllStandardError());
}

void ToolProcess::flushDecoders()
{
    // Reads what is left on both channels before the decoders go.
    readyReadStandardOutput();
    readyReadStandardError();
    // A character cut off by the end of the output is shown as such rather than dropped.
    for (QTextDecoder *d : {m_outDecoder.get(), m_errDecoder.get()}) {
        if (d && d->needsMoreData()) {
            const bool first = m_first;
            m_first = false;
            Q_EMIT output(QString(QChar::ReplacementCharacter), first);
        }
    }
    // With the decoders gone, a late readyRead finds no decoder and reads nothing.
    m_outDecoder.reset();
    m_errDecoder.reset();
}

void ToolProcess::onFinished(int exitCode, QProcess::ExitStatus status)
{
    // An end already handled is ignored, such as one after a start failure cleared m_active.
    if (!m_active)
        return;
    flushDecoders();
    m_active = false;
    const bool ok = status == QProcess::NormalExit && exitCode == 0;
    // A wanted stop is checked first, since a killed process ends with a crash exit status.
    if (m_stopped)
        Q_EMIT message(tr("\"%1\" was stopped.").arg(m_commandLine));
    else if (status != QProcess::NormalExit)
        Q_EMIT message(tr("\"%1\" crashed.").arg(m_commandLine));
    else if (exitCode != 0)
        Q_EMIT message(tr("\"%1\" ended with exit code %2.").arg(m_commandLine).arg(exitCode));
    Q_EMIT finished(ok);
}

void ToolProcess::onErrorOccurred(QProcess::ProcessError error)
{
    // A program that cannot start never reports its end.
    if (error != QProcess::FailedToStart || !m_active)
        return;
    m_active = false;
    // Dropped unflushed: nothing was read from a program that never started.
    m_outDecoder.reset();
    m_errDecoder.reset();
    Q_EMIT message(tr("Cannot start \"%1\": %2").arg(m_commandLine, m_process->errorString()));
    Q_EMIT finished(false);
}
