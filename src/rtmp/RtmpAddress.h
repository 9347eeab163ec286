#pragma once

#include <QString>

namespace rtmp {

// A media-server address: <protocol>://<host>[:<port>]/<app>[/<instance>], or the relay form
// <protocol>://<proxy host>[:<port>]/?<protocol>://<host>[:<port>]/<app>/<instance>, where the
// proxy forwards to the inner address.
struct RtmpAddress
{
    enum class Protocol
    {
        Rtmp,
        Rtmpt,
        Rtmfp
    };

    bool valid = false;
    QString error;
    Protocol protocol = Protocol::Rtmp;
    QString scheme; // as written, lower case
    QString host;   // the host we open the transport to (the proxy in the relay form)
    quint16 port = 0;
    // What goes into the connect command: "app" and "tcUrl".
    QString app;
    QString tcUrl;
    // The application name and instance the server routes by; in the relay form those of
    // the inner address.
    QString appName;
    QString instance;
    bool relay = false;
    QString relayTarget; // inner address of the relay form

    static RtmpAddress parse(const QString &text);
    static quint16 defaultPort(Protocol protocol);

    // Splits a connect "app" value (possibly the relay form "?rtmp://host/app/inst") into the
    // application name and the instance.
    static void splitApp(const QString &app, QString *appName, QString *instance);
};

} // namespace rtmp
