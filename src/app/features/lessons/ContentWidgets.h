#pragma once

#include <QFrame>
#include <QJsonObject>
#include <QJsonValue>
#include <QPixmap>

class QLabel;
class QPushButton;

// A live-broadcast card: material and consultant pictures, the length tag, the topic lines and
// the card's button (book, booked, or view now for a live slot).
class ShortSessionDetails : public QFrame
{
    Q_OBJECT
public:
    struct Texts
    {
        QString booking, alreadyBooking, viewNow;
    };
    enum class ButtonLook
    {
        Enabled,
        Disabled,
        InFlight
    };

    explicit ShortSessionDetails(QWidget *parent = nullptr);

    const QJsonObject &sss() const { return m_sss; }
    // Shows a record; the button is enabled unless the record is booked.
    void setShortSessionData(const QJsonObject &record, bool branded, bool liveSlot, const Texts &texts);
    void setLook(ButtonLook look);
    void setButtonText(const QString &t);

    QPushButton *btnOrder = nullptr;
    QLabel *imgMat = nullptr;
    QLabel *imgCon = nullptr;
    QLabel *imgSSSTag = nullptr;
    QLabel *txtSSSTopic = nullptr;

Q_SIGNALS:
    void btnClicked(ShortSessionDetails *card);

private:
    QJsonObject m_sss;
};

// One attended class of the review list: date, time, title, level, consultant, status and, when
// the class was recorded, the play icon.
class ClassReviewDetailItemRenderer : public QFrame
{
    Q_OBJECT
public:
    struct Texts
    {
        QString level, consult, unClass, showUpClass;
    };
    explicit ClassReviewDetailItemRenderer(QWidget *parent = nullptr);

    const QJsonObject &detailData() const { return m_data; }
    void setDetailData(const QJsonObject &row, const Texts &texts);
    // Whether a review row names a recording: FileSn missing, null, 0, "0" or "" names none.
    static bool hasRecording(const QJsonObject &row);

    QLabel *lblDate = nullptr;
    QLabel *lblTimeDuration = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblLevel = nullptr;
    QLabel *lblConsultantName = nullptr;
    QLabel *lblStatus = nullptr;
    QPushButton *imgPlayReviewVideo = nullptr;

Q_SIGNALS:
    void playClicked(const QJsonObject &row);

private:
    QJsonObject m_data;
};

// A topic tile of the library's category grid.
class CategoryImage : public QFrame
{
    Q_OBJECT
public:
    explicit CategoryImage(QWidget *parent = nullptr);
    void setCategory(const QString &id, const QString &imgUrl);
    // Whether the packed picture that imgUrl names was found (as a picture of its own name, or
    // drawn from a packed SVG of the same name).
    bool hasPicture() const { return !m_picture.isNull() || !m_svg.isEmpty(); }
    QString categoryId;
    QString imgUrl;

Q_SIGNALS:
    void clicked(const QString &categoryId);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QPixmap m_picture;
    QString m_svg;
};

// A video tile of the library's thumbnail grid: picture, title and consultant.
class VideoRecordingThumb : public QFrame
{
    Q_OBJECT
public:
    explicit VideoRecordingThumb(QWidget *parent = nullptr);
    // A record is kept and shown; null is kept and leaves the shown picture and texts.
    void setVideoRecordingThumbData(const QJsonValue &record);
    const QJsonValue &videoThumbNailInfo() const { return m_info; }

    QLabel *imgThumbNail = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblConsultant = nullptr;

Q_SIGNALS:
    void clicked(const QJsonObject &record);

protected:
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QJsonValue m_info;
};
