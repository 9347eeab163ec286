// The recorded-video library: 20 topic categories in pages of nine tiles on the home page, a
// category's videos in pages of thumbnail tiles, one video's intro, and its playback. Tiles are
// made once and only refilled; a page left cancels the picture loads of its tiles.
#include "features/lessons/VideoLibrary.h"

#include "core/KavantConstants.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/lessons/ContentWidgets.h"
#include "features/lessons/RemoteMedia.h"
#include "features/lessons/SwipePager.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"
#include "widgets/PageIndicator.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The result is never below 1, so a small dpiRate cannot make a spacing or size vanish: px(4) at
// 0.1 rounds to 0 and gives 1.
int px(double v)
{
    return qMax(1, qRound(v * LayoutScale::dpiRate));
}

// Rounds up, so a part-filled page counts: 20 records at 9 a page give 3, 18 give 2 and none give
// 0. The page size must not be 0.
int pagesOf(int records, int pageSize)
{
    return records / pageSize + (records % pageSize ? 1 : 0);
}

QSize thumbSize()
{
    return {px(300), px(120)};
}

} // namespace

VideoLibrary::VideoLibrary(LessonRoom &room, QObject *parent) : LessonPiece(room, parent) {}

QString VideoLibrary::videoListPath(bool editionTwoDisplay)
{
    return editionTwoDisplay ? QStringLiteral("/recording/services/list.ashx")
                             : QStringLiteral("/aspx/videoapi/services/list.ashx");
}

QString VideoLibrary::lcidFor(int appType)
{
    switch (appType) {
    case KavantConstants::MESTREL_ON_THE_GO_APP:
        return QStringLiteral("2052");
    case 3: // the third edition's app
        return QStringLiteral("1033");
    default:
        return QStringLiteral("1028");
    }
}

void VideoLibrary::initAmbrel()
{
    wireShellControls();
    // The tiles exist after the first call, so later calls only repeat wireShellControls.
    if (!categoryTiles.isEmpty())
        return;
    const QString folder = m_ctx.device.isMestrelDisplayMode ? QStringLiteral("assets/mestrel/") : QStringLiteral("assets/");
    for (int n = 1; n <= 20; ++n)
        categoryArray.append(QJsonObject{{QStringLiteral("categoryId"), QString::number(n)},
                                         {QStringLiteral("imgUrl"), QString(folder + QStringLiteral("btn_topic_%1.png").arg(n))}});
    QWidget *grid = ui.tileMainRecording;
    auto *layout = qobject_cast<QGridLayout *>(grid->layout());
    // A widget holds one layout, so one of another kind has to be deleted before the grid layout
    // can be installed.
    if (!layout) {
        delete grid->layout();
        layout = new QGridLayout(grid);
    }
    layout->setSpacing(px(4));
    // Only the first page gets tiles, three to a row: index 7 sits in row 2, column 1. The other
    // pages reuse these tiles through gotoNextCategoryPage.
    for (int i = 0; i < VIDEO_GALARY_SIZE && i < categoryArray.size(); ++i) {
        auto *tile = new CategoryImage(grid);
        const QJsonObject c = categoryArray[i].toObject();
        tile->setCategory(JsonReader::text(c, QStringLiteral("categoryId")), JsonReader::text(c, QStringLiteral("imgUrl")));
        connect(tile, &CategoryImage::clicked, this, [this](const QString &id) { getVideoRecordingsByCategory(id); });
        layout->addWidget(tile, i / 3, i % 3);
        tile->show();
        categoryTiles.append(tile);
    }
    // The dots under the grid, in the library group's column.
    piCategory = new PageIndicator(ui.grpMainRecording);
    piCategory->setObjectName(QStringLiteral("piCategory"));
    if (auto *box = qobject_cast<QBoxLayout *>(ui.grpMainRecording->layout())) {
        auto *colWidget = new QWidget(ui.grpMainRecording);
        auto *col = new QVBoxLayout(colWidget);
        col->setContentsMargins(0, 0, 0, 0);
        // The grid's place is read before it is reparented, since moving it out takes it from this
        // layout and indexOf would then give -1.
        const int at = box->indexOf(grid);
        grid->setParent(colWidget);
        col->addWidget(grid, 1);
        piCategory->setParent(colWidget);
        col->addWidget(piCategory);
        box->insertWidget(qMax(0, at), colWidget, 1);
        colWidget->show();
        // setParent hides a widget, so the grid has to be shown again; the dots are shown below
        // for the same reason.
        grid->show();
    }
    piCategory->setNumOfPagesWithWhiteColor(pagesOf(int(categoryArray.size()), VIDEO_GALARY_SIZE));
    piCategory->show();
    categoryPageIndex = 0;
    // No scroll area is passed, so a mostly vertical drag moves nothing on this grid.
    auto *categorySwipe = new SwipePager(grid, nullptr, [this](bool forward) { gotoNextCategoryPage(forward); }, this);
    for (CategoryImage *t : categoryTiles)
        categorySwipe->watch(t);
}

