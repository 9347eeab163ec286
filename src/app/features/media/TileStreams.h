#pragma once

#include "features/media/MediaPiece.h"

#include <QString>

class MainVideo;
class MemberDevices;
class VideoDisplay;

// The streams of the video tiles: the own tile publishes the member's camera and microphone,
// every other tile plays into its surface and the output device; a tap or a swipe on an attendee
// tile makes it the main video.
class TileStreams : public MediaPiece
{
    Q_OBJECT
public:
    TileStreams(AppContext &context, AppShell &shell, ClassroomController &classroom, MemberDevices &devices,
                MainVideo &mainVideo, QObject *parent);

    void attachTile(VideoDisplay *tile);
    // The swipe limits on a tile: never in a playback; in the demonstration mode only upward;
    // otherwise only sideways.
    static bool swipeShowsTile(double offsetX, double offsetY, bool playback, bool demo);
    // Re-entering the class on a refused publish name happens once per run of the application.
    bool badPublishNameRetry = true;
    // Played streams' buffer in seconds: none. Each picture is shown as it comes: read with what
    // arrived beside it and spaced out again, at most NetStream::PacedGatherMs late.
    static constexpr double DefaultBuffer = 0;
    double streamBuffer = DefaultBuffer;

Q_SIGNALS:
    void streamStatus(VideoDisplay *tile, const QString &code);

private:
    void makeStream(VideoDisplay *tile, bool reconnecting);
    void onStreamStatus(VideoDisplay *tile, const QString &code);
    MemberDevices &m_devices;
    MainVideo &m_mainVideo;
};
