#pragma once

#include <QWidget>

class AppShell;
class QLabel;
class QPushButton;
class QSlider;

// The player's bar under the class page's video (`hboxPlayback`): the play button with the
// picture of what it does next, the stop button, the position slider (0..10) and the position
// and duration labels. It only shows values and reports the member's clicks and drags.
class PlaybackBar : public QWidget
{
    Q_OBJECT
public:
    // Slider steps per unit of the 0..10 scale.
    static constexpr int SliderSteps = 100;

    PlaybackBar(AppShell &shell, QWidget *parent = nullptr);

    // 1 play, 2 pause, 3 resume: the picture shows the next action.
    void showPlayStatus(int status);
    void showPosition(double sliderValue, const QString &positionText);
    void showDuration(const QString &durationLabel);
    void setPlayEnabled(bool on);
    // Texts again from the bundle (a new bundle came in).
    void applyTexts();

    QPushButton *btnPlay;
    QPushButton *btnStop;
    QSlider *hsPlaybackPositionBar;
    QLabel *lblPlaybackPositionLabel;
    QLabel *lblPlaybackDurationLabel;

Q_SIGNALS:
    void playClicked();
    void stopClicked();
    // The member let go of the slider at this value (0..10).
    void positionChosen(double sliderValue);

private:
    AppShell &m_shell;
};
