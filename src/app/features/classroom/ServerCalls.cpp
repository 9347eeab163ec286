/*
 * Builds the table of calls the server may make on this client and ties each row to the piece that
 * answers it. A row has a name, the argument kinds it accepts and a handler that unpacks the
 * arguments, calls into session services, moderation, re-entry, set-up, logout or the bandwidth
 * test, and returns the value sent as the answer. Two rows skip the pieces and write the clock and
 * pending state directly. The table and its built flag live in the shared connection attempt
 * state, while the handlers hold a pointer to this object, so this object has to outlive every
 * dispatch through the table.
 */
#include "features/classroom/ServerCalls.h"
#include "core/state/ClassClockModerationState.h"
#include "core/state/ConnectionAttemptState.h"
#include "features/classroom/BandwidthTest.h"
#include "features/classroom/ClassLogout.h"
#include "features/classroom/ClassSetUp.h"
#include "features/classroom/Moderation.h"
#include "features/classroom/Reentry.h"
#include "features/classroom/SessionServices.h"
#include "rtmp/ClientCallTable.h"

#include <QDebug>

using Arg = rtmp::ClientCallTable::Arg;

// The pieces struct is copied, but its members are references, so the services, moderation,
// re-entry and other objects behind it must outlive this one.
ServerCalls::ServerCalls(Pieces pieces, ClassClockModerationState &moderation, ConnectionAttemptState &attempt)
    : m_pieces(pieces), m_moderation(moderation), m_attempt(attempt)
{
}

