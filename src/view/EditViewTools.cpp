// View tools of the Tools menu (token count, dump) and the links that a tag jump follows from HTML and C++ lines.
#include "EditView.h"

#include <QDir>
#include <QFileInfo>

#include "Buffer.h"
#include "Document.h"
#include "GlobalSettings.h"
#include "LineTable.h"
#include "Prompter.h"
#include "ShownName.h"
#include "TextCursor.h"
#include "Tokenizer.h"
#include "TypeSettings.h"

namespace {
// A dump writes about five characters per unit: beyond this many units the user is asked first.
constexpr int DumpAskUnits = 1 << 20;
// The dump goes to the output in pieces of about this many characters.
constexpr int DumpPiece = 1 << 20;

// The text of a string token without its quotes; empty when it is not closed by the quote it opens with.
QString unquoted(const QString &token)
{
    if (token.size() < 2 || token.back() != token.front())
        return QString();
    return token.mid(1, token.size() - 2);
}
}

void EditView::countTokenNumber()
{
    if (!m_document)
        return;
    int from = 0;
    int end = textLength();
    if (hasSelection()) {
        from = m_textCursor->selectionBegin();
        end = m_textCursor->selectionEnd();
    }
    const QString lineComment = m_typeSettings->text(TypeSettings::Text::LineComment);
    const QString blockBegin = m_typeSettings->text(TypeSettings::Text::BlockCommentBeg);
    const QString blockEnd = m_typeSettings->text(TypeSettings::Text::BlockCommentEnd);
    const QString type = typeName();
    const bool skipBraces = type == QLatin1String("CPP") || type == QLatin1String("C#") || type == QLatin1String("JAVA")
                            || type == QLatin1String("JS") || type == QLatin1String("PHP");
    int count = 0;
    for (Tokenizer t(buffer(), from, end); t.kind() != TokenKind::End; t.nextToken()) {
        if (skipBraces && (t.is(u'{') || t.is(u'}')))
            continue;
        if (!lineComment.isEmpty() && t.is(lineComment)) {
            t.skipLine();
            continue;
        }
        if (!blockBegin.isEmpty() && t.is(blockBegin)) {
            while (t.nextToken() != TokenKind::End && !t.is(blockEnd)) {
            }
            continue;
        }
        ++count;
    }
    const QString text = tr("count of Token = %1").arg(count);
    emit showMessage(text, 0);
    emit doOutput(text + QLatin1Char('\n'));
}

void EditView::dump()
{
    if (!m_document)
        return;
    Buffer *b = buffer();
    const int n = textLength();
    if (n > DumpAskUnits
        && Prompter::question(tr("The text is larger than 1 MB; its dump will be about five times as large. Dump "
                                 "it?"),
                              Prompter::Yes | Prompter::No, Prompter::No)
               != Prompter::Yes)
        return;
    const QByteArray codec = m_document->codecName();
    QString out = QStringLiteral("encoding = %1\n").arg(codec.isEmpty() ? QStringLiteral("UTF-8") : QString::fromLatin1(codec));
    out += QStringLiteral("BOM length = %1\n").arg(m_document->bomLength());
    auto flushIfLong = [this, &out] {
        if (out.size() >= DumpPiece) {
            emit doOutput(out);
            out.clear();
        }
    };
    static const char16_t hex[] = u"0123456789abcdef";
    for (int i = 0; i < n; ++i) {
        const char16_t c = b->charAt(i);
        const char16_t unit[5] = {hex[c >> 12], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15], u' '};
        out.append(reinterpret_cast<const QChar *>(unit), 5);
        if (i % 16 == 15) {
            out += QLatin1Char('\n');
            flushIfLong();
        }
    }
    // The last line, shorter or empty, ends too.
    out += QLatin1Char('\n');
    const LineTable &lines = b->lineTable();
    out += QStringLiteral("lineCount = %1\n").arg(lines.count() - 1);
    for (int j = 0; j < lines.count(); ++j) {
        out += QString::number(j + 1);
        out += QLatin1String(": ");
        out += QString::number(lines.start(j));
        out += QLatin1Char('\n');
        flushIfLong();
    }
    out += QStringLiteral("curpos = %1, anchor = %2\n").arg(m_textCursor->position()).arg(m_textCursor->anchor());
    emit doOutput(out);
}

// ---------------------------------------------------------------------------------------------------------------
// Links of HTML and C++ lines

QString EditView::linkTarget(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    QString target = path;
    // A relative link or include is relative to the document, as a browser and a compiler read it.
    if (QFileInfo(path).isRelative() && !fullPath().isEmpty())
        target = QFileInfo(fullPath()).dir().filePath(path);
    return QFileInfo(target).isFile() ? target : QString();
}

void EditView::followLinkAtLine(int line)
{
    const QString type = typeName();
    const bool html = type == QLatin1String("HTML");
    if (!html && type != QLatin1String("CPP"))
        return;
    Buffer *b = buffer();
    Tokenizer t(b, lineStartPosition(line), lineTextEnd(line));
    QString path;
    bool found = false;
    if (html) {
        // A token that ends a failed match is looked at again from the top.
        while (t.kind() != TokenKind::End) {
            if (!t.is(u"href")) {
                t.nextToken();
                continue;
            }
            if (t.nextToken() != TokenKind::Symbol || !t.is(u'='))
                continue;
            if (t.nextToken() != TokenKind::String)
                continue;
            path = unquoted(t.text());
            found = true;
            break;
        }
        // The fragment and the query name no file; at the start they are the whole link.
        for (QChar cut : {QLatin1Char('#'), QLatin1Char('?')}) {
            const qsizetype at = path.indexOf(cut);
            if (at > 0)
                path.truncate(at);
        }
        const QString root = globalSettings() ? globalSettings()->text(GlobalSettings::Text::htdocsRoot) : QString();
        if (!root.isEmpty() && path.startsWith(QLatin1Char('/')))
            path = root + (root.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + path;
    } else {
        if (t.is(u'#') && t.nextToken() == TokenKind::Identifier && t.is(u"include")
            && t.nextToken() == TokenKind::String) {
            path = unquoted(t.text());
            found = true;
        }
    }
    if (!found || path.isEmpty())
        return;
    const QString target = linkTarget(path);
    if (target.isEmpty()) {
        emit showMessage(tr("'%1' was not found.").arg(ShownName::of(path)), 3000);
        return;
    }
    emit openFile(target);
}
