#pragma once

#include "http/HttpMessage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

class HttpHost;

// The recordings' side of the media host: the event files of recorded classes, served over HTTP
// under the folders a client tries ("/recording4/wb_202612/room8101_202612018101.utf8"; 404 when
// missing), read whole for the playback application's file call, and the recording lookup that
// the classroom web application answers ("record.do").
//
// Event files live under "<root>/<folder>/wb[_<month>]/<room>_<session>.<utf8|log>" in each store
// root, searched in order: the classroom's own recordings first, then the recordings packed at
// build time. The lookup answers from "fixtures/recordings.json" of the data roots (the overlay
// first): "lookups" maps a recording file name to its reply, "{{RTMP_HOST}}" and "{{HOST}}"
// replaced; a file name that the fixture does not hold but whose class has an event file here is
// answered as a playable recording of this media host; anything else as not found.
class RecordStore : public QObject
{
    Q_OBJECT

public:
    RecordStore(QStringList storeRoots, QStringList dataRoots, QObject *parent = nullptr);

    void setHosts(const QString &webHost, const QString &mediaHost);

    // The store's own listener: every path is an event file or 404.
    void addRoutes(HttpHost *http);
    // "/_test/recordstore/requests" (each {"path", "query", "status"}) and "/_test/recordstore/reset".
    void addTestRoutes(HttpHost *http);

    // The reply of record.do for a file name (compStatus is echoed for this host's recordings).
    QJsonObject lookup(const QString &fileName, const QString &compStatus) const;
    // The event file of a class as its lines (split on CR LF, the last empty one dropped), from the
    // first folder of the chain that holds it; empty when there is none.
    QStringList eventLines(const QString &roomId, const QString &sessionSn) const;
    // The version text the playback application names to a playback of this session serial
    // (fixture "playbackVersions"), or empty for the server's own.
    QString playbackVersion(const QString &sessionSn) const;

    // The file a path names below a store root, or empty when the path is not one the store
    // serves (checked segment by segment: no way out of a folder).
    static QString eventFilePath(const QString &urlPath);

private:
    QJsonObject fixture() const;
    HttpReply serve(const HttpRequest &request);

    QStringList m_storeRoots;
    QStringList m_dataRoots;
    QString m_webHost;
    QString m_mediaHost;
    QJsonArray m_requests;
};
