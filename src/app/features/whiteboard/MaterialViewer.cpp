#include "features/whiteboard/MaterialViewer.h"

#include "core/net/HttpFetch.h"
#include "features/AppShell.h"
#include "features/whiteboard/stage/PreloadedPicture.h"
#include "widgets/ButtonSkins.h"
#include "widgets/LayoutScale.h"
#include "widgets/PageIndicator.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr qint64 maxListBytes = 256 * 1024;
constexpr int GLOW_MS = 450;

int px(double v)
{
    return qMax(1, qRound(v * LayoutScale::dpiRate));
}

QPixmap arrow(bool next, int side)
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 32.0, side / 32.0);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(next ? QPolygonF({QPointF(12, 6), QPointF(22, 16), QPointF(12, 26)})
                        : QPolygonF({QPointF(20, 6), QPointF(10, 16), QPointF(20, 26)}));
    return pm;
}
} // namespace

MaterialViewer::MaterialViewer(Env env, QObject *parent) : QObject(parent), m_env(std::move(env)) {}

MaterialViewer::~MaterialViewer()
{
    if (m_listFetch)
        m_listFetch->abort();
    if (m_pageFetch)
        m_pageFetch->abort();
}

void MaterialViewer::build()
{
    if (imgMaterialViewer || !m_env.page)
        return;
    QWidget *page = m_env.page;
    auto *v = qobject_cast<QVBoxLayout *>(page->layout());
    if (!v)
        v = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    imgMaterialViewerPrevPage = new QPushButton(page);
    imgMaterialViewerPrevPage->setObjectName(QStringLiteral("imgMaterialViewerPrevPage"));
    imgMaterialViewerNextPage = new QPushButton(page);
    imgMaterialViewerNextPage->setObjectName(QStringLiteral("imgMaterialViewerNextPage"));
    for (QPushButton *b : {imgMaterialViewerPrevPage, imgMaterialViewerNextPage}) {
        b->setFlat(true);
        b->setFixedSize(px(44), px(44));
        b->setIcon(QIcon(arrow(b == imgMaterialViewerNextPage, 64)));
        b->setIconSize(QSize(px(32), px(32)));
        b->setCursor(Qt::PointingHandCursor);
        new ImageButtonSkin(b);
    }
    imgMaterialViewer = new QLabel(page);
    imgMaterialViewer->setObjectName(QStringLiteral("imgMaterialViewer"));
    imgMaterialViewer->setAlignment(Qt::AlignCenter);
    imgMaterialViewer->setMinimumSize(px(160), px(120));
    imgMaterialViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(imgMaterialViewerPrevPage);
    row->addWidget(imgMaterialViewer, 1);
    row->addWidget(imgMaterialViewerNextPage);
    // The page and its dots together in the middle of the page.
    v->addStretch(1);
    v->addLayout(row);
    piMaterialViewer = new PageIndicator(page);
    piMaterialViewer->setObjectName(QStringLiteral("piMaterialViewer"));
    v->addSpacing(px(8));
    v->addWidget(piMaterialViewer, 0, Qt::AlignHCenter);
    v->addStretch(1);
    connect(imgMaterialViewerPrevPage, &QPushButton::clicked, this, [this] { prevMaterialViewerPage(false); });
    connect(imgMaterialViewerNextPage, &QPushButton::clicked, this, [this] { nextMaterialViewerPage(false); });
    for (QWidget *w : {static_cast<QWidget *>(imgMaterialViewerPrevPage), static_cast<QWidget *>(imgMaterialViewer),
                       static_cast<QWidget *>(imgMaterialViewerNextPage), static_cast<QWidget *>(piMaterialViewer)})
        w->show();
    if (m_env.logo)
        m_env.logo->raise();
}

void MaterialViewer::loadMaterialViewer()
{
    build();
    m_list.reset();
    m_course = m_env.course ? m_env.course() : QString();
    const QString url = wb::MaterialViewerList::listUrl(m_course, QRandomGenerator::global()->bounded(1001));
    if (m_listFetch)
        m_listFetch->abort();
    if (url.isEmpty() || !m_env.pictures.nam)
        return;
    HttpFetch *f = HttpFetch::get(m_env.pictures.nam, QUrl(url), {maxListBytes, m_env.pictures.idleMs, 30000}, this);
    m_listFetch = f;
    // A failed list keeps what the viewer showed.
    connect(f, &HttpFetch::finished, this, [this, f] {
        if (f != m_listFetch)
            return;
        m_listFetch = nullptr;
        if (f->ok())
            resultLoadMaterialViewerHandler(f->body());
    });
}

