#include "widgets/Skin.h"

Skin::Skin(QWidget *host, const QString &initialState) : QObject(host), m_host(host), m_state(initialState) {}

void Skin::setCurrentState(const QString &state)
{
    if (state == m_state || !states().contains(state))
        return;
    const QString from = m_state;
    m_state = state;
    applyState(from, state);
    Q_EMIT stateChanged(state);
}
