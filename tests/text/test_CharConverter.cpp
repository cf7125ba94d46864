// Character conversions: every unit converter as a table, the kana tables with their voiced marks, surrogate
// pairs left alone, and a seeded random model test of the range walk against a plain unit-by-unit reference
// (one undo step, no unchanged line marked, positions that follow the text).
#include <QRandomGenerator>
#include <QtTest>

#include "Buffer.h"
#include "CharConverter.h"
#include "LineFlag.h"
#include "UndoMgr.h"

using CC = CharConverter;

// Tests the character converters unit by unit, on whole ranges of a Buffer, and against a
// reference walk over random text.
class TestCharConverter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unitConverters_data();
    void unitConverters();
    void fullWidthKanaToHalfWidth_data();
    void fullWidthKanaToHalfWidth();
    void everyKatakanaComesBack();
    void halfWidthToFullWidth_data();
    void halfWidthToFullWidth();
    void surrogatePairsUntouched();
    void conversionsOfText_data();
    void conversionsOfText();
    void randomRangesAgainstReference();
    void nothingToChangeRecordsNothing();
    void touchingChangesJoinAndAllAreOneRecord();
    void largeConversionsAreMadeInPiecesAndUndoneInOne();
};

namespace {

QString contents(const Buffer &b)
{
    // The whole buffer text from position 0 to its size.
    return getText(b, 0, b.size());
}

QString units(std::initializer_list<char16_t> list)
{
    // Builds a string from raw code units, which also allows unpaired surrogates.
    QString s;
    for (char16_t c : list)
        s += QChar(c);
    return s;
}

// Columns of a fixed-width layout with TAB stops every four columns: the spaces a TAB run takes.
int fixedTabSpaces(const QString &text, int from, int to)
{
    // The column of from is found by scanning back to the previous LF or CR and then forward, each
    // TAB moving to the next multiple of 4. Each TAB in [from, to) does the same. For "ab\tx",
    // from 2 to 3: column 2 goes to 4, giving 2 spaces.
    int lineStart = from;
    while (lineStart > 0 && text[lineStart - 1] != u'\n' && text[lineStart - 1] != u'\r')
        --lineStart;
    int col = 0;
    for (int i = lineStart; i < from; ++i)
        col = text[i] == u'\t' ? (col / 4 + 1) * 4 : col + 1;
    int x = col;
    for (int i = from; i < to; ++i)
        x = (x / 4 + 1) * 4;
    return x - col;
}

CC::TabSpaces tabSpacesOf(const Buffer &b)
{
    // The lambda keeps a reference to the buffer and reads the whole text on every call. TAB
    // widths therefore come from the text as it stands at that moment.
    return [&b](int from, int to) { return fixedTabSpaces(contents(b), from, to); };
}

// The reference: the range walked position by position as the commands describe it.
QString reference(const QString &text, int from, int end, const QString &what)
{
    QString t = text;
    int pos = from;
    // Each replacement moves end by the change in length and pos past the new text, so nothing a
    // replacement makes is examined again. For "entities", "<" at 0 with end 3 becomes "&lt;",
    // with end 6 and pos 4.
    auto replace = [&](int n, const QString &with) {
        t.replace(pos, n, with);
        end += int(with.size()) - n;
        pos += int(with.size());
    };
    while (pos < end) {
        const char16_t c = t[pos].unicode();
        if (what == QLatin1String("upper")) {
            replace(1, QChar(CC::toUpper(c)));
        } else if (what == QLatin1String("zenhan") || what == QLatin1String("zenhanAll")) {
            char16_t h[2];
            // zenhanAll tries zenAsciiToHan first. A unit it changes is not offered to the kana
            // table, which can give two units.
            const char16_t a = CC::zenAsciiToHan(c);
            int n = 0;
            if (what == QLatin1String("zenhanAll") && a != c)
                replace(1, QChar(a));
            else if ((n = CC::zenKanaToHan(c, h)) > 0)
                replace(1, QString(reinterpret_cast<const QChar *>(h), n));
            else
                ++pos;
        } else if (what == QLatin1String("hanzen") || what == QLatin1String("hanzenAll")) {
            // With hanzenAll, every unit from 0x20 to 0x7E goes through hanAsciiToZen. Other units
            // in the range that hanKanaToZen covers are converted one at a time.
            if (what == QLatin1String("hanzenAll") && c >= 0x20 && c <= 0x7E) {
                replace(1, QChar(CC::hanAsciiToZen(c)));
            } else if (c >= 0xFF61 && c <= 0xFF9F) {
                const char16_t z = CC::hanKanaToZen(c);
                // The next unit joins the converted one only when it lies inside the range and
                // markedKana returns a combined unit. Both units then become one.
                const char16_t m = pos + 1 < end ? CC::markedKana(z, t[pos + 1].unicode()) : 0;
                if (m)
                    replace(2, QChar(m));
                else
                    replace(1, QChar(z));
            } else {
                ++pos;
            }
        } else if (what == QLatin1String("tabs")) {
            if (c != u'\t') {
                ++pos;
                continue;
            }
            int q = pos;
            // A TAB run stops at end, so "\t\t\tx" with end 2 turns only two TABs into 8 spaces.
            while (q < end && t[q] == u'\t')
                ++q;
            replace(q - pos, QString(fixedTabSpaces(t, pos, q), QLatin1Char(' ')));
        } else if (what == QLatin1String("ltgt")) {
            // The view ends at end, so an entity cut by the range is not matched.
            const QStringView rest = QStringView(t).mid(pos, end - pos);
            if (rest.startsWith(u"&lt;"))
                replace(4, QStringLiteral("<"));
            else if (rest.startsWith(u"&gt;"))
                replace(4, QStringLiteral(">"));
            else if (rest.startsWith(u"&amp;"))
                replace(5, QStringLiteral("&"));
            else
                ++pos;
        } else if (what == QLatin1String("entities")) {
            if (c == u'&')
                replace(1, QStringLiteral("&amp;"));
            else if (c == u'<')
                replace(1, QStringLiteral("&lt;"));
            else if (c == u'>')
                replace(1, QStringLiteral("&gt;"));
            else
                ++pos;
        }
    }
    return t;
}

CC converterFor(const QString &what, const Buffer &b)
{
    if (what == QLatin1String("upper"))
        return CC::units(CC::toUpper);
    if (what == QLatin1String("zenhan"))
        return CC::zenToHan(false);
    if (what == QLatin1String("zenhanAll"))
        return CC::zenToHan(true);
    if (what == QLatin1String("hanzen"))
        return CC::hanToZen(false);
    if (what == QLatin1String("hanzenAll"))
        return CC::hanToZen(true);
    if (what == QLatin1String("tabs"))
        return CC::tabToSpace(tabSpacesOf(b));
    if (what == QLatin1String("ltgt"))
        return CC::ltGtToChar();
    // Any other name, "entities" among them, gets charToLtGt.
    return CC::charToLtGt();
}

} // namespace