void VideoLibrary::gotoNextCategoryPage(bool forward)
{
    const int page = categoryPageIndex + (forward ? 1 : -1);
    int cursor = page * VIDEO_GALARY_SIZE;
    // Nothing is stored until the target page is known to exist. With 20 categories, going back
    // from page 0 gives -9 and going on from page 2 gives 27, both refused; page 2 itself starts
    // at 18, fills two tiles and hides seven.
    if (cursor < 0 || cursor >= categoryArray.size())
        return;
    categoryPageIndex = page;
    categoryIndex = cursor;
    if (piCategory)
        piCategory->setCurPage(page);
    for (CategoryImage *tile : categoryTiles) {
        if (categoryIndex < categoryArray.size()) {
            const QJsonObject c = categoryArray[categoryIndex].toObject();
            tile->setCategory(JsonReader::text(c, QStringLiteral("categoryId")), JsonReader::text(c, QStringLiteral("imgUrl")));
            tile->show();
            ++categoryIndex;
        } else {
            tile->hide();
        }
    }
}

void VideoLibrary::ensureLibraryPage()
{
    wireShellControls();
    if (tileRecordingList)
        return;
    QWidget *page = ui.grpRecordingList;
    auto *v = qobject_cast<QVBoxLayout *>(page->layout());
    if (!v)
        v = new QVBoxLayout(page);
    tileRecordingScroller = new QScrollArea(page);
    tileRecordingScroller->setObjectName(QStringLiteral("tileRecordingListScroller"));
    tileRecordingScroller->setWidgetResizable(true);
    tileRecordingScroller->setFrameShape(QFrame::NoFrame);
    tileRecordingScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tileRecordingList = new QWidget;
    tileRecordingList->setObjectName(QStringLiteral("tileRecordingList"));
    auto *grid = new QGridLayout(tileRecordingList);
    grid->setSpacing(px(6));
    tileRecordingScroller->setWidget(tileRecordingList);
    // The scroller goes in above whatever the page already holds and, with stretch 10 against 0
    // for the dots area, takes the spare height.
    v->insertWidget(0, tileRecordingScroller, 10);
    tileRecordingScroller->show();
    // The shell's list area holds the page dots.
    QWidget *dotsArea = pageUi.ipRecordingList;
    if (auto *box = qobject_cast<QBoxLayout *>(page->layout()))
        box->setStretchFactor(dotsArea, 0);
    auto *dotsLayout = new QVBoxLayout(dotsArea);
    dotsLayout->setContentsMargins(0, 0, 0, 0);
    ipRecordingDots = new PageIndicator(dotsArea);
    ipRecordingDots->setObjectName(QStringLiteral("ipRecordingListDots"));
    dotsLayout->addWidget(ipRecordingDots);
}

void VideoLibrary::getVideoRecordingsByCategory(const QString &categoryId)
{
    using K = KavantConstants;
    m_shell.gotoMobilePage(K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL);
    ensureLibraryPage();
    m_shell.showSpinner();
    // The tiles still carry the last category. Their loads are cancelled as well as the tiles
    // hidden, so that a late picture cannot land in a tile reused for another video.
    for (VideoRecordingThumb *t : thumbTiles) {
        m_room.pictures->cancel(t->imgThumbNail);
        t->hide();
    }
    // A second choice raises the number, so the late reply to the first cannot overwrite the newer
    // list. videoListShown is emitted for the dropped reply too.
    const quint64 request = ++m_videoListRequest;
    sendRequest(m_ctx.requests.videoListService, m_ctx.urls.videoListServiceURL,
                QStringLiteral("http://") + K::LUMORA_API_HOST + videoListPath(m_ctx.device.isMestrelDisplayMode),
                {{QStringLiteral("category"), categoryId}, {QStringLiteral("lcid"), lcidFor(K::APP_TYPE)}},
                [this, request](const QString &reply) {
                    // The videos of a category no longer chosen are dropped.
                    if (request == m_videoListRequest)
                        setVideoListData(reply);
                    Q_EMIT videoListShown();
                },
                [this](const HttpFault &f) {
                    handleVideoListHttpServiceFault(f);
                    Q_EMIT videoListShown();
                });
}

// Serves for filling and for emptying: a value that is not an object, such as Null, is handed to
// the tile and stops its picture load, so a hidden tile does not receive the picture of its former
// video.
void VideoLibrary::fillThumbTile(VideoRecordingThumb *tile, const QJsonValue &record)
{
    tile->setVideoRecordingThumbData(record);
    if (record.isObject())
        m_room.pictures->load(tile->imgThumbNail,
                              JsonReader::text(record.toObject(), QStringLiteral("thumbnail")), thumbSize());
    else
        m_room.pictures->cancel(tile->imgThumbNail);
}

