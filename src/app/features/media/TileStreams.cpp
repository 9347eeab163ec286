// The streams of the video tiles: made when a tile connects, gone with its close or the tile.
#include "features/media/TileStreams.h"
#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/AudioPlayer.h"
#include "features/media/MainVideo.h"
#include "features/media/MediaDevices.h"
#include "features/media/MemberDevices.h"
#include "features/media/TileStream.h"
#include "core/data/RecordingEvent.h"
#include "rtmp/NetConnection.h"
#include "widgets/TouchGestures.h"
#include "widgets/VideoDisplay.h"

#include <QDateTime>
#include <QEvent>
#include <QTimer>

using K = KavantConstants;

namespace {
// A tap on an attendee tile makes it the main video (classes with attendee video only: without
// it the main video stands for the presenter alone).
class TileTap : public QObject
{
public:
    TileTap(VideoDisplay *tile, ClassroomController &classroom, const bool &playback)
        : QObject(tile), m_classroom(classroom), m_playback(playback)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returns false on every path, so the tile still gets the event and its own mouse handling
        // goes on.
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        // The cast holds because attachTile installs this filter on VideoDisplay objects only.
        auto *tile = static_cast<VideoDisplay *>(watched);
        if (m_classroom.allVideoEnabled && !m_playback && tile != m_classroom.participants().mainVideo())
            m_classroom.participants().showMainVideo(tile, true);
        return false;
    }

private:
    ClassroomController &m_classroom;
    // Held by reference, so a tap sees the flag as it stands at that moment and not as it was when
    // the tile was attached. The flag has to outlive the filter.
    const bool &m_playback;
};
} // namespace

TileStreams::TileStreams(AppContext &context, AppShell &shell, ClassroomController &classroom,
                         MemberDevices &devices, MainVideo &mainVideo, QObject *parent)
    : MediaPiece(context, shell, classroom, parent), m_devices(devices), m_mainVideo(mainVideo)
{
}

// Offsets are compared as exact steps. Playback takes no swipe, a demo only the vertical step -1,
// any other class a horizontal step either way: (1, 0) shows the tile in a normal class but not in
// a demo.
bool TileStreams::swipeShowsTile(double offsetX, double offsetY, bool playback, bool demo)
{
    if (playback)
        return false;
    if (demo)
        return offsetY == -1;
    return offsetX == 1 || offsetX == -1;
}

// Meant to run once for each tile: a second call would add another filter and another streamWanted
// connection, and each request would then make the stream twice.
void TileStreams::attachTile(VideoDisplay *tile)
{
    if (!tile)
        return;
    // The filter is a child of the tile and goes with it.
    tile->installEventFilter(new TileTap(tile, m_classroom, m_ctx.nav.isPlayback));
    // A swipe on an attendee tile does what a tap does, within the swipe limits.
    QObject::connect(TouchGestures::attach(tile), &TouchGestures::swipe, this,
                     [this, tile](const GestureEvent &e) {
                         // The same conditions as for a tap, checked at the time of the swipe; the
                         // playback flag is checked in swipeShowsTile.
                         if (!m_classroom.allVideoEnabled || tile == m_classroom.participants().mainVideo())
                             return;
                         if (swipeShowsTile(e.offsetX, e.offsetY, m_ctx.nav.isPlayback,
                                            m_classroom.isDemoForAndroid()))
                             m_classroom.participants().showMainVideo(tile, true);
                     });
    QObject::connect(tile, &VideoDisplay::streamWanted, this,
                     [this, tile](bool reconnecting) { makeStream(tile, reconnecting); });
}

void TileStreams::makeStream(VideoDisplay *tile, bool reconnecting)
{
    // A tile with no connection, or with one of another kind, gets no stream.
    auto *connection = qobject_cast<rtmp::RtmpConnection *>(tile->nc.data());
    if (!connection)
        return;
    // One stream per tile: a second connect replaces the first.
    if (TileStream *old = TileStream::streamOf(tile)) {
        // The old stream lives on until the event loop deletes it, so it is shut down first and
        // lets go of camera, microphone and sound before the new one takes them.
        old->shutDown();
        old->deleteLater();
    }
    // Only the own tile is given the devices; a played tile gets null for both.
    auto *stream = new TileStream(tile, connection, tile->isSender ? m_devices.camera() : nullptr,
                                  tile->isSender ? m_devices.microphone() : nullptr, streamBuffer);
    // Only played streams have an audio player. Each block it plays is also reported to the
    // microphone as far-end sound, together with the player's current volume.
    if (AudioPlayer *player = stream->audio()) {
        QObject::connect(player, &AudioPlayer::played, this, [this, player](const QByteArray &pcm) {
            if (m_devices.microphone())
                m_devices.microphone()->farEnd(pcm, player, player->volume());
        });
        // The player outlives its stream for a while, as shutDown detaches it and deletes it
        // later. The microphone is therefore told when the player itself is destroyed, and the
        // pointer is passed on only to say which one it was.
        QObject::connect(player, &QObject::destroyed, this, [this, player] {
            if (m_devices.microphone())
                m_devices.microphone()->farEndGone(player);
        });
    }
    QObject::connect(stream, &TileStream::statusCode, this,
                     [this, tile](const QString &code) { onStreamStatus(tile, code); });
    if (reconnecting)
        m_mainVideo.reconnectMainVideo(tile);
}

// Acts on two publishing codes and passes every code on through streamStatus, after its own
// handling.
void TileStreams::onStreamStatus(VideoDisplay *tile, const QString &code)
{
    if (code == QLatin1String("NetStream.Publish.BadName")) {
        if (badPublishNameRetry) {
            // Cleared before the reentry, so a name refused again does not start another one
            // unless the flag has been set anew.
            badPublishNameRetry = false;
            m_classroom.reentry().reenterSession(true, true);
        }
    } else if (code == QLatin1String("NetStream.Publish.Start")) {
        // The login cue point is sent only when the class is a transfer, is being recorded and has
        // the microphone activated.
        if (m_classroom.isTransfer && m_classroom.recordStatus && m_classroom.isMicActiviated)
            m_classroom.sendCuePointEvent(RecordingEvent::login(
                m_classroom.loggedInSuccessUserName, m_classroom.roles().getRoleNum(), m_classroom.roomType));
    }
    Q_EMIT streamStatus(tile, code);
}

