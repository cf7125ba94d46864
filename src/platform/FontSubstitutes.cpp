#include "FontSubstitutes.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {
// Families known to cover kana and kanji, best first: the Debian IPA fonts are fixed-pitch for ASCII.
const char *const preferred[] = {"IPAGothic", "IPAexGothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP",
                                 "TakaoGothic", "VL Gothic", "IPAPGothic"};
// Where Debian's Japanese font packages put their files, for a font database that was given other folders only.
const char *const debianFiles[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                   "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
                                   "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf"};
// Fixed-pitch families that draw U+005C as a backslash, best first. Japanese families draw it as a yen sign,
// which turns every escape and Windows path of a source file into ¥n and C:¥dir.
const char *const monospaced[] = {"DejaVu Sans Mono", "Liberation Mono", "Noto Mono", "Noto Sans Mono",
                                  "FreeMono"};
const char *const monospacedFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"};

bool coversJapanese(const QString &family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
}

QString japaneseFamily()
{
    const QStringList families = QFontDatabase::families();
    for (const char *name : preferred) {
        const QString f = QString::fromUtf8(name);
        if (families.contains(f) && coversJapanese(f))
            return f;
    }
    for (const QString &f : families) {
        if (coversJapanese(f))
            return f;
    }
    return QString();
}

bool isAsciiFamily(const QString &family)
{
    return QFontDatabase::isFixedPitch(family) && !coversJapanese(family)
           && QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin);
}

QString asciiFamily()
{
    const QStringList families = QFontDatabase::families();
    for (const char *name : monospaced) {
        const QString f = QString::fromUtf8(name);
        if (families.contains(f) && !coversJapanese(f))
            return f;
    }
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    if (families.contains(fixed) && isAsciiFamily(fixed))
        return fixed;
    for (const QString &f : families) {
        if (isAsciiFamily(f))
            return f;
    }
    return QString();
}

// The family, after loading the given files into the font database when it has none.
template <size_t N>
QString findOrLoad(QString (*find)(), const char *const (&files)[N])
{
    QString family = find();
    if (family.isEmpty()) {
        for (const char *file : files) {
            if (QFile::exists(QString::fromUtf8(file)))
                QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        }
        family = find();
    }
    return family;
}
}

QString FontSubstitutes::defaultJapaneseFamily()
{
    return QStringLiteral("メイリオ");
}

QStringList FontSubstitutes::install()
{
    const QString wanted = defaultJapaneseFamily();
    if (QFontDatabase::families().contains(wanted))
        return {wanted};
    QStringList chain;
    const QString ascii = findOrLoad(asciiFamily, monospacedFiles);
    if (!ascii.isEmpty())
        chain << ascii;
    const QString japanese = findOrLoad(japaneseFamily, debianFiles);
    if (!japanese.isEmpty())
        chain << japanese;
    // The first family draws what it has; the toolkit takes each character it lacks from the next one. It keeps
    // the names in lower case.
    QStringList lowered;
    for (const QString &f : chain)
        lowered << f.toLower();
    if (QFont::substitutes(wanted) != lowered) {
        QFont::removeSubstitutions(wanted);
        if (!chain.isEmpty())
            QFont::insertSubstitutions(wanted, chain);
    }
    return chain;
}
