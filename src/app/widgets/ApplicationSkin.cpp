/*
 * Gives the host a black background and covers it while the application is loading. applyState()
 * creates the cover on first use, fits it to the host, and shows or hides it. No layout manages
 * the cover, so an event filter on the host refits it on each resize. The busy bar runs its own
 * timer, tied to its visibility.
 */
#include "widgets/ApplicationSkin.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QTimer>

namespace {

// An indeterminate bar along the top of the cover: a short segment running across, moving only
// while it is shown.
class BusyBar : public QWidget
{
public:
    explicit BusyBar(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_timer.setInterval(30);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // The phase runs 0, 2, ... 138 and wraps, so one pass takes 70 ticks of 30 ms, about
            // 2.1 seconds.
            m_phase = (m_phase + 2) % 140;
            update();
        });
    }
    bool isRunning() const { return m_timer.isActive(); }

protected:
    // The timer follows visibility, so hiding the cover also stops the repaints. The phase is
    // kept, and the segment resumes where it stopped.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(255, 255, 255, 40));
        const int w = width() / 3;
        // The 40 subtracted starts the segment beyond the left edge. At width 300 it is 100 wide
        // and travels from x = -120, out of sight, to x = 294, almost gone on the right.
        const int x = (m_phase - 40) * width() / 100;
        p.fillRect(QRect(x, 0, w, height()), QColor(0xC2, 0x00, 0x41));
    }

private:
    QTimer m_timer;
    int m_phase = 0;
};

} // namespace

ApplicationSkin::ApplicationSkin(QWidget *host) : Skin(host, NORMAL)
{
    setObjectName(QStringLiteral("ApplicationSkin"));
    QPalette pal = host->palette();
    pal.setColor(QPalette::Window, Qt::black);
    host->setPalette(pal);
    host->setAutoFillBackground(true);
    host->installEventFilter(this);
}

void ApplicationSkin::makeLoadingGroup()
{
    m_loadingGroup = new QWidget(host());
    m_loadingGroup->setObjectName(QStringLiteral("loadingGroup"));
    m_modal = new QWidget(m_loadingGroup);
    m_modal->setObjectName(QStringLiteral("modal"));
    m_modal->setAutoFillBackground(true);
    QPalette pal = m_modal->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0, 90));
    m_modal->setPalette(pal);
    // Made after the modal cover, so as a later sibling it is stacked above it.
    m_loader = new BusyBar(m_loadingGroup);
    m_loader->setObjectName(QStringLiteral("loader"));
    m_loadingGroup->hide();
}

void ApplicationSkin::applyState(const QString &, const QString &to)
{
    if (to == LOADING) {
        if (!m_loadingGroup)
            makeLoadingGroup();
        // Fitted on every entry, since a newly made group has no useful size yet.
        m_loadingGroup->setGeometry(host()->rect());
        m_modal->setGeometry(m_loadingGroup->rect());
        m_loader->setGeometry(0, 0, m_loadingGroup->width(), 4);
        m_loadingGroup->show();
        m_loadingGroup->raise();
    } else if (m_loadingGroup) {
        m_loadingGroup->hide();
    }
}

void ApplicationSkin::raiseLoadingGroup()
{
    if (m_loadingGroup && currentState() == LOADING)
        m_loadingGroup->raise();
}

bool ApplicationSkin::eventFilter(QObject *watched, QEvent *event)
{
    // A resize event arrives after the geometry has changed, so rect() already holds the new size.
    // A hidden cover is refitted too.
    if (watched == host() && event->type() == QEvent::Resize && m_loadingGroup) {
        m_loadingGroup->setGeometry(host()->rect());
        m_modal->setGeometry(m_loadingGroup->rect());
        m_loader->setGeometry(0, 0, m_loadingGroup->width(), 4);
    }
    // The event is only observed; returning true would keep it from the host.
    return false;
}
