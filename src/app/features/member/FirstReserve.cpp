// The first-reservation check: while the booking API calls the member a first reserver, the gift
// notice opens with the booking pages.
#include "features/member/FirstReserve.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/data/CertifyAccountData.h"
#include "core/net/RequestObject.h"
#include "core/state/MemberSignInState.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/member/SignInPages.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/LumoraStyle.h"
#include "widgets/PopUpImage.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

// Asks the booking API whether the member still counts as a first reserver and, if so, shows a
// gift card. checkFirstReserve and oneOnMNowFirstReserve share one popup and the static
// toCheckFirstReserve flag. A reply other than 1 clears the flag, and neither path asks again
// until it is set. The second path ties the booking question to the popup's close, so each of its
// outcomes, a failed request included, leads to oneOnMNow.
FirstReserve::FirstReserve(AppContext &context, AppShell &shell, const MemberSignInState &account,
                           LumoraControls &controls, SignInPages &pages, QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_account(account), ui(controls), m_pages(pages)
{
}

void FirstReserve::checkFirstReserve()
{
    // Once cleared, the flag stops the request before the spinner is raised.
    if (!toCheckFirstReserve)
        return;
    m_pages.ensureSignInPages();
    m_shell.showSpinner();
    m_ctx.requests.checkFirstReserveService->setUrl(QStringLiteral("http://") +
                                                    KavantConstants::LUMORA_BOOKING_API_HOST +
                                                    QStringLiteral("/ReservationService/FirstReserve"));
    m_ctx.requests.checkFirstReserveService->send({{QStringLiteral("clientsn"), CertifyAccountData(m_account.loginUserObj).ClientSn()}});
}

// The gift card drawn when the edition's picture is not packed.
static QPixmap drawnGiftPicture(const QSize &size)
{
    QPixmap pm(size);
    // A new pixmap holds undefined pixels, and the area outside the rounded corners is never
    // painted, so it has to start out transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor brand(QString::fromLatin1(LumoraStyle::BRAND));
    const QRectF r(0, 0, size.width(), size.height());
    const double radius = size.height() / 14.0;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, radius, radius);
    // The box is sized from the height alone: a card 442 high gets a box of about 186, centred on
    // the card.
    const double box = size.height() * 0.42;
    const QRectF gift(r.center().x() - box / 2, r.center().y() - box / 2, box, box);
    p.setBrush(brand);
    p.drawRoundedRect(gift, box / 12, box / 12);
    p.setBrush(QColor(0xFF, 0xD5, 0x4F));
    // Starting a twelfth of the box left of centre and running a sixth wide centres the ribbon.
    // The next line does the same for the horizontal band.
    p.drawRect(QRectF(gift.center().x() - box / 12, gift.top(), box / 6, box));
    p.drawRect(QRectF(gift.left(), gift.center().y() - box / 12, box, box / 6));
    return pm;
}

void FirstReserve::showFirstReserveGiftNotice(const QString &reply)
{
    bool isNumber = false;
    // A reply that is not a number yields 0 with isNumber false. It is handled like a plain "no"
    // and also clears the flag in the else branch.
    const double value = JsonReader::number(JsonFactory::buildObjectFromJson(reply), &isNumber, 0);
    if (isNumber && value == IS_FIRST_RESERVE) {
        // At a dpiRate of 0.5 the card is 335 by 221. The lower bound of 1 keeps a tiny scale from
        // giving an empty picture.
        const QSize size(qMax(1, qRound(GIFT_NOTICE_IMAGE_WIDTH * LayoutScale::dpiRate)),
                         qMax(1, qRound(GIFT_NOTICE_IMAGE_HEIGHT * LayoutScale::dpiRate)));
        const QString name = EditionSettings::forAppType(KavantConstants::APP_TYPE).giftPicture;
        const QString file = QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
        // The drawn card covers both a file that is not packed and one that setSvgPicture turns
        // down.
        if (!QFile::exists(file) || !ui.firstReserveGiftPopUp->setSvgPicture(file, size))
            ui.firstReserveGiftPopUp->setPicture(drawnGiftPicture(size), size);
        ui.firstReserveGiftPopUp->openCentred(&m_ctx.root, GIFT_NOTICE_IMAGE_WIDTH, GIFT_NOTICE_IMAGE_HEIGHT,
                                              LayoutScale::dpiRate);
        // Must come after the picture is set and the popup opened, because the texts and the
        // button are placed from the card's current size.
        dressGiftCard();
    } else {
        toCheckFirstReserve = false;
    }
    m_shell.removeSpinner();
}

