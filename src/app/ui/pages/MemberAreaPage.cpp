// The member area: the member banner, the normal tile grid and the branded line's grid.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace {

// A tile that reads as one: white, rounded, with its caption under the picture.
void styleTile(Picture *tile, const QString &captionKey)
{
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setProperty("role", QStringLiteral("tile"));
    tile->setMinimumHeight(tile->fontMetrics().height() * 4);
    tile->setCursor(Qt::PointingHandCursor);
    auto *caption = new QLabel(tile);
    caption->setObjectName(tile->objectName() + QStringLiteral("Caption"));
    caption->setProperty("bundleKey", captionKey);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    caption->setWordWrap(true);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *l = new QVBoxLayout(tile);
    l->addStretch(1);
    l->addWidget(caption);
}

} // namespace

void Lumora::buildMemberAreaPage()
{
    using K = KavantConstants;
    auto *page = qobject_cast<QVBoxLayout *>(vboxMemberArea->layout());
    if (!page)
        page = new QVBoxLayout(vboxMemberArea);
    page->setContentsMargins(0, 0, 0, 0);

    imgMemberArea->setParent(vboxMemberArea);
    imgMemberArea->setMinimumHeight(qRound(120 * dpiRate));
    imgMemberArea->show();
    page->addWidget(imgMemberArea, 2);

    auto *scroll = new QScrollArea(vboxMemberArea);
    scroll->setObjectName(QStringLiteral("scrollMemberArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("memberAreaBody"));
    auto *bodyLayout = new QVBoxLayout(body);
    scroll->setWidget(body);
    page->addWidget(scroll, 5);

    gridMemberArea->setParent(body);
    auto *grid = new QGridLayout(gridMemberArea);
    const int gap = qRound(15 * dpiRate);
    grid->setSpacing(gap);
    const QList<QPair<Picture *, const char *>> tiles = {
        {img1on1, "lblTile1on1"},           {img1on61, "lblTile1on6"},
        {imgss, "lblTileSpecial"},          {imgsss, "lblTileLive"},
        {imgschedule, "lblTileSchedule"},   {imgFeedback, "lblTileFeedback"},
        {imgReview, "lblTileReview"},       {imgEnterSessionRoom, "lblTileEnter"},
        {imgEnterDemoSessionRoom, "lblTileDemo"}};
    int i = 0;
    for (const auto &[tile, key] : tiles) {
        tile->setParent(gridMemberArea);
        styleTile(tile, QString::fromLatin1(key));
        tile->show();
        grid->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    imgEnterDemoSessionRoom->hide();
    bodyLayout->addWidget(gridMemberArea);
    gridMemberArea->show();

    gridZestraSessionMemberArea->setParent(body);
    auto *zs = new QGridLayout(gridZestraSessionMemberArea);
    zs->setSpacing(gap);
    const QList<QPair<Picture *, const char *>> zsTiles = {
        {imgZS1on1, "lblTile1on1"},         {imgZS1on61, "lblTile1on6"},
        {imgZS1on61Now, "lblTileNow"},      {imgZSssNow, "lblTileSpecial"},
        {imgZSschedule, "lblTileSchedule"}, {imgZSFeedback, "lblTileFeedback"},
        {imgZSReview, "lblTileReview"},     {imgZSEnterSessionRoom, "lblTileEnter"}};
    i = 0;
    for (const auto &[tile, key] : zsTiles) {
        tile->setParent(gridZestraSessionMemberArea);
        styleTile(tile, QString::fromLatin1(key));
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

    lblVersionMember->setParent(vboxMemberArea);
    lblVersionMember->setAlignment(Qt::AlignCenter);
    lblVersionMember->show();
    page->addWidget(lblVersionMember);

    // The enter tiles: the demonstration tile asks in the demonstration mode, the enter tile in
    // the mode granted at sign-in, the branded tile in the mode in force.
    connect(imgEnterDemoSessionRoom, &Picture::clicked, this, [this] {
        K::PRODUCT_MODE = K::PRODUCT_DEMO;
        sendEnterSessionRequest();
    });
    connect(imgEnterSessionRoom, &Picture::clicked, this, [this] {
        K::PRODUCT_MODE = K::ORG_PRODUCTION_MODE;
        sendEnterSessionRequest();
    });
    connect(imgZSEnterSessionRoom, &Picture::clicked, this, [this] { sendEnterSessionRequest(); });
}
