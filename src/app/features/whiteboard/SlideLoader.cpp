#include "features/whiteboard/SlideLoader.h"

#include "core/KavantConstants.h"
#include "core/net/HttpFetch.h"
#include "features/whiteboard/MaterialPages.h"
#include "features/whiteboard/board/BoardControllers.h"
#include "features/whiteboard/board/ConnectionManager.h"
#include "features/whiteboard/board/PropertyBag.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "features/whiteboard/stage/PreloadedPicture.h"
#include "core/net/RequestObject.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

namespace wb {

using K = KavantConstants;
using rtmp::AmfValue;

namespace {
// A list is a few hundred bytes a slide; a class has tens of slides.
constexpr qint64 maxListBytes = 512 * 1024;
constexpr int maxSlides = 300;
constexpr double SLIDE_WIDTH = 701;
constexpr double SLIDE_HEIGHT = 526;

QString rnd()
{
    return QString::number(QRandomGenerator::global()->bounded(1001));
}

QString enc(const QString &v)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}

QString beforeQuery(const QString &url)
{
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    return q < 0 ? url : url.left(q);
}

// A stored file's name: no path, nothing that would change the address.
bool isSafeFileName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._ -]{0,127}$"));
    return re.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

// The values of one `file` entry, as attributes or as child elements.
QHash<QString, QString> readEntry(QXmlStreamReader &xml)
{
    QHash<QString, QString> v;
    for (const QXmlStreamAttribute &a : xml.attributes())
        v.insert(a.name().toString(), a.value().toString());
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        v.insert(name, xml.readElementText(QXmlStreamReader::SkipChildElements));
    }
    return v;
}
} // namespace

SlideLoader::SlideLoader(WhiteboardManager &board, MaterialPageList &pages, Hooks hooks, QObject *parent)
    : QObject(parent), m_board(board), m_pages(pages), m_h(std::move(hooks))
{
    m_step = new QTimer(this);
    m_step->setSingleShot(true);
    // A slide whose picture never settles ends its step all the same.
    connect(m_step, &QTimer::timeout, this, [this] {
        m_currentSlide.clear();
        pptLoaded();
    });
    m_pageZero = new QTimer(this);
    m_pageZero->setSingleShot(true);
    m_pageZero->setInterval(PAGE_ZERO_DELAY_MS);
    connect(m_pageZero, &QTimer::timeout, this, [this] {
        if (m_h.connected())
            m_board.getPageController()->setSelectedPage(0);
    });
}

SlideLoader::~SlideLoader()
{
    if (m_fetch)
        m_fetch->abort();
}

bool SlideLoader::isSafeId(const QString &id)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,40}$"));
    return re.match(id).hasMatch();
}

QString SlideLoader::folder() const
{
    const QString room = m_h.roomId(), sn = m_h.sessionSn();
    if (!isSafeId(room) || !isSafeId(sn))
        return {};
    return room + QLatin1Char('_') + sn;
}

void SlideLoader::fetch(const QString &url, std::function<void(HttpFetch *)> then)
{
    if (m_fetch)
        m_fetch->abort();
    QNetworkAccessManager *nam = m_h.nam();
    if (!nam) {
        m_h.loadEnded();
        return;
    }
    HttpFetch *f = HttpFetch::get(nam, QUrl(url), {maxListBytes, listIdleMs, listDeadlineMs}, this);
    m_fetch = f;
    connect(f, &HttpFetch::finished, this, [this, f, then = std::move(then)] {
        if (f != m_fetch)
            return;
        m_fetch = nullptr;
        if (!f->ok()) {
            using F = HttpFetch::Failure;
            const F why = f->failure();
            HttpFault fault;
            fault.httpStatus = why == F::HttpStatus ? f->httpStatus() : 0;
            fault.networkError = f->networkError();
            fault.boundReached = why == F::Stalled || why == F::Deadline || why == F::TooLarge || why == F::Redirect;
            if (m_h.fault)
                m_h.fault(fault);
            // The pages the board still has stay reachable.
            m_h.showPageRow(true);
            m_h.loadEnded();
            return;
        }
        then(f);
    });
}

void SlideLoader::copyPpt(int source)
{
    const QString session = folder();
    if (session.isEmpty()) {
        m_h.loadEnded();
        return;
    }
    if (m_h.busy)
        m_h.busy();
    const QString path = m_h.autoLoad() ? m_h.pptPath() : QString();
    copyPptServiceURL = K::COPY_PPT_FILES_PHP_URL_INTEGRATION + QStringLiteral("?materialUrl=") + enc(path) +
                        QStringLiteral("&sessionSn=") + enc(session) + QStringLiteral("&rnd=") + rnd();
    m_h.sessionLog(K::LOG_COPY_MATERIAL, QStringLiteral("pptPath ") + m_h.pptPath() + QStringLiteral(" sessionSn ") +
                                             session + QStringLiteral(" source ") + QString::number(source));
    fetch(copyPptServiceURL, [this](HttpFetch *) { downloadPpt(); });
}

