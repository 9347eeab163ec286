#pragma once
// A UDP relay between one client and one server on 127.0.0.1 that can lose, delay, repeat
// and filter datagrams, so the transport is tested against the network it must survive.
#include "rtmfp/Packet.h"

#include <QNetworkDatagram>
#include <QVariant>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>

#include <functional>

class UdpRelay : public QObject
{
public:
    UdpRelay(quint16 serverPort, quint32 seed) : m_serverPort(serverPort), m_random(seed)
    {
        m_front.bind(QHostAddress::LocalHost, 0);
        m_back.bind(QHostAddress::LocalHost, 0);
        m_front.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(1 << 20));
        m_back.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(1 << 20));
        connect(&m_front, &QUdpSocket::readyRead, this, [this] {
            while (m_front.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_front.receiveDatagram();
                m_clientPort = quint16(d.senderPort());
                ++toServerCount;
                pass(d.data(), true);
            }
        });
        connect(&m_back, &QUdpSocket::readyRead, this, [this] {
            while (m_back.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_back.receiveDatagram();
                ++toClientCount;
                pass(d.data(), false);
            }
        });
    }
    quint16 port() const { return m_front.localPort(); }

    double loss = 0;          // share of datagrams dropped, each way
    double reorder = 0;       // share held back up to 30 ms
    int replayAfterMs = -1;   // every datagram to the server sent again this much later
    bool blackhole = false;
    bool holdToServer = false; // datagrams to the server kept until release()
    std::function<bool(const QByteArray &datagram, bool toServer)> drop;
    int toServerCount = 0;
    int toClientCount = 0;

    // What was held goes to the server back to back, as one burst.
    void release()
    {
        holdToServer = false;
        for (const QByteArray &d : std::exchange(m_held, {}))
            m_back.writeDatagram(d, QHostAddress::LocalHost, m_serverPort);
    }

private:
    void pass(const QByteArray &d, bool toServer)
    {
        if (blackhole || (drop && drop(d, toServer)) || m_random.generateDouble() < loss)
            return;
        if (toServer && holdToServer) {
            m_held.append(d);
            return;
        }
        auto deliver = [this, d, toServer] {
            if (toServer)
                m_back.writeDatagram(d, QHostAddress::LocalHost, m_serverPort);
            else if (m_clientPort)
                m_front.writeDatagram(d, QHostAddress::LocalHost, m_clientPort);
        };
        if (m_random.generateDouble() < reorder)
            QTimer::singleShot(int(m_random.bounded(30)) + 1, this, deliver);
        else
            deliver();
        if (toServer && replayAfterMs >= 0)
            QTimer::singleShot(replayAfterMs, this, [this, d] {
                m_back.writeDatagram(d, QHostAddress::LocalHost, m_serverPort);
            });
    }

    quint16 m_serverPort;
    quint16 m_clientPort = 0;
    QRandomGenerator m_random;
    QUdpSocket m_front;
    QUdpSocket m_back;
    QList<QByteArray> m_held;
};