void TestCharConverter::unitConverters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Each row walks the edges of the converter's ranges: the units just outside stay.
    QTest::newRow("zenAlnumToHan") << "zenAlnumToHan"
                                   << units({0xFF0F, 0xFF10, 0xFF19, 0xFF1A, 0xFF20, 0xFF21, 0xFF3A, 0xFF3B, 0xFF40,
                                             0xFF41, 0xFF5A, 0xFF5B, u'a'})
                                   << units({0xFF0F, u'0', u'9', 0xFF1A, 0xFF20, u'A', u'Z', 0xFF3B, 0xFF40, u'a',
                                             u'z', 0xFF5B, u'a'});
    QTest::newRow("zenNumberToHan") << "zenNumberToHan" << units({0xFF0F, 0xFF10, 0xFF19, 0xFF1A, 0xFF21})
                                    << units({0xFF0F, u'0', u'9', 0xFF1A, 0xFF21});
    QTest::newRow("hanAlnumToZen") << "hanAlnumToZen" << QStringLiteral("/09:@AZ[`az{ ")
                                   << units({u'/', 0xFF10, 0xFF19, u':', u'@', 0xFF21, 0xFF3A, u'[', u'`', 0xFF41,
                                             0xFF5A, u'{', u' '});
    QTest::newRow("hanNumberToZen") << "hanNumberToZen" << QStringLiteral("/09:a")
                                    << units({u'/', 0xFF10, 0xFF19, u':', u'a'});
    QTest::newRow("katakanaToHiragana") << "katakanaToHiragana" << units({0x30A0, 0x30A1, 0x30F6, 0x30F7, 0x30FC})
                                        << units({0x30A0, 0x3041, 0x3096, 0x30F7, 0x30FC});
    QTest::newRow("hiraganaToKatakana") << "hiraganaToKatakana" << units({0x3040, 0x3041, 0x3096, 0x3097, 0x309D})
                                        << units({0x3040, 0x30A1, 0x30F6, 0x3097, 0x309D});
    QTest::newRow("toUpper") << "toUpper" << QStringLiteral("az AZ 09 \u00e9\u00df\u0131\u03c9 \uff41")
                             << QStringLiteral("AZ AZ 09 \u00c9\u00dfI\u03a9 \uff21");
    // Dotted capital I lowers to two units: the toolkit's one-character mapping leaves it.
    QTest::newRow("toLower") << "toLower" << QStringLiteral("AZ az \u00c9\u03a9\u0130 \uff21")
                             << QStringLiteral("az az \u00e9\u03c9\u0130 \uff41");
    QTest::newRow("zenAsciiToHan") << "zenAsciiToHan"
                                   << units({0xFF00, 0xFF01, 0xFF5E, 0xFF5F, 0x3000, 0xFFE5, 0x201D})
                                   << units({0xFF00, u'!', u'~', 0xFF5F, u' ', 0xFFE5, 0x201D});
}

