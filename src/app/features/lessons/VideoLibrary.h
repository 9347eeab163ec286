#pragma once

#include "features/lessons/LessonPiece.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class CategoryImage;
class PageIndicator;
class QScrollArea;
class QWidget;
class VideoRecordingThumb;

// The recorded-video library: the categories as a paged grid, the recordings of the chosen one as
// paged thumbnails, and the chosen recording through the playback entry.
class VideoLibrary : public LessonPiece
{
    Q_OBJECT
public:
    VideoLibrary(LessonRoom &room, QObject *parent);

    static constexpr int VIDEO_GALARY_SIZE = 9;
    int VIDEO_THUMB_NAIL_SIZE = 20;
    void initAmbrel();
    void gotoNextCategoryPage(bool forward = true);
    void getVideoRecordingsByCategory(const QString &categoryId);
    void setVideoListData(const QString &text);
    void handleVideoListHttpServiceFault(const HttpFault &fault);
    void gotoNextVideoThumbNailPage(bool forward = true);
    void videoThumbNailgClicked(const QJsonObject &record);
    void playLibraryVideo();
    static QString videoListPath(bool editionTwoDisplay);
    static QString lcidFor(int appType);

    QJsonArray categoryArray;
    int categoryPageIndex = 0;
    int categoryIndex = 0;
    QJsonArray videoThumbNailArray;
    int videoThumbNailPageIndex = 0;
    int videoThumbNailIndex = 0;
    QList<CategoryImage *> categoryTiles;
    QList<VideoRecordingThumb *> thumbTiles;
    PageIndicator *piCategory = nullptr;
    PageIndicator *ipRecordingDots = nullptr;
    QWidget *tileRecordingList = nullptr;
    QScrollArea *tileRecordingScroller = nullptr;

Q_SIGNALS:
    void videoListShown();
    // A recording to play (the controller hands it to the playback entry).
    void recordingWanted(const QString &fileName);

private:
    void ensureLibraryPage();
    void fillThumbTile(VideoRecordingThumb *tile, const QJsonValue &record);
    quint64 m_videoListRequest = 0;
};
