/*
 * Shows one participant's picture with a caption and turns requests about the stream into signals,
 * without handling any media itself. The owner fills in the public fields first; connect() then
 * derives the stream name and mode from them, redraws the caption and asks for the stream.
 * m_streaming gates the later requests, so pausing or publishing before connect() or after close()
 * emits nothing.
 */
#include "widgets/VideoDisplay.h"

#include "widgets/VideoSurface.h"

#include "core/model/KavantModelLocator.h"

#include <QLabel>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

VideoDisplay::VideoDisplay(QWidget *parent)
    : QFrame(parent), m_name(new QLabel(this)), m_marks(new QLabel(this)), m_picture(new VideoSurface(this))
{
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_StyledBackground);
    setProperty("role", QStringLiteral("tile"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Names come from other participants: never read as markup.
    for (QLabel *l : {m_name, m_marks})
        l->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("tileName"));
    m_marks->setObjectName(QStringLiteral("tileMarks"));
    m_picture->setObjectName(QStringLiteral("tilePicture"));
    m_picture->setMinimumSize(96, 72);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(1);
    v->addWidget(m_picture, 1);
    // One caption row, the marks at its end: every tile of a row has the same height.
    auto *caption = new QHBoxLayout;
    caption->setContentsMargins(2, 0, 2, 0);
    caption->addWidget(m_name, 1);
    caption->addWidget(m_marks);
    m_marks->setStyleSheet(QStringLiteral("color:#6B7480;"));
    v->addLayout(caption);
}

void VideoDisplay::refresh()
{
    setObjectName(userName);
    m_name->setText(displayName);
    m_name->setStyleSheet(isAdmin ? QStringLiteral("color:#FF9D11;") : QString());
    // The marks and the placeholder in the loaded language.
    const KavantModelLocator *model = KavantModelLocator::getInstance();
    QStringList marks;
    if (isPresenter)
        marks << model->text(QStringLiteral("lblRoleHost"));
    if (isAdmin)
        marks << model->text(QStringLiteral("lblRoleStaff"));
    if (isSender)
        marks << model->text(QStringLiteral("lblRoleYou"));
    m_marks->setText(marks.join(QStringLiteral(" · ")));
    m_name->setVisible(m_captionShown);
    m_marks->setVisible(m_captionShown && !marks.isEmpty());
    // A picture already on the surface is left alone while there is a camera, so refreshing the
    // caption does not blank running video. Without a camera the placeholder replaces even a
    // picture that is showing.
    if (!hasCamera || !m_picture->hasPicture())
        m_picture->showPlaceholder(
            model->text(hasCamera ? QStringLiteral("lblVideoPlaceholder") : QStringLiteral("lblNoCamera")));
}

void VideoDisplay::setPictureSize(QSize size)
{
    // A default QSize() is -1 by -1 and so not valid, which selects the branch that lifts the
    // fixed size again.
    if (size.isValid()) {
        m_picture->setFixedSize(size);
        // A long name is cut, it does not widen the tile.
        const QMargins m = layout()->contentsMargins();
        // The layout margins are added so the picture fits exactly: 160 wide with 2 on each side
        // makes a tile of 164. The height is left to the layout, as it depends on the caption.
        setFixedWidth(size.width() + m.left() + m.right());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        m_picture->setMinimumSize(96, 72);
        m_picture->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
}

void VideoDisplay::setCaptionShown(bool shown)
{
    m_captionShown = shown;
    m_name->setVisible(shown);
    m_marks->setVisible(shown && !m_marks->text().isEmpty());
}

// This name hides QObject::connect inside the class, so signal connections made here need the
// qualified call.
void VideoDisplay::connect(bool reconnecting)
{
    // With prefix "a:", serial "7", publish name "bob" and format ".b", the recorded name is
    // "a:7_bob.b". Without a serial the tile falls back to the names built on userName.
    const bool byRecording = recorded && !sessionSerial.isEmpty();
    if (byRecording)
        m_streamName =
            streamFileFormatPrefix + sessionSerial + QLatin1Char('_') + publishName + streamFileFormat;
    else if (isSender)
        m_streamName = streamFileFormatPrefix + userName + streamFileFormat;
    else
        m_streamName = userName;
    m_publishMode = byRecording && isSender ? QStringLiteral("append") : QStringLiteral("live");
    // nc is a QPointer, so a connection object that has been destroyed reads as null; the names
    // are still set then, but no stream is asked for.
    m_streaming = nc != nullptr;
    // Staff names carry one of these prefixes.
    for (const char *prefix : {"PM_", "IT_", "CS_"})
        if (userName.startsWith(QLatin1String(prefix)))
            isContainITName = true;
    m_publishingVideo = isSender && hasCamera;
    refresh();
    // Emitted last, so a directly connected slot already finds the name, mode and publishing flag
    // set.
    if (m_streaming)
        Q_EMIT streamWanted(reconnecting);
}

void VideoDisplay::connectWithDelay()
{
    // Passing this as the context drops the pending call if the tile is destroyed within the
    // second.
    QTimer::singleShot(1000, this, [this] { connect(true); });
}

void VideoDisplay::receiveVideo(bool on)
{
    // The wish is kept even without a stream and can be read through isReceivingVideo(); just the
    // signal depends on streaming.
    m_receiving = on;
    if (m_streaming)
        Q_EMIT videoReceivingChanged(on);
}

void VideoDisplay::publishVideo(bool on)
{
    if (!m_streaming || !isSender)
        return;
    m_publishingVideo = on;
    Q_EMIT videoPublishingChanged(on);
}

void VideoDisplay::pause()
{
    if (m_streaming)
        Q_EMIT pauseWanted(true);
}

void VideoDisplay::resume()
{
    if (m_streaming)
        Q_EMIT pauseWanted(false);
}

void VideoDisplay::close()
{
    // The old state is saved because the flag is cleared before the signal: slots see a closed
    // tile with an empty stream name, and a repeated close() does not emit again.
    const bool was = m_streaming;
    m_streaming = false;
    m_streamName.clear();
    if (was)
        Q_EMIT streamClosed();
    refresh();
}
