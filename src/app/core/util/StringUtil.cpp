#include "core/util/StringUtil.h"

namespace {

template <typename Strip> QString stripEnds(const QString &text, Strip strip)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text.at(begin)))
        ++begin;
    while (end > begin && strip(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString StringUtil::trim(const QString &text, const QString &ch)
{
    if (ch.isEmpty())
        return text;
    const QChar c = ch.at(0);
    return stripEnds(text, [c](QChar x) { return x == c; });
}

QString StringUtil::trimAll(const QString &text, const QString &ch)
{
    const bool hasChar = !ch.isEmpty();
    const QChar c = hasChar ? ch.at(0) : QChar();
    return stripEnds(text, [=](QChar x) {
        return (hasChar && x == c) || x == QLatin1Char('\r') || x == QLatin1Char('\n');
    });
}

QString StringUtil::replace(const QString &text, const QString &find, const QString &replacement)
{
    if (find.isEmpty())
        return text;
    QString result = text;
    result.replace(find, replacement);
    return result;
}
