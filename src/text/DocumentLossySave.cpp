// After a save that could not encode every character: the text takes what the file now holds in their place, so
// that what is shown is what was written.
#include "Document.h"

#include <QHash>
#include <QStringList>

#include <new>
#include <optional>
#include <vector>

#include "PluralText.h"
#include "Prompter.h"
#include "ShownName.h"
#include "SpliceBatch.h"

namespace {
// Units encoded at a time to find the stretches that hold such characters.
constexpr int64_t ScanUnits = 4096;
// At most this many of them are named in a message.
constexpr int NamedChars = 20;

struct Unwritten
{
    int64_t pos = 0;
    int length = 0;     // units of the character in the text
    QString written;    // what the file holds in its place, read back
};
} // namespace

bool Document::adoptWrittenText(qint64 unwritten)
{
    if (unwritten <= 0)
        return true;
    std::vector<Unwritten> found;
    // The same character is looked up once: with its written form, or without one when the codec takes it.
    QHash<char32_t, std::optional<QString>> known;
    const int64_t length = m_buffer->size();
    bool complete = true;
    try {
        for (int64_t from = 0; from < length && qint64(found.size()) < unwritten;) {
            int64_t n = std::min(ScanUnits, length - from);
            // Never between the halves of a surrogate pair.
            if (from + n < length && QChar::isHighSurrogate(m_buffer->charAt(from + n - 1))
                && QChar::isLowSurrogate(m_buffer->charAt(from + n)))
                ++n;
            const QString piece = getText(*m_buffer, from, n);
            qsizetype invalid = 0;
            m_codec.encode(piece, &invalid);
            for (qsizetype i = 0; invalid > 0 && i < piece.size();) {
                const qsizetype len = piece[i].isHighSurrogate() && i + 1 < piece.size() && piece[i + 1].isLowSurrogate()
                                          ? 2
                                          : 1;
                const QStringView ch = QStringView(piece).mid(i, len);
                if (len == 1 && ch[0].isHighSurrogate() && from + i + 1 == length && !m_codec.isUtf16()) {
                    // The last unit of the text, half a pair: the save writes "?" for it.
                    found.push_back(Unwritten{from + i, 1, m_codec.decode(m_codec.encode(QStringView(u"?")))});
                    --invalid;
                } else if (ch[0].unicode() >= 0x80) {
                    const char32_t key = len == 2 ? QChar::surrogateToUcs4(ch[0], ch[1]) : char32_t(ch[0].unicode());
                    auto it = known.find(key);
                    if (it == known.end()) {
                        qsizetype bad = 0;
                        const QByteArray bytes = m_codec.encode(ch, &bad);
                        it = known.insert(key, bad > 0 ? std::optional<QString>(m_codec.decode(bytes)) : std::nullopt);
                    }
                    if (it.value()) {
                        found.push_back(Unwritten{from + i, int(len), *it.value()});
                        --invalid;
                    }
                }
                i += len;
            }
            from += n;
        }
    } catch (const std::bad_alloc &) {
        complete = false;
    }
    // Only when every one was found: a text that shows some of them replaced and not the others would show
    // neither what is in the file nor what was typed.
    if (complete && qint64(found.size()) == unwritten) {
        const int64_t expected = length + [&] {
            int64_t d = 0;
            for (const Unwritten &u : found)
                d += u.written.size() - u.length;
            return d;
        }();
        {
            SpliceBatch batch(*m_buffer, int64_t(found.size()), int64_t(found.size()));
            for (const Unwritten &u : found)
                batch.replace(int(u.pos), u.length, u.written);
            batch.commit();
        }
        updateOtherViews(nullptr);
        if (m_buffer->size() == expected)
            return true;
    }

    QStringList names;
    for (const Unwritten &u : found) {
        const QString ch = getText(*m_buffer, u.pos, u.length);
        if (!names.contains(ch))
            names << ch;
        if (names.size() == NamedChars) {
            names << QStringLiteral("…");
            break;
        }
    }
    QString text = PluralText::pick(unwritten,
                                    tr("%1 was saved in %2, but %n character could not be written in it; the file "
                                       "holds a substitute in its place."),
                                    tr("%1 was saved in %2, but %n characters could not be written in it; the file "
                                       "holds a substitute in their place."))
                       .arg(ShownName::of(m_fullPath), QString::fromLatin1(m_codec.name()));
    if (!names.isEmpty())
        text += QLatin1Char('\n') + tr("Characters lost on disk: %1").arg(names.join(QLatin1Char(' ')));
    text += QLatin1Char('\n') + tr("The text still shows them and stays unsaved.");
    Prompter::warning(text);
    return false;
}
