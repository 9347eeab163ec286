#include "widgets/SliderSkins.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>

SliderValueTip::SliderValueTip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dataTip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(6, 2, 6, 2);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("labelDisplay"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->addWidget(m_label);
}

void SliderValueTip::setValue(int value)
{
    m_label->setText(QString::number(value));
    adjustSize();
}

void SliderValueTip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x33, 0x33, 0x33, 230));
    p.drawRoundedRect(rect(), 4, 4);
}

HSliderSkinBase::HSliderSkinBase(QSlider *host, int trackHeight, QSize thumb)
    : Skin(host, QStringLiteral("normal")), m_trackHeight(trackHeight), m_thumb(thumb),
      m_thumbIcon(QStringLiteral("assets/thumb4.png"))
{
    setObjectName(SKIN_NAME);
    host->installEventFilter(this);
    host->setMinimumSize(measure());
    if (!host->isEnabled())
        setCurrentState(QStringLiteral("disabled"));
}

QSlider *HSliderSkinBase::slider() const
{
    return static_cast<QSlider *>(host());
}

void HSliderSkinBase::setTrackHeight(int h)
{
    m_trackHeight = h;
    host()->setMinimumSize(measure());
    host()->update();
}

void HSliderSkinBase::setThumbSize(QSize s)
{
    m_thumb = s;
    host()->setMinimumSize(measure());
    host()->update();
}

void HSliderSkinBase::setChromeColor(const QColor &c)
{
    m_chrome = c;
    host()->update();
}

QRect HSliderSkinBase::trackRect() const
{
    const QWidget *h = host();
    if (currentState() == QLatin1String("disabled") && !keepsTrackWhenDisabled())
        return QRect(h->width() - 100, 0, 100, h->height());
    return QRect(0, 4, h->width(), m_trackHeight);
}

QRect HSliderSkinBase::thumbRectAt(int value) const
{
    const QSlider *s = slider();
    const int span = s->maximum() - s->minimum();
    const int room = qMax(0, s->width() - m_thumb.width());
    const int x = span > 0 ? qRound(double(value - s->minimum()) / span * room) : 0;
    const QRect track = trackRect();
    const int y = track.center().y() - m_thumb.height() / 2;
    return QRect(QPoint(x, qMax(0, y)), m_thumb);
}

QRect HSliderSkinBase::thumbRect() const
{
    return thumbRectAt(slider()->value());
}

QSize HSliderSkinBase::measure() const
{
    // As if the thumb stood at x 0: only the parts' sizes count.
    const int h = std::max({int(MIN_HEIGHT), 4 + m_trackHeight, m_thumb.height()});
    return QSize(m_thumb.width(), h);
}

int HSliderSkinBase::valueAt(int x) const
{
    const QSlider *s = slider();
    const int room = qMax(1, s->width() - m_thumb.width());
    const double f = qBound(0.0, double(x - m_thumb.width() / 2) / room, 1.0);
    return s->minimum() + qRound(f * (s->maximum() - s->minimum()));
}

void HSliderSkinBase::setThumbIcons(const QString &normal, const QString &disabled)
{
    m_thumbIconNormal = normal;
    m_thumbIconDisabled = disabled;
    m_thumbIcon = currentState() == QLatin1String("disabled") ? disabled : normal;
    host()->update();
}

void HSliderSkinBase::applyState(const QString &, const QString &to)
{
    const QString &icon = to == QLatin1String("disabled") ? m_thumbIconDisabled : m_thumbIconNormal;
    if (!icon.isEmpty())
        m_thumbIcon = icon;
    if (to == QLatin1String("disabled")) {
        auto *effect = new QGraphicsOpacityEffect(host());
        effect->setOpacity(0.5);
        host()->setGraphicsEffect(effect);
    } else {
        host()->setGraphicsEffect(nullptr);
    }
    host()->update();
}

void HSliderSkinBase::showTip()
{
    QWidget *win = host()->window();
    if (!m_tip) {
        m_tip = makeTip(win);
        m_tip->hide();
    }
    m_tip->setValue(slider()->value());
    const QRect thumb = thumbRect();
    const QPoint at = host()->mapTo(win, QPoint(thumb.center().x() - m_tip->width() / 2, SliderValueTip::Y));
    m_tip->move(at);
    m_tip->show();
    m_tip->raise();
}

void HSliderSkinBase::paint()
{
    QSlider *s = slider();
    QPainter p(s);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect track = trackRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD5, 0xD9, 0xDE));
    p.drawRoundedRect(track, track.height() / 2.0, track.height() / 2.0);
    if (const QRect fill = fillRect(); !fill.isEmpty() && currentState() == QLatin1String("normal")) {
        p.setBrush(m_chrome);
        p.drawRoundedRect(fill, fill.height() / 2.0, fill.height() / 2.0);
    }
    const QRect thumb = thumbRect();
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x9A, 0xA1, 0xA9), 1));
    p.drawEllipse(thumb.adjusted(1, 1, -1, -1));
}

bool HSliderSkinBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != host())
        return false;
    QSlider *s = slider();
    switch (event->type()) {
    case QEvent::Paint:
        paint();
        return true;
    case QEvent::EnabledChange:
        setCurrentState(s->isEnabled() ? QStringLiteral("normal") : QStringLiteral("disabled"));
        return false;
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        m_dragging = true;
        s->setSliderDown(true);
        s->setValue(valueAt(me->position().toPoint().x()));
        showTip();
        return true;
    }
    case QEvent::MouseMove:
        if (!m_dragging)
            return false;
        s->setValue(valueAt(static_cast<QMouseEvent *>(event)->position().toPoint().x()));
        showTip();
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_dragging)
            return false;
        m_dragging = false;
        s->setSliderDown(false);
        if (m_tip)
            m_tip->hide();
        return true;
    default:
        return false;
    }
}

HSliderSkin::HSliderSkin(QSlider *host, int trackHeight, QSize thumb) : HSliderSkinBase(host, trackHeight, thumb) {}

HSliderRatingSkin::HSliderRatingSkin(QSlider *host, int trackHeight, QSize thumb)
    : HSliderSkinBase(host, trackHeight, thumb)
{
    setThumbIcons(QStringLiteral("assets/hslider.png"), QStringLiteral("assets/hslider_disabled.png"));
}

HSliderMicVolumeSkin::HSliderMicVolumeSkin(QSlider *host) : HSliderSkinBase(host, 12, QSize(25, 25)) {}

QRect HSliderMicVolumeSkin::fillRect() const
{
    const QRect track = trackRect();
    return QRect(track.left(), track.top(), qMax(0, thumbRect().center().x() - track.left()), track.height());
}
