// The member area: the member banner, the normal tile grid and the branded line's grid.
#include "features/member/MemberAreaPage.h"

#include "features/AppShell.h"
#include "widgets/Picture.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/LumoraStyle.h"
#include "widgets/PageControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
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

template <typename T> T *areaControl(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

MemberAreaPage::MemberAreaPage(AppShell &shell, LumoraControls &controls, QObject *parent)
    : QObject(parent), m_shell(shell), ui(controls)
{
}

void MemberAreaPage::buildMemberAreaPage()
{
    gridZestraSessionMemberArea = areaControl<QWidget>(ui.vboxMemberArea, "gridZestraSessionMemberArea");
    imgZSEnterSessionRoom = areaControl<Picture>(ui.vboxMemberArea, "imgZSEnterSessionRoom");
    imgEnterDemoSessionRoom = areaControl<Picture>(ui.vboxMemberArea, "imgEnterDemoSessionRoom");
    imgEnterFreeSessionRoom = areaControl<Picture>(ui.vboxMemberArea, "imgEnterFreeSessionRoom");
    imgZSEnterFreeSessionRoom = areaControl<Picture>(ui.vboxMemberArea, "imgZSEnterFreeSessionRoom");
    lblZestraSession1ToMReminder = areaControl<QLabel>(ui.vboxMemberArea, "lblZestraSession1ToMReminder");
    lblSSTitle = areaControl<QLabel>(ui.vboxMemberArea, "lblSSTitle");

    auto *page = qobject_cast<QVBoxLayout *>(ui.vboxMemberArea->layout());
    if (!page)
        page = new QVBoxLayout(ui.vboxMemberArea);
    page->setContentsMargins(0, 0, 0, 0);

    ui.imgMemberArea->setParent(ui.vboxMemberArea);
    ui.imgMemberArea->setMinimumHeight(qRound(120 * LayoutScale::dpiRate));
    ui.imgMemberArea->setMaximumHeight(qRound(260 * LayoutScale::dpiRate));
    ui.imgMemberArea->show();
    page->addWidget(ui.imgMemberArea, 2);
    // The signed-in banner greets the member by name, where the signed-out one names the edition.
    auto *bannerName = new QLabel(ui.imgMemberArea);
    bannerName->setObjectName(QStringLiteral("lblMemberAreaName"));
    bannerName->setTextFormat(Qt::PlainText);
    bannerName->setAttribute(Qt::WA_TransparentForMouseEvents);
    bannerName->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: transparent; font-size: %1px;"
                       " font-weight: 700; }")
            .arg(qMax(1, qRound(30 * LayoutScale::dpiRate))));
    auto *banner = new QHBoxLayout(ui.imgMemberArea);
    const int bannerMargin = qRound(24 * LayoutScale::dpiRate);
    banner->setContentsMargins(bannerMargin, 0, bannerMargin, 0);
    banner->addWidget(bannerName, 0, Qt::AlignLeft | Qt::AlignVCenter);
    banner->addStretch(1);
    bannerName->hide();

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

    // The live broadcast tile is titled by its label (the sign-in puts "lblSS" on it), and the
    // small-class reminder is the foot of the small-class tile, not lines of their own under
    // the grid.
    if (auto *live = ui.imgsss->findChild<QLabel *>(ui.imgsss->objectName() + QStringLiteral("Caption"))) {
        lblSSTitle->setParent(ui.imgsss);
        lblSSTitle->setProperty("bundleKey", QStringLiteral("lblSS"));
        lblSSTitle->setText(m_shell.bundleText(QStringLiteral("lblSS")));
        lblSSTitle->setAlignment(live->alignment());
        lblSSTitle->setWordWrap(true);
        lblSSTitle->setStyleSheet(live->styleSheet());
        lblSSTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui.imgsss->layout()->replaceWidget(live, lblSSTitle);
        delete live;
        lblSSTitle->show();
    }
    if (auto *small =
            ui.img1on61->findChild<QLabel *>(ui.img1on61->objectName() + QStringLiteral("Caption"))) {
        const int radius = qMax(1, qRound(10 * LayoutScale::dpiRate));
        const int edge = qMax(1, qRound(5 * LayoutScale::dpiRate));
        small->setStyleSheet(
            small->styleSheet() +
            QStringLiteral("QLabel { border-bottom-left-radius: 0; border-bottom-right-radius: 0; }"));
        lblZestraSession1ToMReminder->setParent(ui.img1on61);
        // A later bundle puts its own reminder on it.
        lblZestraSession1ToMReminder->setProperty("bundleKey", QStringLiteral("lbl1toM2"));
        lblZestraSession1ToMReminder->setWordWrap(true);
        lblZestraSession1ToMReminder->setAlignment(Qt::AlignCenter);
        lblZestraSession1ToMReminder->setAttribute(Qt::WA_TransparentForMouseEvents);
        lblZestraSession1ToMReminder->setStyleSheet(
            QStringLiteral("QLabel { background: white; color: #6B7480; font-size: %1px; padding: %2px;"
                           " border-left: %3px solid %4; border-bottom-left-radius: %5px;"
                           " border-bottom-right-radius: %5px; }"
                           "QLabel:disabled { color: #A0A4AA; border-left-color: #D0D4DA; }")
                .arg(qMax(1, qRound(12 * LayoutScale::dpiRate)))
                .arg(qMax(1, qRound(4 * LayoutScale::dpiRate)))
                .arg(edge)
                .arg(QLatin1String(LumoraStyle::BRAND))
                .arg(radius));
        ui.img1on61->layout()->setSpacing(0);
        ui.img1on61->layout()->addWidget(lblZestraSession1ToMReminder);
        // Shown while it has a text (the English bundle has none).
        lblZestraSession1ToMReminder->setVisible(!lblZestraSession1ToMReminder->text().isEmpty());
    }
    bodyLayout->addStretch(1);

    ui.lblVersionMember->setParent(ui.vboxMemberArea);
    ui.lblVersionMember->setAlignment(Qt::AlignCenter);
    ui.lblVersionMember->show();
    page->addWidget(ui.lblVersionMember);

    // The enter tiles: the demonstration tile asks in the demonstration mode, the enter tile in
    // the mode granted at sign-in, the branded tile in the mode in force.
    connect(imgEnterDemoSessionRoom, &Picture::clicked, this, &MemberAreaPage::demoEnterTapped);
    connect(ui.imgEnterSessionRoom, &Picture::clicked, this, &MemberAreaPage::enterTapped);
    connect(imgZSEnterSessionRoom, &Picture::clicked, this, &MemberAreaPage::brandedEnterTapped);
    for (Picture *freeLobby : {imgEnterFreeSessionRoom, imgZSEnterFreeSessionRoom})
        connect(freeLobby, &Picture::clicked, this, &MemberAreaPage::freeLobbyTapped);
}
