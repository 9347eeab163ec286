#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "core/net/HttpFetch.h"
class QNetworkAccessManager;

// What the recording lookup says of one recording, afresh for every lookup.
struct RecordingInfo
{
    QString fileName;
    QString sessionRoomId;
    QString sessionSn;
    QString pptPath;
    QString compStatus;
    // The media host of the playback connection and, with a preferred host, the fall-back one.
    QString FMSHost;
    QString FMSPlaybackOrignalHost;
    bool mestrelServerIPFlag = false;
    QString recordType;
    bool playbackStartWithAttendees = false;
    // Attendee streams are named by the whole user name ("Ann~3") instead of the part before "~".
    bool playbackNSIncludeSN = false;
    bool isMeeting = false;
};

// The recording lookup at the classroom web application ("record.do", action "getRecoding").
class RecordingLookup : public QObject
{
    Q_OBJECT
public:
    // A reply is a small JSON object; anything far larger is not one.
    static constexpr qint64 MaxReplyBytes = 64 * 1024;
    static constexpr int IdleMs = 15000;
    static constexpr int DeadlineMs = 30000;

    explicit RecordingLookup(QNetworkAccessManager *nam, QObject *parent = nullptr);

    // Starts the lookup of one recording; a lookup still under way is dropped.
    void getPlaybackInfo(const QString &webHost, const QString &fileName, const QString &clientSn,
                         const QString &compStatus);
    void abort();
    bool isPending() const { return m_fetch; }

    // The lookup's address: "http://<webHost>/kavantweb/record.do?action=getRecoding&fileName=...
    // &clientSn=...&compStatus=..." with every value component-encoded.
    static QString lookupUrl(const QString &webHost, const QString &fileName, const QString &clientSn,
                             const QString &compStatus);
    // Reads a reply into info (its file name, room id and session serial already set). False when
    // the recording is refused: no object, status "1", a valid other than empty, "1" or "2", or a
    // media host that is not host[:port] or not listed.
    static bool setRecordedData(const QByteArray &reply, const QStringList &listedHosts, RecordingInfo *info);

Q_SIGNALS:
    void accepted(const RecordingInfo &info);
    void refused();
    // The request failed (network, HTTP status, time-out, oversized).
    void failed();

private:
    QNetworkAccessManager *m_nam;
    QPointer<HttpFetch> m_fetch;
    RecordingInfo m_pending;
};