void SlideLoader::downloadPpt()
{
    const QString session = folder();
    if (session.isEmpty()) {
        m_h.loadEnded();
        return;
    }
    if (m_h.busy)
        m_h.busy();
    lastNumOfSlides = m_board.getPageController()->pageCount();
    m_board.getPageController()->removeAllPages();
    m_pages.clear();
    m_h.showPageRow(false);
    pptServiceURL = K::LIST_PPT_FILES_PHP_URL_INTEGRATION + QStringLiteral("?filepath=") + enc(session) +
                    QStringLiteral("&rnd=") + rnd();
    fetch(pptServiceURL, [this](HttpFetch *f) { setPptDataSource(f->body()); });
}

void SlideLoader::endWithoutMaterial()
{
    if (!m_h.playback()) {
        m_h.showPageRow(true);
        if (m_h.connected())
            reportDone();
    }
    m_h.loadEnded();
    Q_EMIT loadEndedSignal();
}

void SlideLoader::reportDone()
{
    QList<AmfValue> nums, visits;
    for (int n : m_pages.getMaterialPageNumAry())
        nums.append(AmfValue::integer(n));
    for (bool v : m_pages.getMaterialPageVisitedAry())
        visits.append(AmfValue(v));
    m_h.call(QStringLiteral("setLoadPptDoneFromClient"),
             {AmfValue(m_h.ownName ? m_h.ownName() : QString()), AmfValue::strictArray(nums),
              AmfValue::strictArray(visits)});
}

void SlideLoader::setPptDataSource(const QByteArray &reply)
{
    QXmlStreamReader xml(reply);
    QList<QHash<QString, QString>> entries;
    bool directory = false;
    if (xml.readNextStartElement() && xml.name() == QLatin1String("directory")) {
        directory = true;
        while (xml.readNextStartElement() && entries.size() < maxSlides) {
            if (xml.name() == QLatin1String("file"))
                entries.append(readEntry(xml));
            else
                xml.skipCurrentElement();
        }
    }
    if (!directory || entries.isEmpty()) {
        endWithoutMaterial();
        m_h.sessionLog(K::LOG_MATERIAL_NOT_FOUND, QStringLiteral("1"));
        return;
    }
    pptFiles.clear();
    m_h.showLogo(true);
    const QString url = K::WEB_SERVER_URL + QStringLiteral("/materials/") + folder() + QLatin1Char('/');
    for (const auto &e : std::as_const(entries)) {
        const QString name = e.value(QStringLiteral("name"));
        if (name.toLower().contains(QLatin1String("thumbs.db")) || !isSafeFileName(name))
            continue;
        DownloadFile f;
        f._url = url;
        f._file = name;
        f._size = e.value(QStringLiteral("size")).toDouble();
        f._w = e.value(QStringLiteral("w")).toDouble();
        f._h = e.value(QStringLiteral("h")).toDouble();
        pptFiles.append(f);
    }
    numOfMaterialPages = int(pptFiles.size());
    if (pptFiles.isEmpty()) {
        endWithoutMaterial();
        return;
    }
    slideIndex = 0;
    m_board.getPageController()->setSelectedPage(0);
    loadPptInProgress = true;
    m_pages.addMaterialPage(m_pages.newEntry(0));
    const DownloadFile &first = pptFiles.at(0);
    addNewSlide(first._url + first._file, first._w, first._h);
    slideIndex = 1;
    m_h.call(QStringLiteral("setLoadPptInProgressFromClient"), {AmfValue(true)});
}

void SlideLoader::pictureSettled(const QString &src)
{
    if (!loadPptInProgress || m_currentSlide.isEmpty() || beforeQuery(src) != m_currentSlide)
        return;
    m_currentSlide.clear();
    m_step->stop();
    pptLoaded();
}

void SlideLoader::pptLoaded()
{
    if (!m_h.connected()) {
        m_board.getPageController()->removeAllPages();
        m_pages.clear();
        // Nothing drives the loop any more.
        loadPptInProgress = false;
        m_step->stop();
        m_h.showPageRow(true);
        m_h.loadEnded();
        return;
    }
    if (!loadPptInProgress || pptFiles.isEmpty())
        return;
    if (slideIndex < pptFiles.size())
        loadNextPage();
    else
        loadLastPage();
}