// The only server calls the class and playback connections let through. Names, argument counts
// and kinds are fixed here; anything else is logged by the connection and dropped.
rtmp::ClientCallTable *ServerCalls::serverCallTable()
{
    // The flag sits beside the table in the attempt state, so a second request returns the same
    // table and no row is added twice.
    if (m_attempt.serverCallsBuilt)
        return &m_attempt.serverCalls;
    m_attempt.serverCallsBuilt = true;
    // Accepted and ignored: the server's close notice and its accept notice.
    m_attempt.serverCalls.add(QStringLiteral("close"), rtmp::ClientCallTable::AnyCount,
                    [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(); });
    // Unlike the close notice above, this row fixes its arguments: exactly one string.
    m_attempt.serverCalls.add(QStringLiteral("connectionAcceptFromSrvr"), QList<Arg>{Arg::String},
                    [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(); });
    // Shared by the rows that are accepted without effect; it answers with a default-constructed
    // value.
    const auto none = [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(); };
    // The list of kinds also fixes the argument count: two kinds mean two arguments. That is what
    // lets the handlers below index a[0] or a[1] without looking at the size. Rows that take any
    // count cannot be expressed as such a list and go to the table directly.
    const auto add = [this](const char *name, const QList<Arg> &kinds, rtmp::ClientCallTable::Handler h) {
        m_attempt.serverCalls.add(QString::fromLatin1(name), kinds, std::move(h));
    };
    // Session services.
    add("pingFromSvr", {Arg::Any, Arg::Number, Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        // The first argument is declared as any kind and passed on unconverted, so the receiver
        // has to test what it holds before reading a date from it.
        m_pieces.services.pingFromSvr(a[0], a[1].toDouble(), a[2].toDouble());
        // The ping is answered with true, where most rows return an empty value.
        return rtmp::AmfValue(true);
    });
    add("getClockStartTimeFromSrvr", {Arg::Number, Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        // The row requires two numbers, but only the first, the start time, is handed on.
        m_pieces.services.getClockStartTimeFromSrvr(a[0].toDouble());
        return rtmp::AmfValue();
    });
    add("startStopWatchFromSrvr", {Arg::String, Arg::Number, Arg::Number},
        [this](const QList<rtmp::AmfValue> &a) {
            // The sender goes along with the start time so that the receiver can tell the member's
            // own action from another's. The third argument is required by the row but not read.
            m_pieces.services.startStopWatchFromSrvr(a[0].toString(), a[1].toDouble());
            return rtmp::AmfValue();
        });
    add("startPresenterStopwatch", {Arg::Number, Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        // Stored straight into the shared clock state without going through a piece; this call
        // names no sender, and its second number is not read.
        m_moderation.clockStartTime = a[0].toDouble();
        return rtmp::AmfValue();
    });
    add("classExpired", {Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        m_pieces.services.classExpired(a[0].toInt());
        return rtmp::AmfValue();
    });
    add("classPending", {}, [this](const QList<rtmp::AmfValue> &) {
        m_pieces.setUp.classPending();
        return rtmp::AmfValue();
    });
    add("classUnPending", {}, [this](const QList<rtmp::AmfValue> &) {
        m_pieces.setUp.classUnPending();
        return rtmp::AmfValue();
    });
    add("isClassPending", {Arg::Boolean}, [this](const QList<rtmp::AmfValue> &a) {
        // This only records the flag. The two rows above are the ones that run the set-up piece's
        // pending and unpending steps.
        m_moderation.classPendingFlag = a[0].toBool();
        return rtmp::AmfValue();
    });
    add("tabChangedFromSrvr", {Arg::String, Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        m_pieces.services.tabChangedFromSrvr(a[0].toString(), a[1].toInt());
        return rtmp::AmfValue();
    });
    add("onAdminMessage", {Arg::String}, [this](const QList<rtmp::AmfValue> &a) {
        m_pieces.services.onAdminMessage(a[0].toString());
        return rtmp::AmfValue();
    });
    // Moderation.
    const auto moderation1 = [this](void (Moderation::*f)(const QString &)) {
        // The method pointer is captured by value, because the parameter f is gone by the time the
        // server makes the call.
        return [this, f](const QList<rtmp::AmfValue> &a) {
            (m_pieces.moderation.*f)(a[0].toString());
            return rtmp::AmfValue();
        };
    };
    add("speakFromSrvr", {Arg::String}, moderation1(&Moderation::speakFromSrvr));
    add("noSpeakFromSrvr", {Arg::String}, moderation1(&Moderation::noSpeakFromSrvr));
    add("ejectStudentFromSrvr", {Arg::String}, moderation1(&Moderation::ejectStudentFromSrvr));
    add("disableAllChatFromSrv", {Arg::String}, moderation1(&Moderation::disableAllChatFromSrv));
    add("exitClassRoomFromSrvr", {Arg::String, Arg::String, Arg::Any},
        [this](const QList<rtmp::AmfValue> &a) {
            // The third argument may be of any kind: a string is passed as it is, anything else,
            // such as a number, becomes a null QString.
            m_pieces.moderation.exitClassRoomFromSrvr(a[0].toString(), a[1].toString(),
                                                a[2].isString() ? a[2].toString() : QString());
            return rtmp::AmfValue();
        });
    add("disableVideoFromSrv", {Arg::String, Arg::String, Arg::String},
        [this](const QList<rtmp::AmfValue> &a) {
            m_pieces.moderation.disableVideoFromSrv(a[0].toString(), a[1].toString(), a[2].toString());
            return rtmp::AmfValue();
        });
    add("disableChatFromSrv", {Arg::String, Arg::String}, [this](const QList<rtmp::AmfValue> &a) {
        m_pieces.moderation.disableChatFromSrv(a[0].toString(), a[1].toString());
        return rtmp::AmfValue();
    });
    // Added directly because the argument count is open; the answer is the integer 0, not an empty
    // value.
    m_attempt.serverCalls.add(QStringLiteral("onBWCheck"), rtmp::ClientCallTable::AnyCount,
                    [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue::integer(0); });
    m_attempt.serverCalls.add(QStringLiteral("onBWDone"), rtmp::ClientCallTable::AnyCount,
                    [this](const QList<rtmp::AmfValue> &a) {
                        // With an open argument count the whole list is passed on, and the
                        // receiver must check its length before indexing.
                        m_pieces.moderation.onBWDone(a);
                        return rtmp::AmfValue();
                    });
    // Leaving and re-entering.
    add("reenterSessionFromSrvr", {Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        m_pieces.reentry.reenterSessionFromSrvr(a[0].toInt());
        return rtmp::AmfValue();
    });
    // The same adapter as for moderation, needed again because a pointer to member is bound to its
    // class. It fits only methods taking one string, so the protocol relogin with its two strings
    // has a handler of its own.
    const auto reentry1 = [this](void (Reentry::*f)(const QString &)) {
        return [this, f](const QList<rtmp::AmfValue> &a) {
            (m_pieces.reentry.*f)(a[0].toString());
            return rtmp::AmfValue();
        };
    };
    add("reloginFromSrvr", {Arg::String}, reentry1(&Reentry::reloginFromSrvr));
    add("reloginLowBWFromSrvr", {Arg::String}, reentry1(&Reentry::reloginLowBWFromSrvr));
    add("reloginNoAudioFromSrvr", {Arg::String}, reentry1(&Reentry::reloginNoAudioFromSrvr));
    add("reloginProtocolFromSrvr", {Arg::String, Arg::String}, [this](const QList<rtmp::AmfValue> &a) {
        m_pieces.reentry.reloginProtocolFromSrvr(a[0].toString(), a[1].toString());
        return rtmp::AmfValue();
    });
    // An empty list of kinds means no arguments at all, which is stricter than the open count used
    // for some other rows.
    add("cleanup", {}, [this](const QList<rtmp::AmfValue> &) {
        m_pieces.logout.cleanup();
        return rtmp::AmfValue();
    });
    add("exitApp", {Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        m_pieces.logout.exitApp(a[0].toInt());
        return rtmp::AmfValue();
    });
    add("clapHandsFromSrvr", {Arg::String}, [this](const QList<rtmp::AmfValue> &a) {
        m_pieces.logout.clapHandsFromSrvr(a[0].toString());
        return rtmp::AmfValue();
    });
    m_attempt.serverCalls.add(QStringLiteral("enableClapHands"), rtmp::ClientCallTable::AnyCount, none);
    add("bwStatReqFromSrvr", {Arg::String}, [this](const QList<rtmp::AmfValue> &a) {
        m_pieces.bandwidthTest.bwStatReqFromSrvr(a[0].toString());
        return rtmp::AmfValue();
    });
    // Polls are not offered on this client.
    add("startPoll", {Arg::String, Arg::String, Arg::String, Arg::String, Arg::String}, none);
    // Ignored calls still state their kinds, so a call under this name with another shape does not
    // match the row.
    add("pollFromSrvr", {Arg::String, Arg::String, Arg::String, Arg::String, Arg::String}, none);
    add("returnPollResult", {Arg::String, Arg::String}, none);
    // The staff console's diagnostics: accepted and dropped, no answer.
    add("checkLiveDetectFromSrvr", {}, none);
    add("tracerouteFromSrvr", {Arg::String, Arg::String, Arg::String}, none);
    add("tracerouteLineFromSrvr", {Arg::String, Arg::String, Arg::String}, none);
    add("tracerouteResultFromSrvr",
        {Arg::String, Arg::String, Arg::String, Arg::String, Arg::String, Arg::String}, none);
    // Three names with the same shape, one string, and the same empty answer.
    for (const char *name : {"javaConsoleLogFromSrvr", "micInfoFromSrvr", "spkrInfoFromSrvr"})
        add(name, {Arg::String}, none);
    // The support console's calls on the support connection, which shares this table.
    add("pingFromConsoleSvr", {Arg::Any, Arg::Number},
        [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(true); });
    // These two are added directly since their argument count is open, which the add helper cannot
    // state.
    for (const char *name : {"checkConsultantAbsenceFromConsoleSvr", "checkStudentAbsenceFromConsoleSvr"})
        m_attempt.serverCalls.add(QString::fromLatin1(name), rtmp::ClientCallTable::AnyCount, none);
    // The caller gets a pointer into the attempt state and does not own it; it is valid only as
    // long as that state lives.
    return &m_attempt.serverCalls;
}
