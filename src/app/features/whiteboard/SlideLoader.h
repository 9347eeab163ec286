#pragma once

#include "features/whiteboard/stage/PreloadedPicture.h"
#include "rtmp/AmfValue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class HttpFetch;
class QNetworkAccessManager;
class QTimer;
struct HttpFault;

namespace wb {

class MaterialPageList;
class PreloadedPicture;
class WhiteboardManager;

// One slide file of the class material list.
struct DownloadFile
{
    QString _url;
    QString _file;
    QString _displayFile;
    double _size = 0;
    double _w = 0;
    double _h = 0;
    bool _loaded = false;
};

// One slide of a replayed class: its picture is loaded ahead and handed to the board's picture
// holder when the slide is put on its page.
struct DownloadFileLoader
{
    QString _url;
    QString _file;
    double _size = 0;
    bool _loaded = false;
    QPointer<PreloadedPicture> _loader;
};

// Loads the class material onto the shared board: the web host copies the lesson into the
// session folder, the folder is listed, and each slide goes on its own page once the previous
// picture has settled. A picture that fails, or that does not settle within the step time-out,
// ends its step all the same, so a load always ends.
class SlideLoader : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<QNetworkAccessManager *()> nam;
        std::function<bool()> connected;
        std::function<void(const QString &name, const QList<rtmp::AmfValue> &args)> call;
        std::function<void(const QString &tag, const QString &text)> sessionLog;
        std::function<bool()> playback;
        std::function<QString()> roomId;
        std::function<QString()> sessionSn;
        std::function<QString()> pptPath;
        std::function<QString()> ownName;
        // The spinner while the web host copies and lists.
        std::function<void()> busy;
        // A copy or list request that failed: the shared fault handler.
        std::function<void(const HttpFault &fault)> fault;
        std::function<bool()> autoLoad;
        // Spinner and progress display down, reload button enabled.
        std::function<void()> loadEnded;
        std::function<void(bool shown)> showPageRow;
        std::function<void(bool shown)> showLogo;
        // The page event "p-k", recorded or not.
        std::function<void(int page)> pageCue;
        // The combo's position.
        std::function<void(int index)> selectIndex;
    };
    SlideLoader(WhiteboardManager &board, MaterialPageList &pages, Hooks hooks, QObject *parent = nullptr);
    ~SlideLoader() override;

    void copyPpt(int source);
    void downloadPpt();
    void setPptDataSource(const QByteArray &reply);
    void pptLoaded();
    void loadNextPage();
    void loadLastPage(bool firstPage = false);
    void addNewSlide(const QString &url, double w = 701, double h = 526);
    // A replayed class's page move: its preloaded slide goes on the page once.
    void loadPageFromCache(int page);
    // The preloaded picture of a replayed slide's address (the part before "?"), from entry 1 on.
    PreloadedPicture *preloadedPicture(const QString &address) const;
    // A picture on the board came or failed for good: the current slide's settles the step.
    void pictureSettled(const QString &src);
    // The class was left: the load ends here.
    void classLeft();

    // A session folder part (room id, session serial): letters, digits and "_" only.
    static bool isSafeId(const QString &id);

    QList<DownloadFile> pptFiles;
    // The slides of a replayed class (filled by playback).
    QList<DownloadFileLoader> pptPlaybackFiles;
    int slideIndex = 0;
    int numOfMaterialPages = 0;
    int lastNumOfSlides = 0;
    bool loadPptInProgress = false;
    QString pptServiceURL;
    QString copyPptServiceURL;
    // How long one slide's picture may take before the loop goes on without it.
    int stepTimeoutMs = 30000;
    // The copy and list requests: the longest silence and the whole exchange.
    int listIdleMs = 15000;
    int listDeadlineMs = 30000;
    static constexpr int PAGE_ZERO_DELAY_MS = 1500;

Q_SIGNALS:
    void loadEndedSignal();

private:
    QString folder() const;
    void fetch(const QString &url, std::function<void(HttpFetch *)> then);
    void endWithoutMaterial();
    void reportDone();

    WhiteboardManager &m_board;
    MaterialPageList &m_pages;
    Hooks m_h;
    QPointer<HttpFetch> m_fetch;
    QTimer *m_step = nullptr;
    QTimer *m_pageZero = nullptr;
    QString m_currentSlide;
};

} // namespace wb