void TestCharConverter::unitConverters()
{
    QFETCH(QString, name);
    QFETCH(QString, in);
    QFETCH(QString, out);
    // value() gives a null function for an unknown name, which the QVERIFY below turns into a
    // failure.
    static const QHash<QString, CC::UnitConverter> byName = {
        {"zenAlnumToHan", CC::zenAlnumToHan},     {"zenNumberToHan", CC::zenNumberToHan},
        {"hanAlnumToZen", CC::hanAlnumToZen},     {"hanNumberToZen", CC::hanNumberToZen},
        {"katakanaToHiragana", CC::katakanaToHiragana}, {"hiraganaToKatakana", CC::hiraganaToKatakana},
        {"toUpper", CC::toUpper},                 {"toLower", CC::toLower},
        {"zenAsciiToHan", CC::zenAsciiToHan},
    };
    const CC::UnitConverter f = byName.value(name);
    QVERIFY(f);
    QString got;
    for (QChar c : in)
        got += QChar(f(c.unicode()));
    QCOMPARE(got, out);
    // The same through a whole buffer, as one undo step.
    Buffer b;
    b.basicInsertText(0, in);
    int end = int(in.size());
    // run moves end by reference to the new end of the range, and the whole conversion must undo
    // in one step.
    CC::units(f).run(b, 0, end);
    QCOMPARE(contents(b), out);
    QCOMPARE(end, int(out.size()));
    b.undo();
    QCOMPARE(contents(b), in);
    QVERIFY(!b.canUndo());
}

void TestCharConverter::fullWidthKanaToHalfWidth_data()
{
    QTest::addColumn<QString>("zen");
    QTest::addColumn<QString>("han");
    QTest::newRow("plain ka") << QStringLiteral("\u30ab") << QStringLiteral("\uff76");
    QTest::newRow("voiced ga") << QStringLiteral("\u30ac") << QStringLiteral("\uff76\uff9e");
    QTest::newRow("voiced do") << QStringLiteral("\u30c9") << QStringLiteral("\uff84\uff9e");
    QTest::newRow("semi-voiced pa") << QStringLiteral("\u30d1") << QStringLiteral("\uff8a\uff9f");
    QTest::newRow("semi-voiced po") << QStringLiteral("\u30dd") << QStringLiteral("\uff8e\uff9f");
    QTest::newRow("vu") << QStringLiteral("\u30f4") << QStringLiteral("\uff73\uff9e");
    QTest::newRow("small a") << QStringLiteral("\u30a1") << QStringLiteral("\uff67");
    QTest::newRow("small tsu") << QStringLiteral("\u30c3") << QStringLiteral("\uff6f");
    QTest::newRow("wo and n") << QStringLiteral("\u30f2\u30f3") << QStringLiteral("\uff66\uff9d");
    QTest::newRow("no half-width form") << QStringLiteral("\u30ee\u30f0\u30f1\u30f5\u30f6")
                                        << QStringLiteral("\u30ee\u30f0\u30f1\u30f5\u30f6");
    QTest::newRow("outside the range") << QStringLiteral("\u30fc\u30fb\u3002\u30f7")
                                       << QStringLiteral("\u30fc\u30fb\u3002\u30f7");
}

