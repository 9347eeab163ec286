#pragma once

#include "widgets/Skin.h"

#include <QColor>
#include <QRect>

class QLabel;
class QSlider;

// The value tip of a slider skin: a small box above the track with the slider's value.
class SliderValueTip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MIN_HEIGHT = 24;
    static constexpr int MIN_WIDTH = 40;
    static constexpr int Y = -34; // above the track, in the slider's coordinates

    explicit SliderValueTip(QWidget *parent = nullptr);
    QLabel *labelDisplay() const { return m_label; }
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *m_label;
};

class HSliderSkinInnerClass0 : public SliderValueTip
{
    Q_OBJECT
public:
    using SliderValueTip::SliderValueTip;
};

class HSliderMicVolumeSkinInnerClass0 : public SliderValueTip
{
    Q_OBJECT
public:
    using SliderValueTip::SliderValueTip;
};

// A horizontal slider drawn as a track and a round thumb, with a value tip while the thumb is
// held. "normal": the track along the top (4 down, the track height) and the thumb; "disabled"
// (the slider disabled): the whole slider at half opacity and the track the full height, 100
// wide at the right. The slider measures itself with the thumb at x 0. The skin's own parts take
// the chrome colour; track and thumb keep theirs.
class HSliderSkinBase : public Skin
{
    Q_OBJECT
public:
    static inline const QString SKIN_NAME = QStringLiteral("CustomHSliderSkin");
    static constexpr int MIN_HEIGHT = 11;

    QStringList states() const override { return {QStringLiteral("normal"), QStringLiteral("disabled")}; }
    QString skinName() const { return SKIN_NAME; }
    QSlider *slider() const;

    QRect trackRect() const;
    QRect thumbRect() const;
    // The size the slider takes, independent of where the thumb stands.
    QSize measure() const;
    void setTrackHeight(int h);
    void setThumbSize(QSize s);
    QString thumbIcon() const { return m_thumbIcon; }
    void setChromeColor(const QColor &c);
    QColor chromeColor() const { return m_chrome; }
    // The tip while the thumb is held (null before the first hold).
    SliderValueTip *dataTip() const { return m_tip; }

protected:
    HSliderSkinBase(QSlider *host, int trackHeight, QSize thumb);
    void applyState(const QString &from, const QString &to) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual SliderValueTip *makeTip(QWidget *parent) const = 0;
    // The fill over the track under the thumb; empty when the skin has none.
    virtual QRect fillRect() const { return {}; }
    // Whether the track stays where it is while disabled (else it takes the full height, 100 wide
    // at the right).
    virtual bool keepsTrackWhenDisabled() const { return false; }
    // The thumb's pictures in the normal and the disabled look.
    void setThumbIcons(const QString &normal, const QString &disabled);

private:
    QRect thumbRectAt(int value) const;
    int valueAt(int x) const;
    void paint();
    void showTip();

    int m_trackHeight;
    QSize m_thumb;
    QString m_thumbIcon;
    QString m_thumbIconNormal;
    QString m_thumbIconDisabled;
    QColor m_chrome = QColor(0xC2, 0x00, 0x41);
    SliderValueTip *m_tip = nullptr;
    bool m_dragging = false;
};

class HSliderSkin : public HSliderSkinBase
{
    Q_OBJECT
public:
    explicit HSliderSkin(QSlider *host, int trackHeight = 6, QSize thumb = QSize(22, 22));

protected:
    SliderValueTip *makeTip(QWidget *parent) const override { return new HSliderSkinInnerClass0(parent); }
};

// The rating score slider: disabled, the whole slider at half opacity with its track in place and
// the disabled thumb.
class HSliderRatingSkin : public HSliderSkinBase
{
    Q_OBJECT
public:
    HSliderRatingSkin(QSlider *host, int trackHeight, QSize thumb);

protected:
    SliderValueTip *makeTip(QWidget *parent) const override { return new HSliderSkinInnerClass0(parent); }
    bool keepsTrackWhenDisabled() const override { return true; }
};

// The microphone volume slider: track 12 high, thumb 25 x 25, and a fill over the track up to
// the thumb.
class HSliderMicVolumeSkin : public HSliderSkinBase
{
    Q_OBJECT
public:
    explicit HSliderMicVolumeSkin(QSlider *host);
    QRect fillRect() const override;

protected:
    SliderValueTip *makeTip(QWidget *parent) const override
    {
        return new HSliderMicVolumeSkinInnerClass0(parent);
    }
};
