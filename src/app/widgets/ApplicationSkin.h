#pragma once

#include "widgets/Skin.h"

// The application's skin. Its content group is the host itself, which holds every page; in the
// "loading" state the loading overlay (a modal cover and a busy indicator), made the first time
// it is needed, lies over all of them and takes every tap, until the state is left. "disabled"
// changes nothing. The host keeps its pop-ups above the overlay.
class ApplicationSkin : public Skin
{
    Q_OBJECT
public:
    static inline const QString NORMAL = QStringLiteral("normal");
    static inline const QString DISABLED = QStringLiteral("disabled");
    static inline const QString LOADING = QStringLiteral("loading");

    // Sets itself as host's skin, with a black background.
    explicit ApplicationSkin(QWidget *host);

    QStringList states() const override { return {NORMAL, DISABLED, LOADING}; }
    QWidget *contentGroup() const { return host(); }
    // Null until the first "loading".
    QWidget *loadingGroup() const { return m_loadingGroup; }
    QWidget *modal() const { return m_modal; }
    QWidget *loader() const { return m_loader; }
    // Puts the overlay back above the pages (after the host raised one of them).
    void raiseLoadingGroup();

protected:
    void applyState(const QString &from, const QString &to) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeLoadingGroup();

    QWidget *m_loadingGroup = nullptr;
    QWidget *m_modal = nullptr;
    QWidget *m_loader = nullptr;
};
