#include "features/playback/SlideReplay.h"

#include "core/KavantConstants.h"
#include "core/net/HttpFetch.h"
#include "core/net/RequestObject.h"
#include "features/playback/LocalBoardLink.h"
#include "features/playback/core/PlaybackTimeline.h"
#include "features/whiteboard/SlideLoader.h"
#include "features/whiteboard/board/ConnectionManager.h"
#include "features/whiteboard/board/PropertyBag.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "features/whiteboard/stage/PreloadedPicture.h"

#include <QUrl>

SlideReplay::SlideReplay(Env env, QObject *parent) : QObject(parent), m_env(std::move(env)) {}

SlideReplay::~SlideReplay() = default;

int SlideReplay::slideCount() const
{
    return int(m_env.slides->pptPlaybackFiles.size());
}

void SlideReplay::reset()
{
    if (m_fetch)
        m_fetch->abort();
    m_fetch = nullptr;
    for (wb::DownloadFileLoader &f : m_env.slides->pptPlaybackFiles)
        if (f._loader)
            f._loader->deleteLater();
    m_env.slides->pptPlaybackFiles.clear();
    m_hasSkipped = false;
    m_lastSkippedPage.clear();
}

void SlideReplay::downloadPlaybackPpt(const SlideListChain::Ids &ids, const SlideListChain::Hosts &hosts)
{
    reset();
    m_chain.start(ids, hosts);
    if (!m_chain.valid()) {
        Q_EMIT slidesListed(0);
        return;
    }
    if (LocalBoardLink *link = m_env.link())
        link->selectPage(0);
    request();
}

void SlideReplay::request()
{
    QNetworkAccessManager *nam = m_env.nam ? m_env.nam() : nullptr;
    if (!nam)
        return;
    const int rnd = m_env.random ? m_env.random() : 0;
    HttpFetch *f = HttpFetch::get(nam, QUrl(m_chain.requestUrl(rnd)), {MaxListBytes, ListIdleMs, ListDeadlineMs}, this);
    m_fetch = f;
    connect(f, &HttpFetch::finished, this, [this, f] {
        if (f != m_fetch)
            return;
        m_fetch = nullptr;
        if (!f->ok()) {
            using F = HttpFetch::Failure;
            HttpFault fault;
            fault.httpStatus = f->failure() == F::HttpStatus ? f->httpStatus() : 0;
            fault.networkError = f->networkError();
            fault.boundReached = f->failure() == F::Stalled || f->failure() == F::Deadline ||
                                 f->failure() == F::TooLarge || f->failure() == F::Redirect;
            if (m_env.fault)
                m_env.fault(fault);
            Q_EMIT slidesListed(0);
            if (m_hasSkipped)
                playbackPage(m_lastSkippedPage);
            return;
        }
        onReply(f->body());
    });
}

void SlideReplay::onReply(const QByteArray &body)
{
    const SlideListChain::Listing listing = SlideListChain::readReply(body);
    if (!listing.directory) {
        if (m_chain.advance()) {
            request();
            return;
        }
        Q_EMIT slidesListed(0);
        if (m_hasSkipped)
            playbackPage(m_lastSkippedPage);
        return;
    }
    LocalBoardLink *link = m_env.link();
    const QString folder = m_chain.slideFolderUrl();
    QList<wb::DownloadFileLoader> files;
    for (int i = 0; i < listing.files.size(); ++i) {
        const SlideListChain::Listing::File &entry = listing.files.at(i);
        if (!entry.kept)
            continue;
        wb::DownloadFileLoader f;
        f._file = entry.name;
        f._url = folder;
        f._size = entry.size;
        files.append(f);
        // Each listed file's place gets its board page.
        if (link)
            link->selectPage(i);
    }
    m_env.slides->pptPlaybackFiles = files;
    if (!files.isEmpty()) {
        if (link)
            link->selectPage(0);
        m_env.slides->pptPlaybackFiles[0]._loaded = true;
        putSlide(files.first()._url + files.first()._file);
        for (qsizetype i = 1; i < files.size(); ++i) {
            wb::DownloadFileLoader &f = m_env.slides->pptPlaybackFiles[i];
            if (const wb::PictureSource *source = m_env.pictures ? m_env.pictures() : nullptr) {
                f._loader = new wb::PreloadedPicture(source, f._url + f._file, this);
                f._loader->load();
            }
        }
    }
    Q_EMIT slidesListed(int(files.size()));
    if (m_hasSkipped) {
        m_hasSkipped = false;
        playbackPage(m_lastSkippedPage);
    }
}

void SlideReplay::putSlide(const QString &url)
{
    wb::PropertyBag bag;
    bag.setProperty(QStringLiteral("x"), wb::Value(5.0));
    bag.setProperty(QStringLiteral("y"), wb::Value(5.0));
    bag.setProperty(QStringLiteral("width"), wb::Value(double(KavantConstants::SLIDE_WIDTH)));
    bag.setProperty(QStringLiteral("height"), wb::Value(double(KavantConstants::SLIDE_HEIGHT)));
    bag.setProperty(QStringLiteral("src"), wb::Value(url + QStringLiteral("?rnd=1")));
    bag.setProperty(QStringLiteral("lineSize"), wb::Value(1.0));
    bag.setProperty(QStringLiteral("lineColor"), wb::Value(-1.0));
    bag.setProperty(QStringLiteral("ppt"), wb::Value(1.0));
    m_env.board->getConnectionManager()->createShape(QStringLiteral("10"), bag);
}

void SlideReplay::playbackPage(const QString &text)
{
    if (loading()) {
        m_lastSkippedPage = text;
        m_hasSkipped = true;
        return;
    }
    m_hasSkipped = false;
    LocalBoardLink *link = m_env.link();
    if (!link)
        return;
    const std::optional<int> page = PlaybackTimeline::pageCueIndex(text, link->pageCount());
    if (!page)
        return;
    Q_EMIT marksHidden();
    link->selectPage(*page);
    m_env.slides->loadPageFromCache(*page);
}
