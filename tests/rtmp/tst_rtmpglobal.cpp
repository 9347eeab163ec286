#include "rtmp/RtmpGlobal.h"

#include <QTest>

class TestRtmpGlobal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void version() { QCOMPARE(QByteArray(rtmp::libraryVersion()), QByteArray("1.0.0")); }
};

QTEST_GUILESS_MAIN(TestRtmpGlobal)
#include "tst_rtmpglobal.moc"
