// The member area: the member banner, the normal tile grid and the branded line's grid.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "ui/LumoraStyle.h"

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
    // The caption starts without text; only its bundle key is stored, as a dynamic property.
    caption->setObjectName(tile->objectName() + QStringLiteral("Caption"));
    caption->setProperty("bundleKey", captionKey);
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    // The caption covers the whole tile, so it must let mouse events through for the tile itself
    // to receive the tap.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sizes are scaled, rounded and kept at 1 or more, so a very small rate can't produce a zero.
    // At rate 1.5 the radius is 15, the left border 8 (from 7.5) and the font 26 (from 25.5).
    const int radius = qMax(1, qRound(10 * dpiRate));
    // arg() fills the lowest-numbered placeholder left, not the next one in the text. The
    // arguments therefore follow the numbers (radius, border width, border colour, font size),
    // although %4 stands before %2.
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

// Arranges widgets that already exist as members: they are re-parented into the page, and only
// layouts, the scroll area with its body, and the captions are created. Call it once per object,
// as a second run would give each tile another caption and connect each enter tile again, so that
// one tap would call sendEnterSessionRequest() twice.
void Lumora::buildMemberAreaPage()
{
    using K = KavantConstants;
    // A widget can hold only one layout, so a vertical layout that is already there is reused.
    auto *page = qobject_cast<QVBoxLayout *>(vboxMemberArea->layout());
    if (!page)
        page = new QVBoxLayout(vboxMemberArea);
    page->setContentsMargins(0, 0, 0, 0);

    // Changing the parent hides a widget, so show() has to follow; the tiles below need the same.
    imgMemberArea->setParent(vboxMemberArea);
    imgMemberArea->setMinimumHeight(qRound(120 * dpiRate));
    imgMemberArea->setMaximumHeight(qRound(260 * dpiRate));
    imgMemberArea->show();
    // The stretch is 2 against 5 for the scroll area. At rate 1, 700 pixels shared by the two
    // split into about 200 and 500; the banner stays between 120 and 260, and the scroll area
    // takes up the difference.
    page->addWidget(imgMemberArea, 2);

    auto *scroll = new QScrollArea(vboxMemberArea);
    scroll->setObjectName(QStringLiteral("scrollMemberArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The #memberAreaBody selector depends on the object name given to body below, so the two must
    // change together.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #memberAreaBody { background: transparent; }"
                                         "QLabel { font-size: %1px; }")
                              .arg(qMax(1, qRound(17 * dpiRate))));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets a press-and-drag with the left button scroll the tiles. The gesture is grabbed on the
    // viewport because that is the widget the scrolled content moves in.
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("memberAreaBody"));
    auto *bodyLayout = new QVBoxLayout(body);
    const int margin = qRound(16 * dpiRate);
    bodyLayout->setContentsMargins(margin, margin, margin, margin);
    // body is created without a parent; from here the scroll area owns it.
    scroll->setWidget(body);
    page->addWidget(scroll, 5);

    gridMemberArea->setParent(body);
    auto *grid = new QGridLayout(gridMemberArea);
    const int gap = qRound(15 * dpiRate);
    grid->setSpacing(gap);
    // The order of this list is the order on screen, since each tile's cell is worked out from its
    // index.
    const QList<QPair<Picture *, const char *>> tiles = {{img1on1, "lblTile1on1"},
                                                         {img1on61, "lblTile1on6"},
                                                         {imgss, "lblTileSpecial"},
                                                         {imgsss, "lblTileLive"},
                                                         {imgschedule, "lblTileSchedule"},
                                                         {imgFeedback, "lblTileFeedback"},
                                                         {imgReview, "lblTileReview"},
                                                         {imgEnterSessionRoom, "lblTileEnter"},
                                                         {imgEnterDemoSessionRoom, "lblTileDemo"}};
    int i = 0;
    for (const auto &[tile, key] : tiles) {
        tile->setParent(gridMemberArea);
        styleTile(tile, QString::fromLatin1(key), dpiRate);
        tile->show();
        // Two columns, filled left to right: index 5 lands in row 2, column 1.
        grid->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    // Must come after the loop, whose show() would undo it. As the ninth tile it sits alone in row
    // 4, so hiding it leaves no hole among the others.
    imgEnterDemoSessionRoom->hide();
    bodyLayout->addWidget(gridMemberArea);
    gridMemberArea->show();

    gridZestraSessionMemberArea->setParent(body);
    auto *zs = new QGridLayout(gridZestraSessionMemberArea);
    zs->setSpacing(gap);
    // These are separate widgets that share caption keys with the normal grid where the captions
    // match. There is no demonstration tile, so the eight tiles fill four rows exactly.
    const QList<QPair<Picture *, const char *>> zsTiles = {
        {imgZS1on1, "lblTile1on1"},         {imgZS1on61, "lblTile1on6"},
        {imgZS1on61Now, "lblTileNow"},      {imgZSssNow, "lblTileSpecial"},
        {imgZSschedule, "lblTileSchedule"}, {imgZSFeedback, "lblTileFeedback"},
        {imgZSReview, "lblTileReview"},     {imgZSEnterSessionRoom, "lblTileEnter"}};
    i = 0;
    for (const auto &[tile, key] : zsTiles) {
        tile->setParent(gridZestraSessionMemberArea);
        styleTile(tile, QString::fromLatin1(key), dpiRate);
        tile->show();
        zs->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    bodyLayout->addWidget(gridZestraSessionMemberArea);
    // The page starts with the normal grid. Both grids sit in the same body layout, and a hidden
    // one takes no space there, so switching their visibility swaps one for the other.
    gridZestraSessionMemberArea->hide();

    lblZestraSession1ToMReminder->setParent(body);
    lblZestraSession1ToMReminder->setWordWrap(true);
    bodyLayout->addWidget(lblZestraSession1ToMReminder);
    lblSSTitle->setParent(body);
    bodyLayout->addWidget(lblSSTitle);
    // Takes the leftover height, keeping the grids and labels at the top when the body is taller
    // than they need.
    bodyLayout->addStretch(1);

    lblVersionMember->setParent(vboxMemberArea);
    lblVersionMember->setAlignment(Qt::AlignCenter);
    lblVersionMember->show();
    page->addWidget(lblVersionMember);

    // The enter tiles: the demonstration tile asks in the demonstration mode, the enter tile in
    // the mode granted at sign-in, the branded tile in the mode in force.
    connect(imgEnterDemoSessionRoom, &Picture::clicked, this, [this] {
        // The mode is set before the call so that the request starts under it. It is a static
        // value and outlasts the tap: the branded tile, which sets nothing, goes by whatever was
        // assigned last.
        K::PRODUCT_MODE = K::PRODUCT_DEMO;
        sendEnterSessionRequest();
    });
    connect(imgEnterSessionRoom, &Picture::clicked, this, [this] {
        K::PRODUCT_MODE = K::ORG_PRODUCTION_MODE;
        sendEnterSessionRequest();
    });
    connect(imgZSEnterSessionRoom, &Picture::clicked, this, [this] { sendEnterSessionRequest(); });
}