void TestCharConverter::fullWidthKanaToHalfWidth()
{
    QFETCH(QString, zen);
    QFETCH(QString, han);
    Buffer b;
    // The trailing "x" lies outside the range and must be left as it is.
    b.basicInsertText(0, zen + QStringLiteral("x"));
    int end = int(zen.size());
    CC::zenToHan(false).run(b, 0, end);
    QCOMPARE(contents(b), han + QStringLiteral("x"));
    QCOMPARE(end, int(han.size()));
}

void TestCharConverter::everyKatakanaComesBack()
{
    // Half-width and back gives the kana again; the half-width form composes to it under NFKC, an
    // independent statement of the compatibility mapping.
    const QSet<char16_t> none = {0x30EE, 0x30F0, 0x30F1, 0x30F5, 0x30F6};
    // Units in none have no half-width form and must give 0. Each other unit must give one or two
    // units.
    for (char16_t k = 0x30A1; k <= 0x30F6; ++k) {
        char16_t h[2];
        const int n = CC::zenKanaToHan(k, h);
        if (none.contains(k)) {
            QCOMPARE(n, 0);
            continue;
        }
        QVERIFY2(n == 1 || n == 2, qPrintable(QString::number(k, 16)));
        const QString half(reinterpret_cast<const QChar *>(h), n);
        // NFKC of the half-width form must give back the original unit, a check that does not
        // depend on the converter's own tables.
        QCOMPARE(half.normalized(QString::NormalizationForm_KC), QString(QChar(k)));
        Buffer b;
        b.basicInsertText(0, half);
        int end = n;
        CC::hanToZen(false).run(b, 0, end);
        // Only the voiced u keeps its mark apart: it is not among the kana that join one.
        if (k == 0x30F4)
            QCOMPARE(contents(b), QStringLiteral("\u30a6\u309b"));
        else
            QCOMPARE(contents(b), QString(QChar(k)));
    }
}

void TestCharConverter::halfWidthToFullWidth_data()
{
    QTest::addColumn<bool>("allChars");
    QTest::addColumn<QString>("han");
    QTest::addColumn<QString>("zen");
    QTest::newRow("ka and voiced mark") << false << QStringLiteral("\uff76\uff9e") << QStringLiteral("\u30ac");
    QTest::newRow("ha and semi-voiced mark") << false << QStringLiteral("\uff8a\uff9f") << QStringLiteral("\u30d1");
    QTest::newRow("u keeps its mark") << false << QStringLiteral("\uff73\uff9e") << QStringLiteral("\u30a6\u309b");
    QTest::newRow("ka takes no semi-voiced mark") << false << QStringLiteral("\uff76\uff9f")
                                                  << QStringLiteral("\u30ab\u309c");
    QTest::newRow("lone marks") << false << QStringLiteral("\uff9e\uff9f") << QStringLiteral("\u309b\u309c");
    QTest::newRow("punctuation and long vowel") << false << QStringLiteral("\uff61\uff62\uff63\uff64\uff65\uff70")
                                                << QStringLiteral("\u3002\u300c\u300d\u3001\u30fb\u30fc");
    QTest::newRow("ASCII stays without allChars") << false << QStringLiteral("a ") << QStringLiteral("a ");
    QTest::newRow("space and backslash") << true << QStringLiteral(" \\") << QStringLiteral("\u3000\uffe5");
    QTest::newRow("quotes and hyphen") << true << QStringLiteral("\"'-") << QStringLiteral("\u201d\u2019\u2010");
    QTest::newRow("letters and tilde") << true << QStringLiteral("!A~") << QStringLiteral("\uff01\uff21\uff5e");
    QTest::newRow("DEL stays") << true << QStringLiteral("\u007f") << QStringLiteral("\u007f");
    QTest::newRow("kana with allChars") << true << QStringLiteral("\uff8a\uff9fa")
                                        << QStringLiteral("\u30d1\uff41");
}

