#pragma once

#include "features/media/MediaPiece.h"

#include <QHash>
#include <QList>
#include <QString>

class QTimer;

// The bandwidth figures of "bw_so" with their bars (the classroom's timers send the talk count).
class TalkTime : public MediaPiece
{
    Q_OBJECT
public:
    TalkTime(AppContext &context, AppShell &shell, ClassroomController &classroom, QObject *parent);

    void bwSyncHandler();
    void addBWBar();
    QHash<QString, double> userBWMap;
    QHash<QString, QList<double>> userBWBarMap;
    QTimer *bwDispTimer = nullptr;

    void watchBandwidthObject();

private:
    void makeBandwidthBarTimer();
};
