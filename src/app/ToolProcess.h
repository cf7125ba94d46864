#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

class QTextDecoder;

// The one process that runs the user's external commands, ctags and the ex shell command, one at a time. Its
// standard input is closed at once (a command that reads it gets the end of input, and cannot hold the only
// process slot); its output is decoded as it arrives, one decoding state per channel for the whole command, so
// that a character split between two reads comes out whole. It dies with its owner.
class ToolProcess : public QObject
{
    Q_OBJECT

public:
    explicit ToolProcess(QObject *parent = nullptr);
    ~ToolProcess() override;

    bool isRunning() const;
    // Runs the program that the command line names with its arguments, split as ProcessArguments::split does;
    // no shell sees the line. While a command still runs, asks whether to stop it: Yes stops it and goes on, No
    // keeps it and gives false with a message. False, with a message, when the line names no program.
    bool start(const QString &commandLine, const QString &workingDirectory = QString());
    // Runs the line through "sh -c": for the ex shell command, whose job is to run a line of the shell.
    bool startShell(const QString &commandLine, const QString &workingDirectory = QString());
    // Ends a running command, with whatever it started, and waits for it.
    void kill();
    QString commandLine() const { return m_commandLine; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }

Q_SIGNALS:
    // Text of standard output or error; first is true for the first text of a command.
    void output(const QString &text, bool first);
    // The command ended; ok when it exited normally with code 0.
    void finished(bool ok);
    // What the status bar says about a refused, failed or unsuccessful command.
    void message(const QString &text);

private Q_SLOTS:
    void readyReadStandardOutput();
    void readyReadStandardError();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess::ProcessError error);

private:
    bool run(const QString &program, const QStringList &arguments, const QString &commandLine,
             const QString &workingDirectory);
    void deliver(QTextDecoder &decoder, const QByteArray &bytes);
    void flushDecoders();

    QProcess *m_process = nullptr;
    std::unique_ptr<QTextDecoder> m_outDecoder;
    std::unique_ptr<QTextDecoder> m_errDecoder;
    QString m_commandLine;
    bool m_first = true;
    bool m_active = false;
    // The running command was stopped on purpose: its end is no crash.
    bool m_stopped = false;
};
