/*
 * Runs a vi test script against the main window's editor view. run reads the script as UTF-8 and
 * walks it line by line: "<" lines load the text under test, ">" lines compare it line by line,
 * and "/" and "?" lines search. Any other line is read one character at a time as quoted keys, key
 * codes, cursor checks or an ex command. Each check prints "." or "F" through the output callback,
 * and failures are listed with file and script line at the end. The loop stops once m_view becomes
 * null.
 */
#include "ViTestRunner.h"

#include <QDebug>
#include <QIODevice>
#include <QTextStream>

#include <algorithm>

#include "Buffer.h"
#include "Document.h"
#include "EditView.h"
#include "MainWindow.h"
#include "ReadOnlyFile.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "ViEngine.h"

namespace {
// This character in a command line moves the view's cursor left through the window, not by a key
// sent to the engine.
constexpr char16_t LeftArrow = 0x2190;

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Gives -1 for any character that is not a hex digit, which ends a hex number in readNumber.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}
} // namespace

ViTestRunner::ViTestRunner(MainWindow *window, ViEngine *engine, const QString &fileName)
    : m_window(window)
    , m_engine(engine)
    , m_fileName(fileName)
{
}

void ViTestRunner::output(const QString &text)
{
    if (m_output)
        m_output(text);
}

bool ViTestRunner::readLine(QTextStream &in)
{
    if (in.atEnd())
        return false;
    m_line = in.readLine();
    // Counts the lines read, so a check reports the script line that was current when it ran.
    ++m_lineNumber;
    return true;
}

bool ViTestRunner::hasSelection() const
{
    return m_view && m_view->hasSelection();
}

void ViTestRunner::check(bool ok, const QString &message)
{
    ++m_testedCount;
    if (ok) {
        output(QStringLiteral("."));
        return;
    }
    ++m_failedCount;
    output(QStringLiteral("F"));
    // A failure keeps its message with the file name and the current script line.
    m_failures.push_back({m_fileName, message, m_lineNumber});
}

void ViTestRunner::run()
{
    if (m_fileName.isEmpty()) {
        output(QStringLiteral("need fileName.\n"));
        output(QStringLiteral("usage: test <testFileName>\n"));
        return;
    }
    // A null view is reported with the same message as an unreadable file, with an empty reason.
    m_view = m_window->beginViTest(this);
    TypeSettings *typeSettings = m_view ? m_view->typeSettings() : nullptr;
    // Saved so that run can put the font back after the script.
    const QString fontName = typeSettings ? typeSettings->text(TypeSettings::Text::FontName) : QString();
    QString script;
    QString why;
    if (!m_view || !readScript(m_fileName, script, why)) {
        output(QStringLiteral("can't open '%1': %2.\n").arg(m_fileName, why));
        m_window->endViTest();
        return;
    }
    m_opened = true;
    QTextStream in(&script, QIODevice::ReadOnly);
    m_engine->setMode(ViEngine::Command);
    m_lineNumber = m_testedCount = m_failedCount = 0;

    // A "<" or ">" block ends by reading the line after it; pending makes the loop handle that
    // line instead of reading a new one.
    bool pending = false;
    while (m_view && (pending || readLine(in))) {
        pending = false;
        if (m_line.isEmpty())
            continue;
        const QChar first = m_line.at(0);
        if (first == u'<') {
            loadTestText(in);
            pending = true;
        } else if (first == u'>') {
            pending = checkText(in);
        } else if (first == u'/' || first == u'?') {
            m_window->setRegExpForSearchLine();
            // The rest of the line is the pattern; the flag is true for "/" and false for "?".
            m_engine->runTextCommand(m_line.mid(1), first == u'/');
        } else {
            runCommandLine();
        }
    }
    qDebug() << "test finished.";
    output(QStringLiteral("\n"));
    output(QStringLiteral("%1 failed / %2 tested.\n").arg(m_failedCount).arg(m_testedCount));
    for (const Failure &f : m_failures)
        output(QStringLiteral("\"%1\"(%2):%3\n").arg(f.fileName).arg(f.lineNumber).arg(f.message));

    // Both the mode and the previous mode are set to Command, whatever mode the script left.
    m_engine->setMode(ViEngine::Command);
    m_engine->setPrevMode(ViEngine::Command);
    m_window->endViTest();
    // A script may have changed the font of its type.
    if (typeSettings && typeSettings->text(TypeSettings::Text::FontName) != fontName) {
        typeSettings->setText(TypeSettings::Text::FontName, fontName);
        if (m_view)
            m_view->updateFont();
    }
}

