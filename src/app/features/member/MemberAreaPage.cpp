// The member area: the member banner, the normal tile grid and the branded line's grid.
#include "features/member/MemberController.h"

#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/LumoraStyle.h"
#include "widgets/PageControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace {

// A tile that reads as one: a white rounded card with its caption, drawn over the picture box.
void styleTile(Picture *tile, const QString &captionKey, double dpiRate)
{
    tile->setMinimumHeight(qRound(64 * dpiRate));
    tile->setCursor(Qt::PointingHandCursor);
    auto *caption = new QLabel(tile);
    caption->setObjectName(tile->objectName() + QStringLiteral("Caption"));
    caption->setProperty("bundleKey", captionKey);
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int radius = qMax(1, qRound(10 * dpiRate));
    caption->setStyleSheet(QStringLiteral("QLabel { background: white; border-radius: %1px; font-size: %4px;"
                                          " border-left: %2px solid %3; font-weight: 600; }"
                                          "QLabel:disabled { color: #A0A4AA; border-left-color: #D0D4DA; }")
                               .arg(radius)
                               .arg(qMax(1, qRound(5 * dpiRate)))
                               .arg(QLatin1String(LumoraStyle::BRAND))
                               .arg(qMax(1, qRound(17 * dpiRate))));
    auto *l = new QVBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(caption);
}

} // namespace

void MemberController::buildMemberAreaPage()
{
    auto *page = qobject_cast<QVBoxLayout *>(ui.vboxMemberArea->layout());
    if (!page)
        page = new QVBoxLayout(ui.vboxMemberArea);
    page->setContentsMargins(0, 0, 0, 0);

    ui.imgMemberArea->setParent(ui.vboxMemberArea);
    ui.imgMemberArea->setMinimumHeight(qRound(120 * LayoutScale::dpiRate));
    ui.imgMemberArea->setMaximumHeight(qRound(260 * LayoutScale::dpiRate));
    ui.imgMemberArea->show();
    page->addWidget(ui.imgMemberArea, 2);

    auto *scroll = new QScrollArea(ui.vboxMemberArea);
    scroll->setObjectName(QStringLiteral("scrollMemberArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #memberAreaBody { background: transparent; }"
                                         "QLabel { font-size: %1px; }")
                              .arg(qMax(1, qRound(17 * LayoutScale::dpiRate))));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("memberAreaBody"));
    auto *bodyLayout = new QVBoxLayout(body);
    const int margin = qRound(16 * LayoutScale::dpiRate);
    bodyLayout->setContentsMargins(margin, margin, margin, margin);
    scroll->setWidget(body);
    page->addWidget(scroll, 5);

    ui.gridMemberArea->setParent(body);
    auto *grid = new QGridLayout(ui.gridMemberArea);
    const int gap = qRound(15 * LayoutScale::dpiRate);
    grid->setSpacing(gap);
    const QList<QPair<Picture *, const char *>> tiles = {{ui.img1on1, "lblTile1on1"},
                                                         {ui.img1on61, "lblTile1on6"},
                                                         {ui.imgss, "lblTileSpecial"},
                                                         {ui.imgsss, "lblTileLive"},
                                                         {ui.imgschedule, "lblTileSchedule"},
                                                         {ui.imgFeedback, "lblTileFeedback"},
                                                         {ui.imgReview, "lblTileReview"},
                                                         {ui.imgEnterSessionRoom, "lblTileEnter"},
                                                         {imgEnterFreeSessionRoom, "lblTileFree"},
                                                         // last: hidden unless a demonstration account
                                                         {imgEnterDemoSessionRoom, "lblTileDemo"}};
    int i = 0;
    for (const auto &[tile, key] : tiles) {
        tile->setParent(ui.gridMemberArea);
        styleTile(tile, QString::fromLatin1(key), LayoutScale::dpiRate);
        tile->show();
        grid->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    imgEnterDemoSessionRoom->hide();
    bodyLayout->addWidget(ui.gridMemberArea);
    ui.gridMemberArea->show();

    gridZestraSessionMemberArea->setParent(body);
    auto *zs = new QGridLayout(gridZestraSessionMemberArea);
    zs->setSpacing(gap);
    const QList<QPair<Picture *, const char *>> zsTiles = {{ui.imgZS1on1, "lblTile1on1"},
                                                           {ui.imgZS1on61, "lblTile1on6"},
                                                           {ui.imgZS1on61Now, "lblTileNow"},
                                                           {ui.imgZSssNow, "lblTileSpecial"},
                                                           {ui.imgZSschedule, "lblTileSchedule"},
                                                           {ui.imgZSFeedback, "lblTileFeedback"},
                                                           {ui.imgZSReview, "lblTileReview"},
                                                           {imgZSEnterSessionRoom, "lblTileEnter"},
                                                           {imgZSEnterFreeSessionRoom, "lblTileFree"}};
    i = 0;
    for (const auto &[tile, key] : zsTiles) {
        tile->setParent(gridZestraSessionMemberArea);
        styleTile(tile, QString::fromLatin1(key), LayoutScale::dpiRate);
        tile->show();
        zs->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    bodyLayout->addWidget(gridZestraSessionMemberArea);
    gridZestraSessionMemberArea->hide();

    lblZestraSession1ToMReminder->setParent(body);
    lblZestraSession1ToMReminder->setWordWrap(true);
    bodyLayout->addWidget(lblZestraSession1ToMReminder);
    lblSSTitle->setParent(body);
    bodyLayout->addWidget(lblSSTitle);
    bodyLayout->addStretch(1);

    ui.lblVersionMember->setParent(ui.vboxMemberArea);
    ui.lblVersionMember->setAlignment(Qt::AlignCenter);
    ui.lblVersionMember->show();
    page->addWidget(ui.lblVersionMember);

    // The enter tiles: the demonstration tile asks in the demonstration mode, the enter tile in
    // the mode granted at sign-in, the branded tile in the mode in force.
    connect(imgEnterDemoSessionRoom, &Picture::clicked, this, [this] { wrapRefreshMemberArea(true); });
    connect(ui.imgEnterSessionRoom, &Picture::clicked, this, [this] { wrapRefreshMemberArea(false); });
    connect(imgZSEnterSessionRoom, &Picture::clicked, this, [this] { refreshMemberArea(); });
    for (Picture *freeLobby : {imgEnterFreeSessionRoom, imgZSEnterFreeSessionRoom})
        connect(freeLobby, &Picture::clicked, this, [this] { getFreeSession(); });
}
