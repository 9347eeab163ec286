/*
 * Takes the record that describes a class session and spreads its fields over the state shared by
 * the classroom pieces: login, options, entry data, bandwidth, connection, set-up and page
 * switches. Along the way it calls the pieces that must act on the new values, such as the
 * protocol list, the talk timers and the member area. Order matters, because the role, room type
 * and webcast choice are settled first and later steps branch on them. Some values go into static
 * settings of KavantConstants, which are not tied to one class. It ends by keeping an amended copy
 * of the fields and emitting sessionRecordApplied.
 */
#include "core/KavantConstants.h"
#include "core/data/ClassSessionRecord.h"
#include "core/data/ConnectRecord.h"
#include "features/classroom/SessionRecord.h"
#include "core/state/BandwidthState.h"
#include "core/state/ClassClockModerationState.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "core/state/ClassroomObjectsState.h"
#include "features/classroom/ClassConnection.h"
#include "features/classroom/ClassEntry.h"
#include "features/classroom/ClassRoles.h"
#include "features/classroom/ClassSetUp.h"
#include "features/classroom/ClassTimers.h"
#include "features/classroom/ClassTools.h"
#include "features/classroom/Moderation.h"
#include "features/classroom/Participants.h"

#include <QStringList>
#include <QWidget>

using K = KavantConstants;

SessionRecord::SessionRecord(Pieces pieces, AppContext &context, AppShell &shell, const ClassRoles &roles,
                             ClassPageSwitches &switches, ClassEntryData &entry, ClassLoginState &login,
                             ClassConnectionState &connection, ClassSessionOptionsState &options,
                             ClassClockModerationState &moderation, BandwidthState &bandwidth,
                             const ClassroomObjectsState &objects, ClassSetUpState &setUp, QObject *parent)
    : QObject(parent), m_pieces(pieces), m_ctx(context), m_shell(shell), m_roles(roles), m_switches(switches),
      m_entry(entry), m_login(login), m_conn(connection), m_options(options), m_moderation(moderation),
      m_bandwidth(bandwidth), m_objects(objects), m_setUp(setUp)
{
}

