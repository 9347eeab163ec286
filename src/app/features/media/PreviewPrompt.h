#pragma once

#include "features/media/MediaPiece.h"

#include <QString>

class QPushButton;
class QWidget;

// The booking question put to an unbooked viewer of a live broadcast once the preview count has
// run, and the play button's state.
class PreviewPrompt : public MediaPiece
{
    Q_OBJECT
public:
    PreviewPrompt(AppContext &context, AppShell &shell, ClassroomController &classroom, QObject *parent);

    // The booking question of an unbooked viewer: the class view dimmed, the presenter paused,
    // OK books (orderSessionCallBackFunc), Cancel leaves for home.
    void videoPreviewHandler();
    void orderSessionCallBackFunc();
    QString videoPreviewText() const;
    // The play button's image by play state (live and playback pictures); both store the state.
    void setPlayStatus(int state);
    void setPlayStatusPlayback(int state);
    int playStatus = 0;
    QPushButton *btnPlay = nullptr;

private:
    QWidget *classView() const;
    void buildPlayButton();
    void showPlayImage(const QString &name);
};
