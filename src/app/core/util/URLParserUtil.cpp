#include "core/util/URLParserUtil.h"

QMap<QString, QString> URLParserUtil::getUrlParams(const QString &url)
{
    QMap<QString, QString> params;
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    if (q < 0)
        return params;
    const qsizetype q2 = url.indexOf(QLatin1Char('?'), q + 1);
    const QString query = url.mid(q + 1, q2 < 0 ? -1 : q2 - q - 1);
    const QStringList pieces = query.split(QLatin1Char('&'));
    for (const QString &piece : pieces) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            params.insert(piece, QString());
        else
            params.insert(piece.left(eq), piece.mid(eq + 1));
    }
    return params;
}
