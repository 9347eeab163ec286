#pragma once

#include "core/net/HttpFetch.h"
#include "features/playback/core/SlideListChain.h"

#include <QObject>
#include <QPointer>

#include <functional>

class LocalBoardLink;
class QNetworkAccessManager;
struct HttpFault;

namespace wb {
class SlideLoader;
class WhiteboardManager;
struct PictureSource;
} // namespace wb

// The slides of a replayed class: the slide list found through its chain of candidate folders,
// each listed file on its own board page (the first put at once, the others loaded ahead and put
// when their page is first shown), and the page cues that turn the board's page.
class SlideReplay : public QObject
{
    Q_OBJECT
public:
    struct Env
    {
        wb::WhiteboardManager *board = nullptr;
        wb::SlideLoader *slides = nullptr;
        std::function<LocalBoardLink *()> link;
        std::function<QNetworkAccessManager *()> nam;
        std::function<const wb::PictureSource *()> pictures;
        // A failed list request: the shared fault handler.
        std::function<void(const HttpFault &)> fault;
        // The random part of each list request.
        std::function<int()> random;
    };
    explicit SlideReplay(Env env, QObject *parent = nullptr);
    ~SlideReplay() override;

    // Starts the chain for a recording (a chain still under way is dropped).
    void downloadPlaybackPpt(const SlideListChain::Ids &ids, const SlideListChain::Hosts &hosts);
    // A page cue (a page index as text).
    void playbackPage(const QString &page);
    // Back to no slides: the chain and the loaders end.
    void reset();

    bool loading() const { return bool(m_fetch); }
    int slideCount() const;
    const SlideListChain &chain() const { return m_chain; }
    static constexpr qint64 MaxListBytes = 256 * 1024;
    static constexpr int ListIdleMs = 15000;
    static constexpr int ListDeadlineMs = 30000;

Q_SIGNALS:
    // The list was found (and shows this many slides) or the chain ended without one (0).
    void slidesListed(int count);
    // Hide the mouse and pointer marks: a page cue came.
    void marksHidden();

private:
    void request();
    void onReply(const QByteArray &body);
    void putSlide(const QString &url);

    Env m_env;
    SlideListChain m_chain;
    QPointer<HttpFetch> m_fetch;
    QString m_lastSkippedPage;
    bool m_hasSkipped = false;
};