void TestCharConverter::halfWidthToFullWidth()
{
    QFETCH(bool, allChars);
    QFETCH(QString, han);
    QFETCH(QString, zen);
    Buffer b;
    b.basicInsertText(0, han);
    int end = int(han.size());
    CC::hanToZen(allChars).run(b, 0, end);
    QCOMPARE(contents(b), zen);
    QCOMPARE(end, int(zen.size()));
}

void TestCharConverter::surrogatePairsUntouched()
{
    // A letter outside the basic plane with a case partner (Deseret), an emoji, and a lone half of a pair.
    const QString pairs = QStringLiteral("\U00010428\U0001F600") + QChar(0xD801);
    // Each unit converter must return every unit of the pairs, and the lone half, unchanged.
    const QList<CC::UnitConverter> all = {CC::zenAlnumToHan,      CC::zenNumberToHan,     CC::hanAlnumToZen,
                                          CC::hanNumberToZen,     CC::katakanaToHiragana, CC::hiraganaToKatakana,
                                          CC::toUpper,            CC::toLower,            CC::zenAsciiToHan};
    for (CC::UnitConverter f : all) {
        for (QChar c : pairs)
            QCOMPARE(f(c.unicode()), c.unicode());
    }
    Buffer b;
    b.basicInsertText(0, pairs);
    for (const char *what : {"upper", "zenhanAll", "hanzenAll", "tabs", "ltgt", "entities"}) {
        int end = int(pairs.size());
        // Every range conversion must report 0 and leave the text as it is, so nothing is added to
        // the undo history.
        QCOMPARE(converterFor(QLatin1String(what), b).run(b, 0, end), int64_t(0));
        QCOMPARE(contents(b), pairs);
    }
    QVERIFY(!b.canUndo());
}

void TestCharConverter::conversionsOfText_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");
    // One pass: what a replacement makes is not looked at again.
    QTest::newRow("amp then lt") << "ltgt" << "&amp;lt;" << 0 << 8 << "&lt;";
    QTest::newRow("entities in a row") << "entities" << "<&>" << 0 << 3 << "&lt;&amp;&gt;";
    QTest::newRow("entity cut by the range") << "ltgt" << "&lt;&gt;" << 0 << 3 << "&lt;&gt;";
    QTest::newRow("whole entities only") << "ltgt" << "a&lt;b&gt;" << 0 << 6 << "a<b&gt;";
    QTest::newRow("tab at line start") << "tabs" << "\tx" << 0 << 2 << "    x";
    QTest::newRow("tab after text") << "tabs" << "ab\tx" << 0 << 4 << "ab  x";
    QTest::newRow("tab run cut by the range") << "tabs" << "\t\t\tx" << 0 << 2 << "        \tx";
    QTest::newRow("tabs on two lines") << "tabs" << "a\tb\r\n\t\tc" << 0 << 8 << "a   b\r\n        c";
    QTest::newRow("voiced mark outside the range") << "hanzen" << "\uff76\uff9e" << 0 << 1 << "\u30ab\uff9e";
    QTest::newRow("two voiced katakana") << "zenhanAll" << "\u30ac\u30d1z" << 0 << 2
                                         << "\uff76\uff9e\uff8a\uff9fz";
    QTest::newRow("ideographic space back") << "zenhanAll" << "\u3000\uffe5" << 0 << 2 << " \uffe5";
}

void TestCharConverter::conversionsOfText()
{
    QFETCH(QString, what);
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, end);
    QFETCH(QString, expected);
    Buffer b;
    // The text is loaded without recording, so the one undo below can only take back the
    // conversion.
    b.basicInsertText(0, text);
    const int oldEnd = end;
    converterFor(what, b).run(b, from, end);
    QCOMPARE(contents(b), expected);
    // end must move by the change in the text's length.
    QCOMPARE(end, oldEnd + int(expected.size() - text.size()));
    b.undo();
    QCOMPARE(contents(b), text);
}