// Two kinds of field are handled here. Those guarded by has() keep their earlier value when the
// record lacks them; the others are decided anew by every record, so leaving one out is itself a
// setting. Check which kind a field is before moving or merging lines.
void SessionRecord::applySessionRecord(const ClassSessionRecord &r)
{
    // These four shorthands hold the record by reference and must not be kept beyond this call.
    const auto has = [&r](const char *k) { return r.has(QLatin1String(k)); };
    const auto txt = [&r](const char *k) { return r.text(QLatin1String(k)); };
    const auto is = [&r](const char *k, const char *v) { return r.is(QLatin1String(k), QLatin1String(v)); };
    const auto num = [&r](const char *k, int fallback) { return r.integer(QLatin1String(k), fallback); };

    // A working copy, because the record is const and the display name has to be written back into
    // it further down.
    QJsonObject kept = r.fields();
    m_login.authFlag = QStringLiteral("0");

    if (has("pptPath"))
        m_options.pptPath = txt("pptPath");
    if (has("roomType"))
        m_options.roomType = num("roomType", m_options.roomType);
    if (has("closeType"))
        m_options.closeType = num("closeType", m_options.closeType);
    if (has("clientStatus"))
        m_options.clientStatus = txt("clientStatus");
    if (K::MOBILE_STAND_ALONE_MODE) {
        if (has("sessionRoomId"))
            m_entry.sessionRoomId = txt("sessionRoomId");
        if (has("sessionSn"))
            m_entry.sessionSn = txt("sessionSn");
        if (has("compStatus"))
            m_entry.compStatus = txt("compStatus");
        // A consultant number above zero wins: 512 gives the user number "512", while a missing
        // number or 0 falls back to clientSn. Unlike the three fields above, userSn is overwritten
        // even when the record names neither.
        const int consultant = num("consultantSn", 0);
        m_entry.userSn = consultant > 0 ? QString::number(consultant) : txt("clientSn");
    }

    // Starts as the member's own name and may be replaced by the display name below before it is
    // stored.
    QString ename = txt("ename").trimmed();
    if (has("lobbySession"))
        m_options.isLobbySession = is("lobbySession", "Y");
    // Once a class wanted music, later classes of the run do too.
    if (is("playMusic", "Y") && !m_entry.isShortSession)
        m_options.isPlayMusic = true;

    // Must be settled before the webcast, warning time, teaching notes and upload test decisions
    // below, which all read it.
    m_login.loginRole = ClassSessionRecord::roleFor(txt("role"));
    const QString logo = txt("compStatusLogo");
    static const QStringList logos = {QStringLiteral("quenda"), QStringLiteral("mestrel"),
                                      QStringLiteral("pellow"), QStringLiteral("dravik"),
                                      QStringLiteral("sorvik")};
    // Only a listed logo name is taken over; an empty or unknown one becomes the first of the
    // list.
    m_options.compStatusLogo = logos.contains(logo) ? logo : QStringLiteral("quenda");

    // This value survives only if showAttendeeVideo is also "Y" and the stand-alone mode is off;
    // both other paths below set it to false.
    m_options.allVideoEnabled = is("videoVindow", "Y");
    if (is("showAttendeeVideo", "Y")) {
        if (K::MOBILE_STAND_ALONE_MODE)
            m_options.allVideoEnabled = false;
        else
            m_shell.showWebConf(true);
    } else {
        m_options.allVideoEnabled = false;
    }
    // The video fields pass their current value as the fallback for the integer read, so the
    // earlier setting stands in instead of a zero. The large window block further down may still
    // replace them all.
    if (has("videoWidth"))
        m_bandwidth.videoWinWidth = num("videoWidth", int(m_bandwidth.videoWinWidth));
    if (has("videoHeight"))
        m_bandwidth.videoWinHeight = num("videoHeight", int(m_bandwidth.videoWinHeight));
    if (has("videoQuality"))
        m_bandwidth.videoQuality = num("videoQuality", int(m_bandwidth.videoQuality));
    if (has("videoBandwidth"))
        m_bandwidth.videoBandwidth = num("videoBandwidth", int(m_bandwidth.videoBandwidth));
    if (has("videoFps"))
        m_bandwidth.sendVideoFPS = num("videoFps", int(m_bandwidth.sendVideoFPS));
    if (has("videoKeyFrameInterval"))
        m_bandwidth.keyFrameInterval = num("videoKeyFrameInterval", int(m_bandwidth.keyFrameInterval));
    if (has("serverToClientBandwidth"))
        m_bandwidth.serverToClientBW = num("serverToClientBandwidth", int(m_bandwidth.serverToClientBW));
    // This rate is kept in a static setting, not in the bandwidth state like its server-to-client
    // counterpart.
    if (has("clientToServerBandwidth"))
        K::CLIENT_TO_SERVER_BANDWIDTH = num("clientToServerBandwidth", int(K::CLIENT_TO_SERVER_BANDWIDTH));

    // Read once, after lobbySession and roomType are stored, and reused below so that every
    // webcast decision for this record agrees.
    const bool webcast = m_roles.isWebcastSession();
    // Used twice: it spares students of a short webcast from losing the main video, and it allows
    // the warning minute to be worked out.
    const bool shortRoom =
        m_options.roomType == K::ROOM_TYPE_10MIN_SHORT_SESSION || m_options.roomType == K::ROOM_TYPE_20MIN_SHORT_SESSION;
    if (webcast) {
        // A webcast lists no bandwidth or sequence and has no mute button of its own.
        m_setUp.BWColVisible = false;
        m_switches.SeqNumColVisible = false;
        m_switches.micMuteButtonVisible = false;
        // Only students lose the main video, and only outside the short rooms; other roles in a
        // webcast keep it.
        if (m_login.loginRole == K::ROLE_STUDENT && !shortRoom) {
            m_moderation.enableMainVideoFlag = false;
            m_pieces.moderation.enableMainVideo(false);
            m_switches.webinarSessionVideoOffFlag = true;
        }
    } else {
        m_switches.micMuteButtonVisible = true;
    }
    if (webcast && (m_options.roomType == K::ROOM_TYPE_WEBCAST4 || m_options.roomType == K::ROOM_TYPE_WEBCAST5 ||
                    m_options.roomType == K::ROOM_TYPE_WEBCAST8))
        m_options.multiHostMode = true;

    // True means there is no preview decision left to take, so the ping handling leaves the timer
    // alone. It is set to false below only once a usable start minute has been read.
    m_options.shortSession10MinWarningTimerFlag = true;
    if (shortRoom && m_login.loginRole == K::ROLE_STUDENT && has("sessionStartTime")) {
        // The start time is split at dashes and needs at least six parts, of which the fifth is
        // the minute. With fewer parts, or a minute that is not a number, ok stays false and the
        // warning remains unarmed.
        const QStringList parts = txt("sessionStartTime").split(QLatin1Char('-'));
        bool ok = false;
        const int m = parts.size() >= 6 ? parts.at(4).trimmed().toInt(&ok) : 0;
        if (ok) {
            m_options.shortSession10MinWarningTimerFlag = false;
            const int add = m_options.roomType == K::ROOM_TYPE_10MIN_SHORT_SESSION ? 8 : 16;
            // For start minute 50 the ten-minute room gives 50 + 3 + 8 = 61, so minute 1 of the
            // next hour; the twenty-minute room gives 69, so minute 9. Adding 60 before the second
            // remainder keeps the result within 0 to 59 even for a negative input.
            m_options.sessionWarningTimeMin = ((m + 3 + add) % 60 + 60) % 60;
            m_options.sessionFeedBackTimeMin = m_options.sessionWarningTimeMin;
        }
    }

    // Both fields must be "Y". The block has to stay after the single video fields above, since it
    // overrides whatever they set, including both bandwidth rates.
    if (is("resizeVideoWinow", "Y") && is("showZoomVideo", "Y")) {
        m_bandwidth.videoQuality = K::LARGE_WIN_VIDEO_QUALITY;
        m_bandwidth.videoBandwidth = K::LARGE_WIN_VIDEO_BANDWIDTH;
        m_bandwidth.sendVideoFPS = K::LARGE_WIN_VIDEO_FPS;
        m_bandwidth.keyFrameInterval = K::LARGE_WIN_VIDEO_KEY_FRAME_INTERVAL;
        m_bandwidth.videoWinWidth = K::LARGE_WIN_VIDEO_WIDTH;
        m_bandwidth.videoWinHeight = K::LARGE_WIN_VIDEO_HEIGHT;
        K::CLIENT_TO_SERVER_BANDWIDTH = K::LARGE_WIN_CLIENT_TO_SERVER_BANDWIDTH;
        m_bandwidth.serverToClientBW = K::LARGE_WIN_SERVER_TO_CLIENT_BANDWIDTH;
    }

    m_switches.teachingNotesVisible =
        m_login.loginRole == K::ROLE_COORDINATOR || m_login.loginRole == K::ROLE_COHOST || m_login.loginRole == K::ROLE_ADMIN;
    m_pieces.entry.sendAttendanceReport();

    // A missing recordType counts as not recorded, and so does "0"; any other value, such as "1",
    // turns the status on.
    m_options.recordStatus = has("recordType") && txt("recordType") != QLatin1String("0");
    m_pieces.connection.verifyFMSVersion(txt("fmsVersion"));
    // In stand-alone mode the start-up host is used and the record's server is ignored. Otherwise
    // a record without a server leaves the current host in place.
    m_ctx.hosts.FMSHost = K::MOBILE_STAND_ALONE_MODE ? m_ctx.startup.webHostName
                                                     : (has("server") ? txt("server") : m_ctx.hosts.FMSHost);
    // A webcast starts with rtmp whatever protocol the record names; other classes translate the
    // record's code, with the configured default to fall back on.
    const QString first =
        webcast ? QStringLiteral("rtmp")
                : ClassSessionRecord::protocolForCode(txt("protocol"), m_ctx.hosts.FMSDefaultProtocol);
    m_pieces.connection.setupFMSProtocolList(first);

    m_conn.FMSRelayProtocol =
        ClassSessionRecord::protocolForCode(txt("relayProtocol"), m_ctx.hosts.FMSDefaultProtocol);
    m_conn.FMSProxyRelayProtocol =
        ClassSessionRecord::protocolForCode(txt("proxyRelayProtocol"), m_ctx.hosts.FMSDefaultProtocol);
    if (has("internalServer"))
        m_conn.FMSInternalHost = txt("internalServer");
    if (has("proxyServer"))
        m_conn.FMSProxyHost = txt("proxyServer");
    if (is("vpn", "1"))
        m_conn.useVpnFlag = true;
    // "1" selects Speex and any other value present selects NellyMoser; a record without the field
    // leaves the codec as it was.
    if (has("codec"))
        K::AUDIO_CODEC = is("codec", "1") ? QStringLiteral("Speex") : QStringLiteral("NellyMoser");
    // A blank format means none: a bare ":" or "." would name a stream no server knows.
    if (!txt("streamFormatPrefix").isEmpty())
        K::PLAYBACK_FILE_FORMAT_PREFIX = txt("streamFormatPrefix") + QLatin1Char(':');
    // The dot is added here, so the record gives the bare format: "mp4" becomes ".mp4", as the
    // prefix "mp4" becomes "mp4:" above.
    if (!txt("streamFormat").isEmpty())
        K::PLAYBACK_FILE_FORMAT = QLatin1Char('.') + txt("streamFormat");
    if (has("rating"))
        m_options.consultantRating = txt("rating");

    if (!has("micSetting"))
        m_setUp.micVolume = K::MIC_DEFAULT_VOL;
    // The speaker slider shows the record's volume; the m_objects.microphone's keeps the class page's 10.
    if (!has("volumeSetting"))
        m_setUp.speakerVolume = K::SPEAKER_DEFAULT_VOL;
    else
        m_setUp.speakerVolume = qBound(0, num("volumeSetting", K::SPEAKER_DEFAULT_VOL), 10);
    if (m_ctx.device.autoMicGainMode) {
        // A missing, zero or negative gain is replaced by the default, so the remembered gain is
        // not a silent 0 taken from the record.
        const int gain = num("micGainSetting", 0);
        m_options.oldMicGain = gain > 0 ? gain : K::MIC_DEFAULT_GAIN;
        // Without a microphone object the gain is only remembered in oldMicGain. With one, it is
        // also put into the set-up state before the signal goes out, so listeners find the new
        // value.
        if (m_objects.microphone) {
            m_setUp.micGain = *m_options.oldMicGain;
            Q_EMIT microphoneChanged();
        }
    }

    // Without a display name the class keeps the member's own name.
    const QString displayName = txt("displayName");
    if (is("showName", "Y") && !displayName.isEmpty()) {
        m_entry.showName = displayName;
        ename = displayName;
    }
    if (has("cname"))
        m_login.loginCName = txt("cname");
    // Has the same effect as showName above: either field is enough to put the display name in
    // place of the member's own.
    if (is("deptShow", "Y") && !displayName.isEmpty()) {
        m_entry.showName = displayName;
        ename = displayName;
    }
    // Written after both name checks, so the kept copy carries the name finally chosen; its other
    // fields stay as delivered.
    kept.insert(QStringLiteral("ename"), ename);

    if (m_options.roomType == K::ROOM_TYPE_NORMAL)
        m_pieces.timers.createTalkTimeTimers();

    // The switches tested against "N" are on unless the record turns them off, the reverse of the
    // "Y" fields above.
    m_pieces.tools.pollButtonVisible = !is("poll", "N");
    m_switches.demoPictureButtonVisible = m_login.loginRole == K::ROLE_ADMIN;
    m_options.allowedToTalk = !is("tokenStatus", "N");
    m_switches.materialReloadVisible = !is("uploadFile", "N");
    m_switches.pageButtonsEnabled = !is("selectPage", "N");
    m_switches.helpBarAlpha = is("helpBar", "N") ? K::DISABLED_ALPHA : 1.0;
    if (has("clockStartTime"))
        m_options.clockStartMin = num("clockStartTime", m_options.clockStartMin);
    if (m_options.roomType == K::ROOM_TYPE_DEMO_1 || m_options.roomType == K::ROOM_TYPE_DEMO_2)
        m_options.textDelayMode = true;
    // A coordinator always gets the upload test and other roles in an ordinary class do not. For
    // other roles in a webcast neither branch runs, and the flag keeps its earlier value.
    if (m_login.loginRole == K::ROLE_COORDINATOR)
        m_options.bwUploadTestFlag = true;
    else if (!webcast)
        m_options.bwUploadTestFlag = false;

    // Stored before the participants piece is called and the signal emitted, so whoever reads the
    // session data in response sees this record and not the previous one.
    m_options.userSessionData = kept;
    if (webcast)
        m_pieces.participants.reloadChatUserList();
    m_pieces.participants.showMemberArea(!is("memberArea", "N"));
    // Stays last: listeners may rely on all the state above being in place.
    Q_EMIT sessionRecordApplied();
}

