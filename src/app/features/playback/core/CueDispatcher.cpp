#include "features/playback/core/CueDispatcher.h"

#include "core/KavantConstants.h"
#include "core/data/RecordingEvent.h"

using K = KavantConstants;

void CueDispatcher::setRecording(bool fromBeginning, bool boardFromFileOnly,
                                 const QString &droppedStreamCodes)
{
    m_fromBeginning = fromBeginning;
    m_boardFromFileOnly = boardFromFileOnly;
    m_droppedStreamCodes = droppedStreamCodes;
}

QString CueDispatcher::checkVidConfUserName(const QString &name)
{
    return name.trimmed().isEmpty() ? QStringLiteral("N/A") : name;
}

void CueDispatcher::playbackCuePointEventString(const QString &text, bool fromStream)
{
    const RecordingEvent e = RecordingEvent::fromCue(text);
    const QString &code = e.code;
    if (fromStream && m_boardFromFileOnly &&
        ((code == K::PLAYBACK_PAGE_EVENT && m_droppedStreamCodes.contains(QLatin1Char('p'))) ||
         (code == K::PLAYBACK_SHAPE_EVENT && m_droppedStreamCodes.contains(QLatin1Char('s')))))
        return;
    const auto number = [](const QString &s) { return s.toDouble(); };
    if (code == K::PLAYBACK_RECORD_EVENT || code == K::PLAYBACK_LOGOUT_EVENT) {
        const QStringList f = e.fields();
        const QString name = checkVidConfUserName(RecordingEvent::userName(f.value(0)));
        const QString role = f.value(1);
        const bool presenter = role == QLatin1String("1");
        if (code == K::PLAYBACK_RECORD_EVENT) {
            Q_EMIT loginCue(name, role);
            if (role == QLatin1String("0"))
                Q_EMIT streamCue(m_fromBeginning ? StreamAction::PlayBeforeAfter : StreamAction::PlayAfter,
                                 name);
            else if (presenter && m_fromBeginning)
                Q_EMIT streamCue(StreamAction::PlayPresenter, name);
        } else {
            Q_EMIT logoutCue(name, role);
            if (!m_fromBeginning)
                Q_EMIT streamCue(StreamAction::RemoveUser, name);
            else
                Q_EMIT streamCue(presenter ? StreamAction::RemovePresenter : StreamAction::RemoveBeforeAfter,
                                 name);
        }
    } else if (code == K::PLAYBACK_CHAT_EVENT) {
        Q_EMIT chatCue(e.payload);
    } else if (code == K::PLAYBACK_MOUSE_EVENT) {
        Q_EMIT marksHidden(false, true);
        const QStringList f = e.fields();
        Q_EMIT mouseCue(number(f.value(0)), number(f.value(1)));
    } else if (code == K::PLAYBACK_POINTER_EVENT) {
        Q_EMIT marksHidden(true, false);
        const QStringList f = e.fields();
        Q_EMIT pointerCue(number(f.value(0)), number(f.value(1)));
    } else if (code == K::PLAYBACK_SHAPE_EVENT) {
        Q_EMIT marksHidden(true, true);
        Q_EMIT shapeCue(e.payload);
    } else if (code == K::PLAYBACK_DELETE_SHAPE_EVENT) {
        Q_EMIT deleteShapeCue(e.payload);
    } else if (code == K::PLAYBACK_CLEAR_SHAPES_EVENT) {
        Q_EMIT marksHidden(true, true);
        Q_EMIT clearShapesCue(e.payload);
    } else if (code == K::PLAYBACK_PAGE_EVENT) {
        Q_EMIT marksHidden(true, true);
        Q_EMIT pageCue(e.payload);
    } else if (code == K::PLAYBACK_TIME_EVENT) {
        Q_EMIT clockCue(e.payload);
    } else if (code == K::PLAYBACK_CLAP_HANDS_EVENT) {
        Q_EMIT clapCue(e.payload);
    } else if (code == K::PLAYBACK_POLL_EVENT) {
        const qsizetype bar = e.payload.indexOf(QLatin1Char('|'));
        Q_EMIT pollCue(RecordingEvent::userName(e.payload.left(bar)),
                       bar < 0 ? QString() : e.payload.mid(bar + 1));
    }
    // "n", "b" and codes without a reader change nothing.
}