void FirstReserve::dressGiftCard()
{
    QLabel *card = ui.firstReserveGiftPopUp->popUpImage();
    auto *title = card->findChild<QLabel *>(QStringLiteral("lblFirstReserveGift"));
    auto *close = card->findChild<QPushButton *>(QStringLiteral("btnCloseGift"));
    // The label and the button are created together once and found by name on later openings, so
    // testing the title covers both and the click is connected only once. Texts, styles and
    // positions below are redone each time, so they follow a changed language or scale.
    if (!title) {
        title = new QLabel(card);
        title->setObjectName(QStringLiteral("lblFirstReserveGift"));
        title->setTextFormat(Qt::PlainText);
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        // Lets a tap on the text reach the card beneath it.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        close = new QPushButton(card);
        close->setObjectName(QStringLiteral("btnCloseGift"));
        close->setCursor(Qt::PointingHandCursor);
        connect(close, &QPushButton::clicked, ui.firstReserveGiftPopUp, &PopUpImage::dismiss);
    }
    const QSize size = card->size();
    const int font = qMax(1, qRound(size.height() * 0.07));
    title->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: 600; background: transparent;")
            .arg(QString::fromLatin1(LumoraStyle::BRAND))
            .arg(font));
    title->setText(m_shell.bundleText(QStringLiteral("lblFirstReserveGift")));
    // Integer arithmetic: a 670 by 442 card puts the title at 55, 22 with a size of 558 by 88. The
    // width is multiplied by 10 before the division, because 10 / 12 on its own would be 0.
    title->setGeometry(size.width() / 12, size.height() / 20, size.width() * 10 / 12, size.height() / 5);
    close->setText(m_shell.bundleText(QStringLiteral("btnClose")));
    close->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                        " border-radius: %2px; font-size: %3px; }")
                             .arg(QString::fromLatin1(LumoraStyle::BRAND))
                             .arg(qMax(1, size.height() / 28))
                             .arg(qMax(1, qRound(size.height() * 0.055))));
    // On a 670 by 442 card the button is 223 by 63 and sits at 223, 357, which leaves a margin of
    // 22 below it.
    const QSize button(size.width() / 3, size.height() / 7);
    close->setGeometry((size.width() - button.width()) / 2,
                       size.height() - button.height() - size.height() / 20, button.width(), button.height());
    title->show();
    close->show();
}

void FirstReserve::oneOnMNowFirstReserve()
{
    if (!toCheckFirstReserve) {
        oneOnMNow();
        return;
    }
    m_pages.ensureSignInPages();
    RequestObject *request = m_ctx.requests.checkFirstReserveOneOnMNowService;
    // With no request object, or in stand-alone mode, the check is skipped and the booking
    // question comes at once.
    if (!request || KavantConstants::MOBILE_STAND_ALONE_MODE) {
        oneOnMNow();
        return;
    }
    request->setUrl(QStringLiteral("http://") + KavantConstants::LUMORA_BOOKING_API_HOST +
                    QStringLiteral("/ReservationService/FirstReserve"));
    request->send(
        {{QStringLiteral("clientsn"), CertifyAccountData(m_account.loginUserObj).ClientSn()}},
        [this](const QString &t) { checkFirstReserveOneOnMNowServiceResult(t); },
        // Unanswered, the gift is only a notice: the booking question comes all the same.
        [this](const HttpFault &f) {
            // toCheckFirstReserve is left set on a fault, so the next tap on the tile asks the API
            // again.
            m_shell.handleHttpServiceFault(f);
            oneOnMNow();
        });
}

void FirstReserve::checkFirstReserveOneOnMNowServiceResult(const QString &reply)
{
    bool isNumber = false;
    const double value = JsonReader::number(JsonFactory::buildObjectFromJson(reply), &isNumber, 0);
    if (isNumber && value == IS_FIRST_RESERVE) {
        // The booking question follows once the member has tapped the gift away.
        disconnect(m_oneOnMNowGiftClose);
        // The earlier connection is dropped first, because two live ones would ask the booking
        // question twice. Connecting before the notice opens makes sure its close is caught.
        m_oneOnMNowGiftClose = connect(ui.firstReserveGiftPopUp, &PopUpImage::closed, this,
                                       [this] { closeFirstReserveGiftPopUpForOneOnMNow(); });
        // The same reply is parsed again there and takes the same branch, so the card opens and
        // the flag stays set.
        showFirstReserveGiftNotice(reply);
        return;
    }
    toCheckFirstReserve = false;
    oneOnMNow();
}

void FirstReserve::closeFirstReserveGiftPopUpForOneOnMNow()
{
    // The popup is shared with checkFirstReserve. Without this, closing a later gift from that
    // path would bring up the booking question as well.
    disconnect(m_oneOnMNowGiftClose);
    oneOnMNow();
}

void FirstReserve::oneOnMNow()
{
    // The page change sits in the callback, so nothing moves until the dialog runs it.
    m_shell.showAlertMsg(m_shell.bundleText(QStringLiteral("lblOneOnMNow")), Callback([this] {
                             m_shell.gotoMobilePage(KavantConstants::MOBILE_PAGE_ZS_ORDER_1TOM_NOW);
                         }),
                         {}, true);
}
