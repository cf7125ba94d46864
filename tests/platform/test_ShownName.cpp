#include <QtTest>

#include "ShownName.h"

// A name shown on one line: every character that would break the line, split it into columns or not show at all
// is written as an escape; everything else stays as it is.
class TestShownName : public QObject
{
    Q_OBJECT

private slots:
    void oneLine_data();
    void oneLine();
    void appendTakesCodePoints();
};

void TestShownName::oneLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "/home/u/a b.txt" << "/home/u/a b.txt";
    QTest::newRow("TAB") << "a\tb" << "a\\tb";
    QTest::newRow("LF") << "a\nb" << "a\\nb";
    QTest::newRow("CR LF") << "a\r\nb" << "a\\r\\nb";
    QTest::newRow("ESC") << QStringLiteral("a\x1b" "b") << "a\\x1bb";
    QTest::newRow("NUL") << QString(QChar(u'\0')) << "\\x00";
    QTest::newRow("DEL") << QStringLiteral("\x7f") << "\\x7f";
    QTest::newRow("next line (C1)") << QString(QChar(0x85)) << "\\x85";
    QTest::newRow("last C1") << QString(QChar(0x9f)) << "\\x9f";
    QTest::newRow("no-break space stays") << QString(QChar(0xa0)) << QString(QChar(0xa0));
    QTest::newRow("line separator") << QString(QChar(0x2028)) << "\\u2028";
    QTest::newRow("paragraph separator") << QString(QChar(0x2029)) << "\\u2029";
    // Not a mnemonic here, and a backslash is written as it is.
    QTest::newRow("ampersand and backslash") << "Tom & Jerry\\t" << "Tom & Jerry\\t";
    QTest::newRow("letters of other scripts") << QStringLiteral("日本語 é 😀") << QStringLiteral("日本語 é 😀");
    QTest::newRow("escape after a surrogate pair") << QStringLiteral("😀\t") << QStringLiteral("😀\\t");
}

void TestShownName::oneLine()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(ShownName::of(name), shown);
}

void TestShownName::appendTakesCodePoints()
{
    QString out;
    for (const char32_t c : {U'a', U'\n', U'\x1b', char32_t(0x85), char32_t(0x1F600), char32_t(0x2029)})
        ShownName::append(out, c);
    QCOMPARE(out, QStringLiteral("a\\n\\x1b\\x85😀\\u2029"));
}

QTEST_MAIN(TestShownName)
#include "test_ShownName.moc"
