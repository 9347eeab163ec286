/*
 * Takes over the painting of a button through an event filter. On each paint event ButtonSkin
 * first brings its state in line with the button and then calls the subclass's paint(), which
 * draws in place of the button's own code. The state is therefore refreshed by repaints, not by
 * separate mouse or enable signals.
 */
#include "widgets/ButtonSkins.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>

ButtonSkin::ButtonSkin(QAbstractButton *host) : Skin(host, QStringLiteral("up"))
{
    host->installEventFilter(this);
    // Makes the button repaint when the pointer enters or leaves, which is what lets "over" be
    // noticed.
    host->setAttribute(Qt::WA_Hover);
    setCurrentState(stateOfHost());
}

QStringList ButtonSkin::states() const
{
    return {QStringLiteral("up"), QStringLiteral("over"), QStringLiteral("down"), QStringLiteral("disabled")};
}

QAbstractButton *ButtonSkin::button() const
{
    return static_cast<QAbstractButton *>(host());
}

// The order of the tests sets the priority: a disabled button under the pointer is "disabled", and
// a pressed one is "down", not "over".
QString ButtonSkin::stateOfHost() const
{
    QAbstractButton *b = button();
    if (!b || !b->isEnabled())
        return QStringLiteral("disabled");
    if (b->isDown())
        return QStringLiteral("down");
    if (b->underMouse())
        return QStringLiteral("over");
    return QStringLiteral("up");
}

bool ButtonSkin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != host())
        return false;
    if (event->type() == QEvent::Paint) {
        setCurrentState(stateOfHost());
        paint(button());
        // Stops the event here, otherwise the button would paint its standard look over the skin's
        // drawing.
        return true;
    }
    return false;
}

ImageButtonSkin::ImageButtonSkin(QAbstractButton *host) : ButtonSkin(host)
{
    setObjectName(QStringLiteral("ImageButtonSkin"));
}

void ImageButtonSkin::paint(QAbstractButton *b)
{
    QPainter p(b);
    // The picture never exceeds the button: a 48 by 48 icon on a 100 by 40 button gets a 48 by 40
    // area at (26, 0).
    const QSize size = b->iconSize().boundedTo(b->size());
    const QRect r(QPoint((b->width() - size.width()) / 2, (b->height() - size.height()) / 2), size);
    // Always the normal picture: a pressed or disabled button looks the same.
    b->icon().paint(&p, r, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

TransparentBackgroundLinkButtonSkin::TransparentBackgroundLinkButtonSkin(QAbstractButton *host)
    : ButtonSkin(host)
{
    setObjectName(QStringLiteral("TransparentBackgroundLinkButtonSkin"));
    host->setAttribute(Qt::WA_TranslucentBackground);
}

void TransparentBackgroundLinkButtonSkin::paint(QAbstractButton *b)
{
    QPainter p(b);
    p.setFont(b->font());
    // Taken from the Active group, so the label keeps its colour when the button is disabled or
    // its window is inactive.
    p.setPen(b->palette().color(QPalette::Active, QPalette::ButtonText));
    // With TextShowMnemonic, "&Help" is drawn as Help with the H underlined.
    p.drawText(b->rect(), Qt::AlignCenter | Qt::TextShowMnemonic, b->text());
}
