#include "ShownName.h"

namespace {
bool needsEscape(char32_t c)
{
    // C0 and C1 controls and DEL, and the two separators that break a line in a layout.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}
} // namespace

QString ShownName::of(const QString &name)
{
    qsizetype plain = 0;
    while (plain < name.size() && !needsEscape(name.at(plain).unicode()))
        ++plain;
    if (plain == name.size())
        return name;
    QString out = name.left(plain);
    // Surrogates are never escaped, so a pair goes through unit by unit.
    for (qsizetype i = plain; i < name.size(); ++i)
        append(out, name.at(i).unicode());
    return out;
}

void ShownName::append(QString &out, char32_t c)
{
    switch (c) {
    case U'\t': out += QLatin1String("\\t"); return;
    case U'\n': out += QLatin1String("\\n"); return;
    case U'\r': out += QLatin1String("\\r"); return;
    default: break;
    }
    if (!needsEscape(c))
        out += QStringView(QChar::fromUcs4(c));
    else if (c < 0x100)
        out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    else
        out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}