void SlideLoader::loadNextPage()
{
    if (slideIndex >= pptFiles.size())
        return;
    PageController *pc = m_board.getPageController();
    pc->setSelectedPage(pc->selectedPage() + 1);
    const DownloadFile f = pptFiles.at(slideIndex++);
    const int newPage = pc->pageCount();
    if (!f._url.isEmpty())
        addNewSlide(f._url + f._file, f._w, f._h);
    m_pages.addMaterialPage(m_pages.newEntry(newPage));
    if (f._url.isEmpty())
        pptLoaded();
}

void SlideLoader::loadLastPage(bool firstPage)
{
    m_step->stop();
    m_currentSlide.clear();
    m_h.showPageRow(true);
    const int k = lastNumOfSlides;
    // A kept page beyond the new list is no page of it: the load ends on page 0.
    const bool keep = !firstPage && k != 0 && k != 1 && k < pptFiles.size();
    if (keep) {
        m_pages.markPageVisited(k);
        m_h.selectIndex(k);
        m_board.getPageController()->setSelectedPage(k);
        m_h.call(QStringLiteral("setUploadPagesFromClient"),
                 {AmfValue(QString::number(k) + QLatin1Char('-') + QString::number(m_pages.size()))});
        m_h.pageCue(k);
    } else {
        m_pages.markPageVisited(0);
        m_h.selectIndex(0);
        m_pageZero->start();
    }
    loadPptInProgress = false;
    if (!m_h.playback())
        reportDone();
    m_h.loadEnded();
    Q_EMIT loadEndedSignal();
}

void SlideLoader::addNewSlide(const QString &url, double w, double h)
{
    PropertyBag bag;
    bag.setProperty(QStringLiteral("x"), Value(5.0));
    bag.setProperty(QStringLiteral("y"), Value(5.0));
    bag.setProperty(QStringLiteral("width"), Value(w > 0 ? w : SLIDE_WIDTH));
    bag.setProperty(QStringLiteral("height"), Value(h > 0 ? h : SLIDE_HEIGHT));
    bag.setProperty(QStringLiteral("src"), Value(url + QStringLiteral("?rnd=1")));
    bag.setProperty(QStringLiteral("lineSize"), Value(1.0));
    bag.setProperty(QStringLiteral("lineColor"), Value(-1.0));
    bag.setProperty(QStringLiteral("ppt"), Value(1.0));
    m_currentSlide = url;
    m_step->start(stepTimeoutMs);
    m_board.getConnectionManager()->createShape(QStringLiteral("10"), bag);
}

void SlideLoader::loadPageFromCache(int page)
{
    if (pptPlaybackFiles.isEmpty() || page <= 0 || page >= pptPlaybackFiles.size() ||
        pptPlaybackFiles.at(page)._loaded)
        return;
    DownloadFileLoader &f = pptPlaybackFiles[page];
    f._loaded = true;
    const QString url = f._url + f._file;
    PropertyBag bag;
    bag.setProperty(QStringLiteral("x"), Value(5.0));
    bag.setProperty(QStringLiteral("y"), Value(5.0));
    bag.setProperty(QStringLiteral("width"), Value(SLIDE_WIDTH));
    bag.setProperty(QStringLiteral("height"), Value(SLIDE_HEIGHT));
    bag.setProperty(QStringLiteral("src"), Value(url + QStringLiteral("?rnd=1")));
    bag.setProperty(QStringLiteral("lineSize"), Value(1.0));
    bag.setProperty(QStringLiteral("lineColor"), Value(-1.0));
    bag.setProperty(QStringLiteral("ppt"), Value(1.0));
    m_board.getConnectionManager()->createShape(QStringLiteral("10"), bag);
}

PreloadedPicture *SlideLoader::preloadedPicture(const QString &address) const
{
    for (qsizetype i = 1; i < pptPlaybackFiles.size(); ++i) {
        const DownloadFileLoader &f = pptPlaybackFiles.at(i);
        if (f._loader && f._url + f._file == address)
            return f._loader;
    }
    return nullptr;
}

void SlideLoader::classLeft()
{
    if (m_fetch)
        m_fetch->abort();
    m_fetch = nullptr;
    m_step->stop();
    m_pageZero->stop();
    m_currentSlide.clear();
    pptFiles.clear();
    // The next class starts with its page row, whether or not it loads material.
    if (m_h.showPageRow)
        m_h.showPageRow(true);
    if (loadPptInProgress) {
        loadPptInProgress = false;
        m_h.loadEnded();
        Q_EMIT loadEndedSignal();
    }
}

} // namespace wb
