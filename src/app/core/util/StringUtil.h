#pragma once

#include <QString>

class StringUtil
{
public:
    // Strips the first character of ch from both ends, as often as it repeats there; nothing else.
    static QString trim(const QString &text, const QString &ch = QStringLiteral(" "));
    // As trim, but carriage returns and line feeds go as well, in any mix; tabs stay.
    static QString trimAll(const QString &text, const QString &ch = QStringLiteral(" "));
    // Every occurrence from the left, without overlaps; the inserted text is not scanned again.
    static QString replace(const QString &text, const QString &find, const QString &replacement);
};