bool ViTestRunner::readScript(const QString &fileName, QString &text, QString &why)
{
    QByteArray bytes;
    // The read is capped at MaxScriptBytes; on failure why holds the reason that run prints.
    if (!ReadOnlyFile::readAll(fileName, MaxScriptBytes, bytes, &why))
        return false;
    // Scripts hold keys beyond ASCII (the Left arrow); they are UTF-8 whatever the locale.
    text = QString::fromUtf8(bytes);
    // A leading byte order mark is dropped so that the first line's command character is seen.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return true;
}

void ViTestRunner::loadTestText(QTextStream &in)
{
    Buffer *b = m_view->buffer();
    m_view->clearSelection();
    // Each test text replaces the whole of the previous one.
    if (b->size() > 0)
        b->deleteText(0, int(b->size()));
    m_view->updateView();
    // The text is put in with LF breaks; lines the keys add get the same.
    m_view->document()->setNewLineCode(LF);
    // Each "<" line gives one text line without its "<", plus LF; for example "<abc" then "<" give
    // "abc\n\n". The block ends at the first line not starting with "<", which stays in m_line; at
    // the end of the script m_line is cleared.
    QString text = m_line.mid(1) + QLatin1Char('\n');
    for (;;) {
        if (!readLine(in)) {
            m_line.clear();
            break;
        }
        if (m_line.isEmpty() || m_line.at(0) != u'<')
            break;
        text += m_line.mid(1) + QLatin1Char('\n');
    }
    m_view->setCursorPosition(0, false);
    m_view->insertText(text);
    m_view->setCursorPosition(0, false);
    // With the history cleared, the script's undo cannot take out the loaded text.
    b->clearUndo();
}

bool ViTestRunner::checkText(QTextStream &in)
{
    const Buffer *b = m_view->buffer();
    const int n = b->lineCount();
    int i = 0;
    // Each ">" line is matched against the buffer line at the same place, counted from the first.
    // Trailing white space is cut from the buffer line only, so "ab  " in the buffer matches
    // ">ab".
    while (m_line.startsWith(QLatin1Char('>'))) {
        const QString expected = m_line.mid(1);
        if (i >= n) {
            // Each expected line beyond the text is a failure of its own.
            check(false, QStringLiteral("'%1' expected, but the text has no line %2.").arg(expected).arg(i + 1));
        } else {
            QString actual = m_view->lineText(i);
            while (!actual.isEmpty() && actual.back().isSpace())
                actual.chop(1);
            check(actual == expected, QStringLiteral("'%1' expected, but '%2'.").arg(expected, actual));
        }
        ++i;
        if (!readLine(in)) {
            m_line.clear();
            break;
        }
    }
    // Each buffer line beyond the expected ones fails on its own.
    for (; i < n; ++i)
        check(false, QStringLiteral("'%1' is NOT expected.").arg(m_view->lineText(i)));
    return true;
}

void ViTestRunner::checkCursor()
{
    // Both numbers are read even if the view is gone, so m_index moves past them. Line is counted
    // from 1 and column from the line start, from 0; "=2 3" passes with the cursor on the fourth
    // character of the second line.
    const int line = readNumber();
    const int column = readNumber();
    if (!m_view)
        return;
    const int pos = m_view->cursorPosition();
    const int actualLine = m_view->positionToLine(pos) + 1;
    const int actualColumn = pos - m_view->lineStartPosition(actualLine - 1);
    const bool ok = actualLine == line && actualColumn == column;
    if (!ok)
        qDebug() << "failed at checkCursor()";
    check(ok, QStringLiteral("cursor pos %1 %2 expected, but %3 %4 actually.")
                  .arg(line)
                  .arg(column)
                  .arg(actualLine)
                  .arg(actualColumn));
}