void TestCharConverter::randomRangesAgainstReference()
{
    // Units chosen to reach each converter's branches, along with TABs, breaks, entity letters and
    // surrogate halves.
    static const char16_t alphabet[] = {
        u'a',   u'Z',   u'0',   u' ',   u'\t',  u'\t',  u'\r',  u'\n',  u'&',   u'l',   u't',   u';',   u'<',
        u'>',   u'g',   u'm',   u'p',   0xFF21, 0xFF41, 0xFF10, 0x3000, 0x30AB, 0x30AC, 0x30D1, 0x30F4, 0x30EE,
        0xFF76, 0xFF8A, 0xFF73, 0xFF9E, 0xFF9F, 0xFF61, 0xD801, 0xDC28, 0x00E9, u'\\', u'"',
    };
    static const char *kinds[] = {"upper", "zenhan", "zenhanAll", "hanzen", "hanzenAll", "tabs", "ltgt", "entities"};
    QRandomGenerator rng(17);
    for (int round = 0; round < 800; ++round) {
        QString text;
        const int n = rng.bounded(0, 160);
        for (int i = 0; i < n; ++i)
            text += QChar(alphabet[rng.bounded(int(std::size(alphabet)))]);
        // Entities often enough to meet them whole.
        if (rng.bounded(3) == 0)
            text.insert(rng.bounded(int(text.size()) + 1), QStringLiteral("&lt;&amp;&gt;"));
        int from = rng.bounded(int(text.size()) + 1);
        int end = rng.bounded(int(text.size()) + 1);
        if (from > end)
            std::swap(from, end);
        const QString what = QLatin1String(kinds[rng.bounded(int(std::size(kinds)))]);
        const QString expected = reference(text, from, end, what);

        Buffer b;
        b.basicInsertText(0, text);
        int e = end;
        // beforeWas lies at or before from and afterWas at or after end. The first must not move,
        // while the second and atEnd must move by the change in length.
        const int beforeWas = rng.bounded(from + 1);
        const int afterWas = rng.bounded(end, int(text.size()) + 1);
        int before = beforeWas;
        int after = afterWas;
        int atEnd = end;
        converterFor(what, b).run(b, from, e, {&before, &after, &atEnd});
        const QString got = contents(b);
        QVERIFY2(got == expected, qPrintable(QStringLiteral("%1 [%2,%3) of %4").arg(what).arg(from).arg(end).arg(text.size())));
        const int delta = int(got.size() - text.size());
        QCOMPARE(e, end + delta);
        QCOMPARE(atEnd, end + delta);
        QCOMPARE(after, afterWas + delta);
        QCOMPARE(before, beforeWas);
        // No line left as it was is marked, and one undo gives the text back.
        const QStringList oldLines = text.split(QLatin1Char('\n'));
        const QStringList newLines = got.split(QLatin1Char('\n'));
        QCOMPARE(oldLines.size(), newLines.size());
        if (!text.contains(QLatin1Char('\r'))) {
            for (int i = 0; i < oldLines.size(); ++i) {
                if (oldLines[i] == newLines[i])
                    QVERIFY2(!(b.lineFlags(i) & Modified), qPrintable(QStringLiteral("line %1 of %2").arg(i).arg(what)));
            }
        }
        // When the conversion changed nothing, nothing may be recorded.
        if (got != text) {
            b.undo();
            QCOMPARE(contents(b), text);
            QVERIFY(!b.canUndo());
        } else {
            QVERIFY(!b.canUndo());
        }
    }
}

void TestCharConverter::nothingToChangeRecordsNothing()
{
    Buffer b;
    b.basicInsertText(0, QStringLiteral("ABC 123\nDEF"));
    b.insertText(0, QStringLiteral("X"));
    int end = int(b.size());
    // Every letter is already upper case, so run must report 0 changes.
    QCOMPARE(CC::units(CC::toUpper).run(b, 0, end), int64_t(0));
    // The one undo step there is remains the typed X.
    b.undo();
    QCOMPARE(contents(b), QStringLiteral("ABC 123\nDEF"));
    QVERIFY(!b.canUndo());
}

