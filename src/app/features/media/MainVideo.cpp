// The main video's media side: the camera retuned to the window in which others watch the
// member, the presenter's stream reconnected on the server's request, the video token.
#include "features/media/MainVideo.h"
#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/MemberDevices.h"
#include "features/media/TileStream.h"
#include "rtmp/AmfValue.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/NetConnection.h"
#include "widgets/ButtonSkins.h"
#include "widgets/LayoutScale.h"
#include "widgets/TileGroup.h"
#include "widgets/VideoDisplay.h"

#include <QBoxLayout>
#include <QIcon>
#include <QPushButton>

using K = KavantConstants;
using Arg = rtmp::ClientCallTable::Arg;

MainVideo::MainVideo(AppContext &context, AppShell &shell, ClassroomController &classroom,
                     MemberDevices &devices, QObject *parent)
    : MediaPiece(context, shell, classroom, parent), m_devices(devices)
{
}

void MainVideo::adjustCameraQuality(int width, int height)
{
    const double fps = K::LARGE_WIN_VIDEO_FPS, quality = K::LARGE_WIN_VIDEO_QUALITY;
    const int w = int(K::DEFAULT_VIDEO_WIDTH), h = int(K::DEFAULT_VIDEO_HEIGHT);
    struct Row
    {
        int times;
        double fpsDivisor, qualityFactor;
    };
    static constexpr Row rows[] = {{5, 2, 0.75}, {4, 1.8, 0.8}, {3, 1.5, 0.85}, {2, 1.2, 0.9}};
    m_classroom.sendVideoFPS = fps;
    m_classroom.videoQuality = quality;
    for (const Row &r : rows) {
        if (width > w * r.times || height > h * r.times) {
            m_classroom.sendVideoFPS = double(int(fps / r.fpsDivisor));
            m_classroom.videoQuality = quality * r.qualityFactor;
            break;
        }
    }
    m_classroom.videoWinWidth = width;
    m_classroom.videoWinHeight = height;
    m_devices.setCameraQuality();
}

void MainVideo::updateVideoWinSizeFromSrvr(const QString &sender, int width, int height,
                                           const QString &target)
{
    const QString own = m_classroom.loggedInSuccessUserName;
    if (!sender.isEmpty() && sender == own)
        return;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return;
    if (target == own)
        adjustCameraQuality(width, height);
    // Where the main video stands for the presenter alone, another tile in it would close the
    // presenter's stream: the window size then only retunes the camera.
    if (!m_classroom.allVideoEnabled && !m_classroom.multiHostMode)
        return;
    VideoDisplay *shown = m_classroom.participants().mainVideo();
    if (!shown || shown->userName != target) {
        if (VideoDisplay *tile = m_classroom.participants().findUserVideoDisplay(target))
            m_classroom.participants().showMainVideo(tile, true);
        else
            m_classroom.participants().removeMainVideo(true);
    }
}

void MainVideo::resetVideoWinSizeFromSrvr(const QString &sender)
{
    if (sender == m_classroom.loggedInSuccessUserName)
        return;
    m_classroom.sendVideoFPS = K::LARGE_WIN_VIDEO_FPS;
    m_classroom.videoQuality = K::LARGE_WIN_VIDEO_QUALITY;
    m_classroom.videoWinWidth = K::LARGE_WIN_VIDEO_WIDTH;
    m_classroom.videoWinHeight = K::LARGE_WIN_VIDEO_HEIGHT;
    m_devices.setCameraQuality();
}

void MainVideo::setVideoTokenFromSrvr(const QString &name, const QString &token)
{
    VideoDisplay *tile = m_classroom.participants().tileWebconf()->tile(name);
    if (!tile)
        return;
    if (token == QLatin1String("1")) {
        m_classroom.presenterVideo = tile;
        m_classroom.enableMainVideoFlag = true;
        enableMainVideo(false);
        m_classroom.participants().showMainVideo(tile, true);
        m_classroom.presenterVideo = tile; // the clean-up of the earlier main tile forgot it
    } else {
        tile->receiveVideo(false);
    }
}

void MainVideo::reconnectMainVideo(VideoDisplay *tile)
{
    if (!tile || !tile->isPresenter)
        return;
    m_classroom.participants().showMainVideo(tile, false);
    m_classroom.presenterVideo = tile;
    if (TileStream *stream = TileStream::streamOf(tile); stream && stream->netStream())
        stream->netStream()->receiveVideoFPS(m_classroom.bandwidthTest().receiveVideoFPS);
}