void ViTestRunner::runCommandLine()
{
    // ";", "#" and "/" end the line as a comment, and ":" hands the rest of the line to the ex
    // command. Characters with no meaning here are skipped.
    m_index = 0;
    while (m_view && m_index < m_line.size()) {
        const QChar c = m_line.at(m_index++);
        switch (c.unicode()) {
        case u';':
        case u'#':
        case u'/':
            return;
        case u'=':
            checkCursor();
            break;
        case u'"':
            feedKeys(readQuoted());
            break;
        case u':':
            m_window->doExCommand(m_line.mid(m_index), false);
            return;
        case LeftArrow:
            m_window->testViewCursorLeft();
            break;
        default:
            if (c >= u'0' && c <= u'9') {
                // Puts the digit back so that readNumber reads the whole number, decimal or "0x"
                // hex; "0x1b" gives 27.
                --m_index;
                const int code = readNumber();
                // ushort keeps only the low 16 bits of a larger code.
                m_engine->processKey(ushort(code), hasSelection());
            }
            break;
        }
    }
}

void ViTestRunner::feedKeys(const QString &keys)
{
    for (int i = 0; i < keys.size() && m_view; ++i) {
        // In CommandLine mode, the keys up to and including the next CR or LF go in one call, and
        // an LF right after a CR goes with it. With no break, the rest of the keys go.
        if (m_engine->m_mode == ViEngine::CommandLine) {
            // The line runs up to its break, as when it is typed and Enter pressed.
            int end = i;
            while (end < keys.size() && !isLineBreak(keys.at(end)))
                ++end;
            if (end + 1 < keys.size() && keys.at(end) == u'\r' && keys.at(end + 1) == u'\n')
                ++end;
            m_engine->processKeys(keys.mid(i, end + 1 - i), hasSelection());
            i = end;
            continue;
        }
        if (m_engine->m_mode == ViEngine::Insert) {
            // Typed text up to the next Esc is one insertion.
            qsizetype esc = keys.indexOf(QChar(ViEngine::Esc), i);
            if (esc < 0)
                esc = keys.size();
            if (esc > i) {
                m_engine->processKeys(keys.mid(i, esc - i), hasSelection());
                i = int(esc) - 1;
                continue;
            }
        }
        // Other keys go one at a time, so each one meets the mode the one before it left.
        m_engine->processKeys(QString(keys.at(i)), hasSelection());
    }
}

QString ViTestRunner::readQuoted()
{
    // Reads up to the closing quote, where a doubled quote stands for one; "a""b" gives a"b. An
    // unclosed quote takes the rest of the line.
    QString keys;
    while (m_index < m_line.size()) {
        const QChar c = m_line.at(m_index++);
        if (c != u'"') {
            keys += c;
            continue;
        }
        if (m_index < m_line.size() && m_line.at(m_index) == u'"') {
            keys += c;
            ++m_index;
            continue;
        }
        break;
    }
    return keys;
}

int ViTestRunner::readNumber()
{
    skipBlanks();
    // Values stop growing at INT32_MAX, so a long number cannot overflow, and no digits give 0.
    // Blanks on both sides are skipped, so "=2 3" reads as two numbers.
    int64_t value = 0;
    if (m_index + 1 < m_line.size() && m_line.at(m_index) == u'0'
        && (m_line.at(m_index + 1) == u'x' || m_line.at(m_index + 1) == u'X')) {
        m_index += 2;
        while (m_index < m_line.size() && hexDigit(m_line.at(m_index)) >= 0) {
            value = std::min<int64_t>(value * 16 + hexDigit(m_line.at(m_index)), INT32_MAX);
            ++m_index;
        }
    } else {
        while (m_index < m_line.size() && m_line.at(m_index) >= u'0' && m_line.at(m_index) <= u'9') {
            value = std::min<int64_t>(value * 10 + (m_line.at(m_index).unicode() - u'0'), INT32_MAX);
            ++m_index;
        }
    }
    skipBlanks();
    return int(value);
}

void ViTestRunner::skipBlanks()
{
    while (m_index < m_line.size() && (m_line.at(m_index) == u' ' || m_line.at(m_index) == u'\t'))
        ++m_index;
}
