// Pictures of the lesson cards: fetched only from the booking host, through the download path
// of every picture (size cap, time bounds, no redirect elsewhere); anything else leaves the
// picture empty.
#include "features/lessons/SpecialSessions.h"

#include "core/KavantConstants.h"
#include "core/net/HttpFetch.h"
#include "features/lessons/RemoteMedia.h"
#include "widgets/LayoutScale.h"

#include <QLabel>

bool SpecialSessions::isAllowedPictureUrl(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    const QUrl booking(bookingBase(), QUrl::StrictMode);
    return HttpFetch::isFetchable(u) && u.host().compare(booking.host(), Qt::CaseInsensitive) == 0 &&
           u.port(u.scheme() == QLatin1String("https") ? 443 : 80) == booking.port(80);
}

void SpecialSessions::loadPicture(QLabel *target, const QString &url, int width, int height)
{
    if (!m_cardPictures) {
        m_cardPictures = new RemotePictures(
            m_ctx.requests.networkAccess, [](const QString &u) { return isAllowedPictureUrl(u); }, this);
        connect(m_cardPictures, &RemotePictures::shown, this,
                [this](QLabel *label, bool) { Q_EMIT pictureShown(label); });
    }
    target->setProperty("pictureUrl", url);
    m_cardPictures->load(target, url,
                         QSize(qRound(width * LayoutScale::dpiRate), qRound(height * LayoutScale::dpiRate)));
}
