#include "widgets/VideoDisplay.h"

#include <QLabel>
#include <QVBoxLayout>

VideoDisplay::VideoDisplay(QWidget *parent)
    : QFrame(parent), m_name(new QLabel(this)), m_marks(new QLabel(this)), m_picture(new QLabel(this))
{
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_StyledBackground);
    setProperty("role", QStringLiteral("tile"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Names come from other participants: never read as markup.
    for (QLabel *l : {m_name, m_marks, m_picture})
        l->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("tileName"));
    m_marks->setObjectName(QStringLiteral("tileMarks"));
    m_picture->setObjectName(QStringLiteral("tilePicture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(96, 72);
    m_picture->setMaximumHeight(150);
    m_picture->setStyleSheet(QStringLiteral("background:#20262e;color:#9aa4ae;"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(1);
    v->addWidget(m_picture, 1);
    v->addWidget(m_name);
    v->addWidget(m_marks);
}

void VideoDisplay::refresh()
{
    setObjectName(userName);
    m_name->setText(displayName);
    m_name->setStyleSheet(isAdmin ? QStringLiteral("color:#d9822b;") : QString());
    QStringList marks;
    if (isPresenter)
        marks << tr("host");
    if (isAdmin)
        marks << tr("staff");
    if (isSender)
        marks << tr("you");
    m_marks->setText(marks.join(QStringLiteral(" · ")));
    m_marks->setVisible(!marks.isEmpty());
    m_picture->setText(hasCamera ? tr("video") : tr("no camera"));
}

void VideoDisplay::connect()
{
    const bool byRecording = recorded && !sessionSerial.isEmpty();
    if (byRecording)
        m_streamName =
            streamFileFormatPrefix + sessionSerial + QLatin1Char('_') + publishName + streamFileFormat;
    else if (isSender)
        m_streamName = streamFileFormatPrefix + userName + streamFileFormat;
    else
        m_streamName = userName;
    m_streaming = nc != nullptr;
    refresh();
}

void VideoDisplay::receiveVideo(bool on)
{
    m_receiving = on;
}

void VideoDisplay::close()
{
    m_streaming = false;
    m_streamName.clear();
}
