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
}

QString FontSubstitutes::defaultJapaneseFamily()
{
    return QStringLiteral("メイリオ");
}

QString FontSubstitutes::install()
{
    const QString wanted = defaultJapaneseFamily();
    if (QFontDatabase::families().contains(wanted))
        return wanted;
    QString family = japaneseFamily();
    if (family.isEmpty()) {
        for (const char *file : debianFiles) {
            if (QFile::exists(QString::fromUtf8(file)))
                QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        }
        family = japaneseFamily();
    }
    if (family.isEmpty())
        return QString();
    if (!QFont::substitutes(wanted).contains(family))
        QFont::insertSubstitution(wanted, family);
    return family;
}