void MainVideo::buildControls()
{
    QWidget *panel = m_classroom.participants().participantPanel();
    btnShowPresenterVideo = new QPushButton(panel);
    btnShowPresenterVideo->setObjectName(QStringLiteral("btnShowPresenterVideo"));
    // An image button: its picture says what a press does, its tip says it in words.
    const int side = qRound(30 * LayoutScale::dpiRate);
    btnShowPresenterVideo->setFixedSize(side, side);
    btnShowPresenterVideo->setIconSize(QSize(side, side));
    btnShowPresenterVideo->setFlat(true);
    new ImageButtonSkin(btnShowPresenterVideo);
    showPresenterVideoButton(true);
    QObject::connect(btnShowPresenterVideo, &QPushButton::clicked, this, [this] { enableMainVideo(false); });
    // A small button at the end of the main video's name row, next to the picture it switches.
    btnShowPresenterVideo->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    if (QWidget *row = panel->findChild<QWidget *>(QStringLiteral("mainVideoNameRow")); row && row->layout())
        row->layout()->addWidget(btnShowPresenterVideo);
    else if (auto *box = qobject_cast<QBoxLayout *>(panel->layout()))
        box->insertWidget(qMin(2, box->count()), btnShowPresenterVideo);
}

void MainVideo::showPresenterVideoButton(bool videoOn)
{
    // The picture's name as the class page knows it, and a tip saying what a press does.
    const QString image = videoOn ? QStringLiteral("iconAddVideo") : QStringLiteral("iconDeleteVideo");
    btnShowPresenterVideo->setProperty("image", image);
    btnShowPresenterVideo->setIcon(QIcon(QStringLiteral(":/pictures/") + image + QStringLiteral(".svg")));
    // The shell gives the tip the text of its key again when a bundle comes in.
    const QString tip = videoOn ? QStringLiteral("lblVideoOff") : QStringLiteral("lblVideoOn");
    btnShowPresenterVideo->setProperty("bundleToolTip", tip);
    btnShowPresenterVideo->setToolTip(m_shell.bundleText(tip));
}

void MainVideo::enableMainVideo(bool fromServer)
{
    QWidget *mainBox = m_classroom.participants().participantPanel()->findChild<QWidget *>(QStringLiteral("mainVideoBox"));
    if (m_ctx.nav.isPlayback) {
        if (mainBox)
            mainBox->show();
        return;
    }
    if (!mainBox)
        return;
    VideoDisplay *presenter = m_classroom.presenterVideo;
    const bool ownPresenter = presenter && presenter->isSender &&
                              (m_classroom.roles().isMeetingHost() || m_classroom.roles().isMeetingCoHost()) && !fromServer;
    rtmp::NetConnection *nc = m_classroom.nc;
    const QString own = m_classroom.loggedInSuccessUserName;
    const bool switchOn = m_classroom.enableMainVideoFlag;
    if (ownPresenter) {
        showPresenterVideoButton(switchOn);
        presenter->publishVideo(switchOn);
        if (nc && nc->isConnected())
            nc->call(QStringLiteral("disableVideo"), nullptr,
                     {rtmp::AmfValue(QString()),
                      rtmp::AmfValue(switchOn ? QStringLiteral("0") : QStringLiteral("1")),
                      rtmp::AmfValue(own)});
        if (!switchOn)
            mainBox->hide();
    } else {
        if (!m_classroom.roles().isStudent())
            showPresenterVideoButton(switchOn);
        if (presenter) {
            presenter->receiveVideo(switchOn);
            if (switchOn)
                if (TileStream *stream = TileStream::streamOf(presenter); stream && stream->netStream())
                    stream->netStream()->receiveVideoFPS(m_classroom.bandwidthTest().receiveVideoFPS);
        }
    }
    if (switchOn)
        mainBox->show();
    if (nc && nc->isConnected())
        nc->call(QStringLiteral("updateVideoFromClient"), nullptr,
                 {rtmp::AmfValue(own), rtmp::AmfValue(switchOn ? QStringLiteral("0") : QStringLiteral("1"))});
    m_classroom.enableMainVideoFlag = !m_classroom.enableMainVideoFlag;
}
