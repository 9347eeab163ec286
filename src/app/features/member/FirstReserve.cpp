// The first-reservation check: while the booking API calls the member a first reserver, the gift
// notice opens with the booking pages.
#include "features/member/MemberController.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/LumoraStyle.h"
#include "widgets/PopUpImage.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

void MemberController::checkFirstReserve()
{
    if (!toCheckFirstReserve)
        return;
    ensureSignInPages();
    m_shell.showSpinner();
    m_ctx.requests.checkFirstReserveService->setUrl(QStringLiteral("http://") +
                                                    KavantConstants::LUMORA_BOOKING_API_HOST +
                                                    QStringLiteral("/ReservationService/FirstReserve"));
    m_ctx.requests.checkFirstReserveService->send({{QStringLiteral("clientsn"), loginUser().ClientSn()}});
}

// The gift card drawn when the edition's picture is not packed.
static QPixmap drawnGiftPicture(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor brand(QString::fromLatin1(LumoraStyle::BRAND));
    const QRectF r(0, 0, size.width(), size.height());
    const double radius = size.height() / 14.0;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, radius, radius);
    const double box = size.height() * 0.42;
    const QRectF gift(r.center().x() - box / 2, r.center().y() - box / 2, box, box);
    p.setBrush(brand);
    p.drawRoundedRect(gift, box / 12, box / 12);
    p.setBrush(QColor(0xFF, 0xD5, 0x4F));
    p.drawRect(QRectF(gift.center().x() - box / 12, gift.top(), box / 6, box));
    p.drawRect(QRectF(gift.left(), gift.center().y() - box / 12, box, box / 6));
    return pm;
}

void MemberController::showFirstReserveGiftNotice(const QString &reply)
{
    bool isNumber = false;
    const double value = JsonReader::number(JsonFactory::buildObjectFromJson(reply), &isNumber, 0);
    if (isNumber && value == IS_FIRST_RESERVE) {
        const QSize size(qMax(1, qRound(GIFT_NOTICE_IMAGE_WIDTH * LayoutScale::dpiRate)),
                         qMax(1, qRound(GIFT_NOTICE_IMAGE_HEIGHT * LayoutScale::dpiRate)));
        const QString name = EditionSettings::forAppType(KavantConstants::APP_TYPE).giftPicture;
        const QString file = QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
        if (!QFile::exists(file) || !ui.firstReserveGiftPopUp->setSvgPicture(file, size))
            ui.firstReserveGiftPopUp->setPicture(drawnGiftPicture(size), size);
        ui.firstReserveGiftPopUp->openCentred(&m_ctx.root, GIFT_NOTICE_IMAGE_WIDTH, GIFT_NOTICE_IMAGE_HEIGHT,
                                              LayoutScale::dpiRate);
    } else {
        toCheckFirstReserve = false;
    }
    m_shell.removeSpinner();
}
