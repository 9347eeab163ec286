#pragma once

#include "widgets/Skin.h"

class QFrame;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

// The skin of a pop-up container: a background, the chrome that draws the dialog's frame and the
// content group inside it. "normal"; "disabled" at half opacity; "closed" and
// "disabledAndClosed" (the closed group) with the chrome hidden. A pop-up is closed until it
// opens; each change between states runs a fade, and the closing one hides the chrome when it
// ends (closeFinished).
class PopupDialogSkin : public Skin
{
    Q_OBJECT
public:
    static inline const QString NORMAL = QStringLiteral("normal");
    static inline const QString DISABLED = QStringLiteral("disabled");
    static inline const QString CLOSED = QStringLiteral("closed");
    static inline const QString DISABLED_AND_CLOSED = QStringLiteral("disabledAndClosed");

    explicit PopupDialogSkin(QWidget *host);

    QStringList states() const override { return {NORMAL, DISABLED, CLOSED, DISABLED_AND_CLOSED}; }
    static bool inClosedGroup(const QString &state) { return state == CLOSED || state == DISABLED_AND_CLOSED; }

    QWidget *background() const { return m_background; }
    QFrame *chrome() const { return m_chrome; }
    QWidget *contentGroup() const { return m_content; }
    // The skin's opacity now (the fades move it).
    double opacity() const;
    bool isFading() const;
    // Length of each fade, in milliseconds; 0 switches at once.
    void setFadeMs(int ms) { m_fadeMs = ms; }
    int fadeMs() const { return m_fadeMs; }

Q_SIGNALS:
    void openFinished();
    void closeFinished();

protected:
    void applyState(const QString &from, const QString &to) override;

private:
    static double opacityOf(const QString &state);

    QWidget *m_background;
    QFrame *m_chrome;
    QWidget *m_content;
    QGraphicsOpacityEffect *m_effect;
    QPropertyAnimation *m_fade = nullptr;
    int m_fadeMs = 120;
};