void VideoLibrary::setVideoListData(const QString &reply)
{
    ensureLibraryPage();
    // This has to come before the tiles are made: their number is fixed at the first non-empty
    // list and is also the page size from then on.
    if (LayoutScale::isPhone)
        VIDEO_THUMB_NAIL_SIZE = 50;
    // A reply without a videos array ends up as an empty array here, so it is handled as no videos
    // found.
    const QJsonArray videos = JsonFactory::buildObjectFromJson(reply).toObject().value(QStringLiteral("videos")).toArray();
    if (videos.isEmpty()) {
        m_shell.removeSpinner();
        m_shell.info(QStringLiteral("No Video Recording found."));
        return;
    }
    if (thumbTiles.isEmpty()) {
        auto *grid = qobject_cast<QGridLayout *>(tileRecordingList->layout());
        auto *swipe = new SwipePager(tileRecordingList, tileRecordingScroller,
                                     [this](bool forward) { gotoNextVideoThumbNailPage(forward); }, this);
        swipe->watch(tileRecordingScroller->viewport());
        const int columns = 2;
        for (int i = 0; i < VIDEO_THUMB_NAIL_SIZE; ++i) {
            auto *tile = new VideoRecordingThumb(tileRecordingList);
            tile->setObjectName(QStringLiteral("VideoRecordingThumb_%1").arg(i));
            tile->hide();
            connect(tile, &VideoRecordingThumb::clicked, this, [this](const QJsonObject &r) { videoThumbNailgClicked(r); });
            swipe->watch(tile);
            grid->addWidget(tile, i / columns, i % columns);
            thumbTiles.append(tile);
        }
        // The stretch row lies below the last tile row and takes the spare height, also for an odd
        // count: 9 tiles would fill rows 0 to 4 and row 5 would stretch.
        grid->setRowStretch(VIDEO_THUMB_NAIL_SIZE / columns + 1, 1);
    }
    videoThumbNailPageIndex = 0;
    videoThumbNailArray = videos;
    for (int i = 0; i < thumbTiles.size(); ++i) {
        if (i < videoThumbNailArray.size()) {
            fillThumbTile(thumbTiles[i], videoThumbNailArray[i]);
            thumbTiles[i]->show();
        } else {
            fillThumbTile(thumbTiles[i], QJsonValue::Null);
            thumbTiles[i]->hide();
        }
    }
    pageUi.ipRecordingList->setVisible(!LayoutScale::isPhone);
    pageUi.piWhiteboard->hide();
    ipRecordingDots->setNumOfPagesWithWhiteColor(pagesOf(int(videoThumbNailArray.size()), int(thumbTiles.size())));
    // The scroller is shared by all categories and would otherwise keep the position of the last
    // one.
    tileRecordingScroller->verticalScrollBar()->setValue(0);
    m_shell.removeSpinner();
}

void VideoLibrary::handleVideoListHttpServiceFault(const HttpFault &)
{
    m_shell.removeSpinner();
}

void VideoLibrary::gotoNextVideoThumbNailPage(bool forward)
{
    // The page size is the number of tiles made, 0 before the first list. With 50 tiles and 120
    // videos, page 2 starts at 100, fills 20 tiles and empties 30; page 3 would start at 150 and
    // is refused.
    const int pageSize = int(thumbTiles.size());
    if (pageSize == 0)
        return;
    const int page = videoThumbNailPageIndex + (forward ? 1 : -1);
    const int cursor = page * pageSize;
    if (cursor < 0 || cursor >= videoThumbNailArray.size())
        return;
    videoThumbNailPageIndex = page;
    videoThumbNailIndex = cursor;
    if (ipRecordingDots)
        ipRecordingDots->setCurPage(page);
    for (VideoRecordingThumb *tile : thumbTiles) {
        if (videoThumbNailIndex < videoThumbNailArray.size()) {
            fillThumbTile(tile, videoThumbNailArray[videoThumbNailIndex]);
            tile->show();
            ++videoThumbNailIndex;
        } else {
            fillThumbTile(tile, QJsonValue::Null);
            tile->hide();
        }
    }
    tileRecordingScroller->verticalScrollBar()->setValue(0);
}

void VideoLibrary::videoThumbNailgClicked(const QJsonObject &record)
{
    wireShellControls();
    // playLibraryVideo later takes the file name from this record, so it is stored before the page
    // with the play button is opened.
    m_ctx.nav.videoThumbNailInfoObj = record;
    m_shell.gotoMobilePage(KavantConstants::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO);
    ui.imgVideoThumbNailBtnPlay->setFixedSize(px(72), px(72));
    ui.imgVideoThumbNailBtnPlay->show();
    QLabel *picture = pageUi.imgVideoThumbNailTitle;
    // Plain text keeps any markup in the label's text from being rendered.
    picture->setTextFormat(Qt::PlainText);
    // The label may not have been laid out yet and report a small width, so at least px(320) is
    // asked for.
    m_room.pictures->load(picture, JsonReader::text(record, QStringLiteral("thumbnail")),
                          QSize(qMax(px(320), picture->width()), px(180)));
}

// Starts no playback itself: it names the file in recordingWanted and leaves the spinner up, for
// the handler of that signal to take down.
void VideoLibrary::playLibraryVideo()
{
    const QString name = JsonReader::text(m_ctx.nav.videoThumbNailInfoObj, QStringLiteral("filename"));
    m_shell.showSpinner();
    Q_EMIT recordingWanted(name);
}