void MaterialViewer::resultLoadMaterialViewerHandler(const QByteArray &reply)
{
    build();
    if (!m_list.resultLoadMaterialViewer(reply, m_course))
        return;
    if (m_list.materialViewerUrlList.isEmpty())
        return;
    m_env.shell->showSpinner();
    piMaterialViewer->setNumOfPagesWithWhiteColor(int(m_list.materialViewerUrlList.size()));
    piMaterialViewer->setCurPage(0);
    loadPage(m_list.materialViewerUrlList.first());
}

void MaterialViewer::prevMaterialViewerPage(bool swipe)
{
    turnPage(false, swipe);
}

void MaterialViewer::nextMaterialViewerPage(bool swipe)
{
    turnPage(true, swipe);
}

void MaterialViewer::turnPage(bool forward, bool swipe)
{
    build();
    // A swipe moves without the arrow's glow.
    if (!swipe)
        glow(forward ? imgMaterialViewerNextPage : imgMaterialViewerPrevPage);
    m_env.shell->showSpinner();
    if (forward ? m_list.nextMaterialViewerPage() : m_list.prevMaterialViewerPage()) {
        if (m_env.logo)
            m_env.logo->hide();
        loadPage(m_list.materialViewerUrlList.at(m_list.materialVIewerUrlIndex));
    } else {
        m_env.shell->removeSpinner();
    }
    piMaterialViewer->setCurPage(m_list.materialVIewerUrlIndex);
}

void MaterialViewer::materialLoadedComplete()
{
    m_env.shell->removeSpinner();
    if (m_env.logo)
        m_env.logo->show();
}

void MaterialViewer::loadPage(const QString &url)
{
    if (m_pageFetch)
        m_pageFetch->abort();
    m_pageFetch = nullptr;
    const wb::PictureSource &src = m_env.pictures;
    if (!src.nam || !src.allows(url)) {
        // Nothing will come: the wait ends on the page shown so far.
        m_env.shell->removeSpinner();
        Q_EMIT pageShown(url, false);
        return;
    }
    HttpFetch *f = HttpFetch::get(src.nam, QUrl(url), {src.maxBytes, src.idleMs, src.deadlineMs}, this);
    m_pageFetch = f;
    connect(f, &HttpFetch::finished, this, [this, f, url] {
        if (f != m_pageFetch)
            return;
        m_pageFetch = nullptr;
        const QImage img = f->ok() ? wb::decodePicture(f->body(), m_env.pictures.maxDecodedMiB) : QImage();
        if (img.isNull()) {
            // A page that will not come ends the wait; the last page stays on show.
            m_env.shell->removeSpinner();
            Q_EMIT pageShown(url, false);
            return;
        }
        // As wide as the page leaves between the arrows, as tall as the page leaves.
        QWidget *page = m_env.page;
        const QSize box(qMax(px(160), page->width() - 2 * imgMaterialViewerPrevPage->width() - px(24)),
                        qMax(px(120), page->height() - px(120)));
        const QPixmap shown = QPixmap::fromImage(img.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        imgMaterialViewer->setMinimumHeight(shown.height());
        imgMaterialViewer->setPixmap(shown);
        imgMaterialViewer->setProperty("pictureSize", img.size());
        imgMaterialViewer->setProperty("pictureUrl", url);
        materialLoadedComplete();
        Q_EMIT pageShown(url, true);
    });
}

// The tapped arrow glows for a moment.
void MaterialViewer::glow(QPushButton *arrowButton)
{
    if (!arrowButton)
        return;
    auto *effect = new QGraphicsDropShadowEffect(arrowButton);
    effect->setColor(QColor(0xC2, 0x00, 0x41));
    effect->setBlurRadius(px(14));
    effect->setOffset(0, 0);
    arrowButton->setGraphicsEffect(effect);
    arrowButton->setProperty("glowing", true);
    QPointer<QPushButton> b(arrowButton);
    QTimer::singleShot(GLOW_MS, this, [b] {
        if (!b)
            return;
        b->setGraphicsEffect(nullptr);
        b->setProperty("glowing", false);
    });
}
