#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class EditView;
class MainWindow;
class QTextStream;
class ViEngine;

// Runs one test script of vi keys and ex command lines against a "Test" tab and checks the text and the cursor.
// Script lines: '<' a line of the test text, '>' a line the text must hold, '/' or '?' a search, anything else a
// command line of tokens: = line column (a cursor check), "keys" (typed; "" is one double quote), a number (one
// key code), ':' the rest is an ex command line, U+2190 the Left key; ';' and '#' start a comment.
// Each check prints '.' or 'F'; the end prints the counts and the failures.
class ViTestRunner
{
public:
    using Output = std::function<void(const QString &text)>;
    struct Failure
    {
        QString fileName;
        QString message;
        int lineNumber = 0;
    };

    // Scripts are read whole; a larger one is refused.
    static constexpr qint64 MaxScriptBytes = 4 << 20;

    ViTestRunner(MainWindow *window, ViEngine *engine, const QString &fileName);

    void setOutput(Output output) { m_output = std::move(output); }
    void run();

    int testedCount() const { return m_testedCount; }
    int failedCount() const { return m_failedCount; }
    const std::vector<Failure> &failures() const { return m_failures; }
    // The script could be read (a run that could not open it tested nothing).
    bool opened() const { return m_opened; }
    // The current line of the script failed (a command refused during the run); the run goes on.
    void failLine(const QString &message) { check(false, message); }
    // The script's text: a regular file of at most MaxScriptBytes, opened without blocking; false with why.
    static bool readScript(const QString &fileName, QString &text, QString &why);

private:
    bool readLine(QTextStream &in);
    void loadTestText(QTextStream &in);
    bool checkText(QTextStream &in);
    void checkCursor();
    QString readQuoted();
    int readNumber();
    void skipBlanks();
    void runCommandLine();
    // Keys as typed: each one sees the view's selection as it stands when it arrives.
    void feedKeys(const QString &keys);
    bool hasSelection() const;
    void check(bool ok, const QString &message);
    void output(const QString &text);

    MainWindow *m_window;
    ViEngine *m_engine;
    QString m_fileName;
    int m_lineNumber = 0;
    int m_testedCount = 0;
    int m_failedCount = 0;
    QString m_line;
    int m_index = 0;
    std::vector<Failure> m_failures;
    QPointer<EditView> m_view;
    Output m_output;
    bool m_opened = false;
};
