// Pictures of the lesson cards: fetched only from the booking host, with a size cap and a
// time-out; anything else leaves the picture empty.
#include "features/lessons/LessonsController.h"

#include "core/KavantConstants.h"
#include "widgets/LayoutScale.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>

bool LessonsController::isAllowedPictureUrl(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    const QUrl booking(bookingBase(), QUrl::StrictMode);
    return u.isValid() && (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")) &&
           !u.host().isEmpty() && u.host().compare(booking.host(), Qt::CaseInsensitive) == 0 &&
           u.port(u.scheme() == QLatin1String("https") ? 443 : 80) == booking.port(80);
}

void LessonsController::loadPicture(QLabel *target, const QString &url, int width, int height)
{
    target->clear();
    target->setProperty("pictureUrl", url);
    QNetworkAccessManager *nam = m_ctx.requests.networkAccess;
    if (!nam || !isAllowedPictureUrl(url))
        return;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(PICTURE_TIMEOUT_MS);
    QNetworkReply *reply = nam->get(request);
    QPointer<QLabel> guarded = target;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > MAX_PICTURE_BYTES)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, guarded, url, width, height] {
        reply->deleteLater();
        // A card given another record meanwhile keeps its new picture.
        if (!guarded || guarded->property("pictureUrl").toString() != url ||
            reply->error() != QNetworkReply::NoError)
            return;
        QPixmap pixmap;
        if (pixmap.loadFromData(reply->read(MAX_PICTURE_BYTES + 1)))
            guarded->setPixmap(pixmap.scaled(qRound(width * LayoutScale::dpiRate),
                                             qRound(height * LayoutScale::dpiRate), Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation));
        Q_EMIT pictureShown(guarded);
    });
}