void TestCharConverter::touchingChangesJoinAndAllAreOneRecord()
{
    // Changes that touch make one replacement, the others their own; all of them are one undo record, and the
    // lines without a change keep their state.
    Buffer b;
    const QString far(40, QLatin1Char('.'));
    const QString before = QStringLiteral("ab.cd.ef") + far + QStringLiteral("gh\nij\n\nkl");
    b.basicInsertText(0, before);
    int end = int(b.size());
    // The 6 is one for each run of changed units: ab, cd, ef, gh, ij and kl. The dots keep the
    // runs apart.
    QCOMPARE(CC::units(CC::toUpper).run(b, 0, end), int64_t(6));
    QCOMPARE(contents(b), QStringLiteral("AB.CD.EF") + far + QStringLiteral("GH\nIJ\n\nKL"));
    QVERIFY(!(b.lineFlags(2) & Modified));
    QVERIFY(b.lineFlags(3) & Modified);
    // The six replacements make a single undo record.
    QCOMPARE(b.undoMgr()->recordCount(), 1);
    b.undo();
    QCOMPARE(contents(b), before);
    QVERIFY(!(b.lineFlags(0) & Modified));
}

void TestCharConverter::largeConversionsAreMadeInPiecesAndUndoneInOne()
{
    // Several million new units are made on the way, a piece at a time; the walk must go on reading the text where
    // it now stands, the TAB widths must be asked at positions of the text as it stands, the cursor must follow,
    // and one undo must take every piece back.
    QString text;
    // Each line has 17 units and four TABs. It becomes 25 units: 4 spaces, then 6 for the pair of
    // TABs at column 6, then 2 at column 18. That adds 8 units to each line, 3.2 million in all.
    const QString line = QStringLiteral("\tab\t\tcd efg\thij\r\n");
    const int lines = 400000;
    text.reserve(line.size() * lines);
    for (int i = 0; i < lines; ++i)
        text += line;
    Buffer b;
    b.basicInsertText(0, text);
    int asked = 0;
    int misplaced = 0;
    // Counts each call and checks that from and to - 1 are TABs in the buffer at that moment. Its
    // line start is found by LF alone, which fits the CR LF lines here.
    auto spaces = [&b, &asked, &misplaced](int from, int to) {
        ++asked;
        if (b.charAt(from) != u'\t' || b.charAt(to - 1) != u'\t')
            ++misplaced;
        int start = from;
        while (start > 0 && b.charAt(start - 1) != u'\n')
            --start;
        int col = 0;
        for (int i = start; i < from; ++i)
            col = b.charAt(i) == u'\t' ? (col / 4 + 1) * 4 : col + 1;
        int x = col;
        for (int i = from; i < to; ++i)
            x = (x / 4 + 1) * 4;
        return x - col;
    };
    const int cursorLine = lines - 7;
    // Position 3 of the line. The first TAB becoming four spaces adds 3, so the cursor is expected
    // at 6.
    int cursor = int(b.lineStartPosition(cursorLine)) + 3; // inside "ab", after the first TAB
    int end = int(b.size());
    // Each line has three TAB runs, so three replacements per line.
    QCOMPARE(CC::tabToSpace(spaces).run(b, 0, end, {&cursor}), int64_t(3) * lines);
    // Every TAB run needs at least one width query.
    QVERIFY(asked >= 3 * lines);
    QCOMPARE(misplaced, 0);
    const QString spaced = QStringLiteral("    ab      cd efg  hij\r\n");
    QCOMPARE(end, int(spaced.size()) * lines);
    QCOMPARE(b.lineCount(), lines);
    QCOMPARE(getText(b, 0, b.size()), spaced.repeated(lines));
    QCOMPARE(cursor, int(b.lineStartPosition(cursorLine)) + 6);
    // The conversion is recorded in more than one piece, yet the single undo below must take all
    // of them back.
    QVERIFY(b.undoMgr()->recordCount() > 1);
    b.undo();
    QCOMPARE(getText(b, 0, b.size()), text);
    QVERIFY(!b.canUndo());
    b.redo();
    QCOMPARE(getText(b, 0, b.size()), spaced.repeated(lines));

    // Same lengths: the pieces change nothing of where the rest stands.
    Buffer u;
    u.basicInsertText(0, spaced.repeated(lines));
    end = int(u.size());
    // toUpper keeps every length, so positions after each piece stay where they were.
    CC::units(CC::toUpper).run(u, 0, end);
    QCOMPARE(getText(u, 0, u.size()), spaced.toUpper().repeated(lines));
    u.undo();
    QCOMPARE(getText(u, 0, u.size()), spaced.repeated(lines));
    QVERIFY(!u.canUndo());
}

QTEST_MAIN(TestCharConverter)
#include "test_CharConverter.moc"
