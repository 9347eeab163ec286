// What the media server keeps about each connect stays small whatever the client sends: members
// and arguments that all refer to one instance cost a few bytes each on the wire, but would be
// described in full every time.
#include "LocalService.h"
#include "MediaPeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using rtmp::AmfMembers;
using rtmp::AmfValue;

class TestConnectLog : public QObject
{
    Q_OBJECT
    LocalService m_service;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        QVERIFY(!m_service.mediaHost().isEmpty());
    }
    void init() { QVERIFY(m_service.resetMedia()); }

    void sharedInstancesAreDescribedWithinBounds_data()
    {
        QTest::addColumn<bool>("asArguments");
        QTest::newRow("record members") << false;
        QTest::newRow("an argument array") << true;
    }
    void sharedInstancesAreDescribedWithinBounds()
    {
        QFETCH(bool, asArguments);
        AmfMembers fields;
        for (int i = 0; i < 300; ++i)
            fields.append({QStringLiteral("f%1").arg(i), AmfValue(QString(200, u'x'))});
        const AmfValue shared = AmfValue::object(fields);
        AmfMembers members;
        QList<AmfValue> args;
        for (int i = 0; i < 400; ++i) {
            members.append({QStringLiteral("m%1").arg(i), shared});
            args.append(shared);
        }
        const QString address = "rtmp://" + m_service.mediaHost() + "/kavant/room5002_5002";
        // Several in a row, as a hostile client would send them.
        for (int round = 0; round < 5; ++round) {
            MediaClient client;
            client.open(address, {asArguments ? AmfValue::strictArray(args) : AmfValue::object(members)});
            QVERIFY(!client.firstCode().isEmpty());
        }
        const QJsonArray connects = m_service.mediaConnects();
        QCOMPARE(connects.size(), 5);
        for (const QJsonValue &entry : connects) {
            const QByteArray text = QJsonDocument(entry.toObject()).toJson(QJsonDocument::Compact);
            QVERIFY2(text.size() < 200 * 1024, qPrintable(QString::number(text.size())));
            QVERIFY(text.contains("\"truncated\":true"));
        }
        // Each description still starts with what was sent.
        const QJsonObject last = connects.last().toObject();
        const QJsonObject first =
            asArguments ? last.value("args").toArray().first()["items"].toArray().first().toObject()
                        : last.value("record").toArray().first().toObject();
        QCOMPARE(first.value("type").toString(), QStringLiteral("object"));
        const QJsonObject inner = first.value("members").toArray().first().toObject();
        QCOMPARE(inner.value("name").toString(), QStringLiteral("f0"));
        QCOMPARE(inner.value("value").toString(), QString(200, u'x'));
    }
};

QTEST_GUILESS_MAIN(TestConnectLog)
#include "tst_connectlog.moc"
