#include "ui/FirstFrame.h"

#include "widgets/Picture.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QWidget>

FirstFrame::FirstFrame(QWidget &window, std::function<void()> show, int latestMs, QObject *parent)
    : QObject(parent), m_window(window), m_show(std::move(show))
{
    m_latest.setSingleShot(true);
    QObject::connect(&m_latest, &QTimer::timeout, this, [this] {
        if (!m_window.isVisible())
            showWindow();
    });
    m_latest.start(latestMs);
    // Paints go to the window's controls, the window itself among them only where none covers
    // it: every paint of the window is watched until the settled one is out, whoever showed it.
    qApp->installEventFilter(this);
    m_watching = true;
}

FirstFrame::~FirstFrame()
{
    if (m_watching)
        qApp->removeEventFilter(this);
}

void FirstFrame::settle()
{
    if (m_settled)
        return;
    m_settled = true;
    m_latest.stop();
    if (!m_window.isVisible())
        showWindow();
    else
        m_window.update();
}

void FirstFrame::prepare(QWidget *page)
{
    if (m_settled || m_window.isVisible() || !page || page->window() != &m_window)
        return;
    m_window.ensurePolished();
    if (QLayout *l = m_window.layout())
        l->activate();
    for (QWidget *w : QList<QWidget *>{page} + page->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&m_window))
            continue;
        if (QLayout *l = w->layout())
            l->activate();
        // Its pictures have their places now: the helper starts drawing them while the rest of
        // the page is laid out (the banner alone takes longer than that).
        for (Picture *p : w->findChildren<Picture *>(Qt::FindDirectChildrenOnly)) {
            if (p->isVisibleTo(&m_window))
                p->prerender();
        }
    }
    // One whose place a later layout moved is drawn again at that place.
    for (Picture *p : page->findChildren<Picture *>()) {
        if (p->isVisibleTo(&m_window))
            p->prerender();
    }
}

void FirstFrame::prerenderFixed(QWidget *bar)
{
    if (m_settled || m_window.isVisible() || !bar || bar->window() != &m_window)
        return;
    for (Picture *p : bar->findChildren<Picture *>()) {
        if (p->isVisibleTo(&m_window) && p->minimumSize() == p->maximumSize() && p->size() == p->minimumSize())
            p->prerender();
    }
}

void FirstFrame::showWindow()
{
    m_show();
}

bool FirstFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || !watched->isWidgetType() ||
        static_cast<QWidget *>(watched)->window() != &m_window)
        return false;
    const bool first = !m_painted;
    const bool settled = m_settled && !m_settledPainted;
    m_painted = true;
    m_settledPainted = m_settledPainted || m_settled;
    if (m_settledPainted) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    // The zero timer fires once the paint under way has been flushed to the screen.
    if (first)
        QTimer::singleShot(0, this, &FirstFrame::firstFramePainted);
    if (settled)
        QTimer::singleShot(0, this, &FirstFrame::settledFramePainted);
    return false;
}
