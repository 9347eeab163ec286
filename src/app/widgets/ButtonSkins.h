#pragma once

#include "widgets/Skin.h"

class QAbstractButton;

// The skins of buttons: states "up", "over", "down" and "disabled" follow the button, and none of
// them changes the drawing.
class ButtonSkin : public Skin
{
    Q_OBJECT
public:
    QStringList states() const override;
    // The state the button is in now.
    QString stateOfHost() const;

protected:
    explicit ButtonSkin(QAbstractButton *host);
    void applyState(const QString &, const QString &) override {}
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void paint(QAbstractButton *button) = 0;
    QAbstractButton *button() const;
};

// An image button: one part, the button's picture (its icon), the same in every state.
class ImageButtonSkin : public ButtonSkin
{
    Q_OBJECT
public:
    explicit ImageButtonSkin(QAbstractButton *host);

protected:
    void paint(QAbstractButton *button) override;
};

// A text button without a background: a transparent hit zone under the button's label.
class TransparentBackgroundLinkButtonSkin : public ButtonSkin
{
    Q_OBJECT
public:
    explicit TransparentBackgroundLinkButtonSkin(QAbstractButton *host);

protected:
    void paint(QAbstractButton *button) override;
};
