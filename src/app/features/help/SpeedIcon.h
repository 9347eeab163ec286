#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class HttpFetch;
class Picture;
class QNetworkAccessManager;
class QTimer;

// The class bar's network speed icon: every period a download of the edition's speed-test
// picture, its rate in kilobytes per second shown as zero to four bars. Each download is timed
// from its own start; it comes only from the configured host, with a size cap and a time-out.
class SpeedIcon : public QObject
{
    Q_OBJECT
public:
    SpeedIcon(QNetworkAccessManager *network, QObject *parent = nullptr);

    // The picture's address without its query ("http://" + host + path); empty: none.
    QString URL;
    // The icon in the class bar.
    Picture *wifiStatus = nullptr;
    // Period in ms, read at each start (0: off).
    std::function<double()> period;

    void startBandwidthDetect();
    void stopBandwidthDetect();
    void detectBandwidth();

    // Bars for a rate: 1 to 4; the no-connection icon is 0.
    static int barsFor(double kilobytesPerSecond);

    double speed = 0;
    int bandWidth = 0;
    int bars = -1; // none shown yet
    bool running() const;

    static constexpr qint64 MaxPictureBytes = 4 * 1024 * 1024;
    static constexpr int TimeoutMs = 20000;

Q_SIGNALS:
    // One check ended: its bars (0 for a failed download) and its rate (-1 then).
    void measured(int bars, double kilobytesPerSecond);

private:
    void downloadComplete(double kilobytesPerSecond);
    void downloadFail();
    void show(int bars);

    QNetworkAccessManager *m_network;
    QTimer *m_timer = nullptr;
};
