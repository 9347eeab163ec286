#include "core/KavantConstants.h"
#include "core/data/ClassSessionRecord.h"
#include "core/data/ConnectRecord.h"
#include "features/classroom/ClassroomController.h"

#include <QStringList>
#include <QWidget>

using K = KavantConstants;

void ClassroomController::applySessionRecord(const ClassSessionRecord &r)
{
    const auto has = [&r](const char *k) { return r.has(QLatin1String(k)); };
    const auto txt = [&r](const char *k) { return r.text(QLatin1String(k)); };
    const auto is = [&r](const char *k, const char *v) { return r.is(QLatin1String(k), QLatin1String(v)); };
    const auto num = [&r](const char *k, int fallback) { return r.integer(QLatin1String(k), fallback); };

    QJsonObject kept = r.fields();
    authFlag = QStringLiteral("0");

    if (has("pptPath"))
        pptPath = txt("pptPath");
    if (has("roomType"))
        roomType = num("roomType", roomType);
    if (has("closeType"))
        closeType = num("closeType", closeType);
    if (has("clientStatus"))
        clientStatus = txt("clientStatus");
    if (K::MOBILE_STAND_ALONE_MODE) {
        if (has("sessionRoomId"))
            sessionRoomId = txt("sessionRoomId");
        if (has("sessionSn"))
            sessionSn = txt("sessionSn");
        if (has("compStatus"))
            compStatus = txt("compStatus");
        const int consultant = num("consultantSn", 0);
        userSn = consultant > 0 ? QString::number(consultant) : txt("clientSn");
    }

    QString ename = txt("ename").trimmed();
    if (has("lobbySession"))
        isLobbySession = is("lobbySession", "Y");
    // Once a class wanted music, later classes of the run do too.
    if (is("playMusic", "Y") && !isShortSession)
        isPlayMusic = true;

    loginRole = ClassSessionRecord::roleFor(txt("role"));
    const QString logo = txt("compStatusLogo");
    static const QStringList logos = {QStringLiteral("quenda"), QStringLiteral("mestrel"),
                                      QStringLiteral("pellow"), QStringLiteral("dravik"),
                                      QStringLiteral("sorvik")};
    compStatusLogo = logos.contains(logo) ? logo : QStringLiteral("quenda");

    allVideoEnabled = is("videoVindow", "Y");
    if (is("showAttendeeVideo", "Y")) {
        if (K::MOBILE_STAND_ALONE_MODE)
            allVideoEnabled = false;
        else
            m_shell.showWebConf(true);
    } else {
        allVideoEnabled = false;
    }
    if (has("videoWidth"))
        videoWinWidth = num("videoWidth", int(videoWinWidth));
    if (has("videoHeight"))
        videoWinHeight = num("videoHeight", int(videoWinHeight));
    if (has("videoQuality"))
        videoQuality = num("videoQuality", int(videoQuality));
    if (has("videoBandwidth"))
        videoBandwidth = num("videoBandwidth", int(videoBandwidth));
    if (has("videoFps"))
        sendVideoFPS = num("videoFps", int(sendVideoFPS));
    if (has("videoKeyFrameInterval"))
        keyFrameInterval = num("videoKeyFrameInterval", int(keyFrameInterval));
    if (has("serverToClientBandwidth"))
        serverToClientBW = num("serverToClientBandwidth", int(serverToClientBW));
    if (has("clientToServerBandwidth"))
        K::CLIENT_TO_SERVER_BANDWIDTH = num("clientToServerBandwidth", int(K::CLIENT_TO_SERVER_BANDWIDTH));

    const bool webcast = isWebcastSession();
    const bool shortRoom =
        roomType == K::ROOM_TYPE_10MIN_SHORT_SESSION || roomType == K::ROOM_TYPE_20MIN_SHORT_SESSION;
    if (webcast) {
        // A webcast lists no bandwidth or sequence and has no mute button of its own.
        BWColVisible = false;
        SeqNumColVisible = false;
        micMuteButtonVisible = false;
        if (loginRole == K::ROLE_STUDENT && !shortRoom) {
            enableMainVideoFlag = false;
            m_moderation->enableMainVideo(false);
            webinarSessionVideoOffFlag = true;
        }
    } else {
        micMuteButtonVisible = true;
    }
    if (webcast && (roomType == K::ROOM_TYPE_WEBCAST4 || roomType == K::ROOM_TYPE_WEBCAST5 ||
                    roomType == K::ROOM_TYPE_WEBCAST8))
        multiHostMode = true;

    shortSession10MinWarningTimerFlag = true;
    if (shortRoom && loginRole == K::ROLE_STUDENT && has("sessionStartTime")) {
        const QStringList parts = txt("sessionStartTime").split(QLatin1Char('-'));
        bool ok = false;
        const int m = parts.size() >= 6 ? parts.at(4).trimmed().toInt(&ok) : 0;
        if (ok) {
            shortSession10MinWarningTimerFlag = false;
            const int add = roomType == K::ROOM_TYPE_10MIN_SHORT_SESSION ? 8 : 16;
            sessionWarningTimeMin = ((m + 3 + add) % 60 + 60) % 60;
            sessionFeedBackTimeMin = sessionWarningTimeMin;
        }
    }

    if (is("resizeVideoWinow", "Y") && is("showZoomVideo", "Y")) {
        videoQuality = K::LARGE_WIN_VIDEO_QUALITY;
        videoBandwidth = K::LARGE_WIN_VIDEO_BANDWIDTH;
        sendVideoFPS = K::LARGE_WIN_VIDEO_FPS;
        keyFrameInterval = K::LARGE_WIN_VIDEO_KEY_FRAME_INTERVAL;
        videoWinWidth = K::LARGE_WIN_VIDEO_WIDTH;
        videoWinHeight = K::LARGE_WIN_VIDEO_HEIGHT;
        K::CLIENT_TO_SERVER_BANDWIDTH = K::LARGE_WIN_CLIENT_TO_SERVER_BANDWIDTH;
        serverToClientBW = K::LARGE_WIN_SERVER_TO_CLIENT_BANDWIDTH;
    }

    teachingNotesVisible =
        loginRole == K::ROLE_COORDINATOR || loginRole == K::ROLE_COHOST || loginRole == K::ROLE_ADMIN;
    m_classEntry->sendAttendanceReport();

    recordStatus = has("recordType") && txt("recordType") != QLatin1String("0");
    m_connection->verifyFMSVersion(txt("fmsVersion"));
    m_ctx.hosts.FMSHost = K::MOBILE_STAND_ALONE_MODE ? m_ctx.startup.webHostName
                                                     : (has("server") ? txt("server") : m_ctx.hosts.FMSHost);
    const QString first =
        webcast ? QStringLiteral("rtmp")
                : ClassSessionRecord::protocolForCode(txt("protocol"), m_ctx.hosts.FMSDefaultProtocol);
    m_connection->setupFMSProtocolList(first);

    FMSRelayProtocol =
        ClassSessionRecord::protocolForCode(txt("relayProtocol"), m_ctx.hosts.FMSDefaultProtocol);
    FMSProxyRelayProtocol =
        ClassSessionRecord::protocolForCode(txt("proxyRelayProtocol"), m_ctx.hosts.FMSDefaultProtocol);
    if (has("internalServer"))
        FMSInternalHost = txt("internalServer");
    if (has("proxyServer"))
        FMSProxyHost = txt("proxyServer");
    if (is("vpn", "1"))
        useVpnFlag = true;
    if (has("codec"))
        K::AUDIO_CODEC = is("codec", "1") ? QStringLiteral("Speex") : QStringLiteral("NellyMoser");
    // A blank format means none: a bare ":" or "." would name a stream no server knows.
    if (!txt("streamFormatPrefix").isEmpty())
        K::PLAYBACK_FILE_FORMAT_PREFIX = txt("streamFormatPrefix") + QLatin1Char(':');
    if (!txt("streamFormat").isEmpty())
        K::PLAYBACK_FILE_FORMAT = QLatin1Char('.') + txt("streamFormat");
    if (has("rating"))
        consultantRating = txt("rating");

    if (!has("micSetting"))
        micVolume = K::MIC_DEFAULT_VOL;
    // The speaker slider shows the record's volume; the microphone's keeps the class page's 10.
    if (!has("volumeSetting"))
        speakerVolume = K::SPEAKER_DEFAULT_VOL;
    else
        speakerVolume = qBound(0, num("volumeSetting", K::SPEAKER_DEFAULT_VOL), 10);
    if (m_ctx.device.autoMicGainMode) {
        const int gain = num("micGainSetting", 0);
        oldMicGain = gain > 0 ? gain : K::MIC_DEFAULT_GAIN;
        if (microphone) {
            micGain = *oldMicGain;
            Q_EMIT microphoneChanged();
        }
    }

    // Without a display name the class keeps the member's own name.
    const QString displayName = txt("displayName");
    if (is("showName", "Y") && !displayName.isEmpty()) {
        showName = displayName;
        ename = displayName;
    }
    if (has("cname"))
        loginCName = txt("cname");
    if (is("deptShow", "Y") && !displayName.isEmpty()) {
        showName = displayName;
        ename = displayName;
    }
    kept.insert(QStringLiteral("ename"), ename);

    if (roomType == K::ROOM_TYPE_NORMAL)
        m_timers->createTalkTimeTimers();

    m_tools->pollButtonVisible = !is("poll", "N");
    demoPictureButtonVisible = loginRole == K::ROLE_ADMIN;
    allowedToTalk = !is("tokenStatus", "N");
    materialReloadVisible = !is("uploadFile", "N");
    pageButtonsEnabled = !is("selectPage", "N");
    helpBarAlpha = is("helpBar", "N") ? K::DISABLED_ALPHA : 1.0;
    if (has("clockStartTime"))
        clockStartMin = num("clockStartTime", clockStartMin);
    if (roomType == K::ROOM_TYPE_DEMO_1 || roomType == K::ROOM_TYPE_DEMO_2)
        textDelayMode = true;
    if (loginRole == K::ROLE_COORDINATOR)
        bwUploadTestFlag = true;
    else if (!webcast)
        bwUploadTestFlag = false;

    userSessionData = kept;
    if (webcast)
        reloadChatUserList();
    m_participants->showMemberArea(!is("memberArea", "N"));
    Q_EMIT sessionRecordApplied();
}

