// The booking question put to an unbooked viewer of a live broadcast once the preview count has
// run, and the play button's state.
#include "features/media/PreviewPrompt.h"

#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "widgets/SignInUtil.h"
#include "widgets/VideoDisplay.h"

#include <QBoxLayout>
#include <QEvent>
#include <QIcon>
#include <QPushButton>
#include <QTimer>

using K = KavantConstants;

namespace {

// The part of a full user name before the first "~".
QString shownName(const QString &fullName)
{
    return fullName.section(K::NAME_DELIMITER, 0, 0);
}

// The play button's picture, read from its "image" property.
void applyPlayIcon(QPushButton *button)
{
    const QString name = button->property("image").toString();
    if (button->property("iconImage").toString() == name)
        return;
    button->setProperty("iconImage", name);
    button->setIcon(QIcon(QStringLiteral(":/pictures/") + name + QStringLiteral(".svg")));
}

// A picture file as an icon loads the image plug-ins: the hidden play button takes its picture
// when it is first shown, not at start-up.
class PlayIconOnShow : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            applyPlayIcon(static_cast<QPushButton *>(watched));
        return false;
    }
};

} // namespace

PreviewPrompt::PreviewPrompt(AppContext &context, AppShell &shell, ClassroomController &classroom,
                             QObject *parent)
    : MediaPiece(context, shell, classroom, parent)
{
    // The playback bar is laid out by the shell after the features are made, with the class page.
    QTimer::singleShot(0, this, [this] { m_shell.whenPagesBuilt([this] { buildPlayButton(); }); });
    QObject::connect(&m_classroom, &ClassroomController::videoPreviewDue, this,
                     &PreviewPrompt::videoPreviewHandler);
}

QWidget *PreviewPrompt::classView() const
{
    m_shell.ensurePages();
    return m_ctx.root.findChild<QWidget *>(QStringLiteral("hboxMain"));
}

QString PreviewPrompt::videoPreviewText() const
{
    const QString host = m_classroom.loggedPresenter ? shownName(m_classroom.loggedPresenter->name) : QString();
    const QString credit =
        m_classroom.roomType == K::ROOM_TYPE_10MIN_SHORT_SESSION ? QStringLiteral("0.3") : QStringLiteral("0.5");
    return QStringLiteral("Hi ") + shownName(m_classroom.loggedInSuccessUserName) + QStringLiteral(", ") +
           m_shell.bundleText(QStringLiteral("lblBookSession1")) + host +
           m_shell.bundleText(QStringLiteral("lblBookSession2")) + credit +
           m_shell.bundleText(QStringLiteral("lblCredit"));
}

void PreviewPrompt::videoPreviewHandler()
{
    if (m_classroom.services().videoPreviewTimer)
        m_classroom.services().videoPreviewTimer->stop();
    SignInUtil::setAlpha(classView(), 0.2);
    if (VideoDisplay *presenter = m_classroom.presenterVideo)
        presenter->pause();
    m_shell.showAlertMsg(videoPreviewText(), Callback([this] { orderSessionCallBackFunc(); }),
                         Callback([this] { m_shell.exitKavantFromHomeBtnCallBackFunc(); }), true, 2);
}

void PreviewPrompt::orderSessionCallBackFunc()
{
    SignInUtil::setAlpha(classView(), 1);
    if (VideoDisplay *presenter = m_classroom.presenterVideo)
        presenter->resume();
    // The booking of the broadcast being watched is the lessons room's.
    if (m_ctx.neighbours.orderSessionCallBackFunc)
        m_ctx.neighbours.orderSessionCallBackFunc();
}

void PreviewPrompt::buildPlayButton()
{
    QWidget *bar = m_ctx.root.findChild<QWidget *>(QStringLiteral("pnlPlayback"));
    btnPlay = new QPushButton(bar ? bar : &m_ctx.root);
    btnPlay->setObjectName(QStringLiteral("btnPlay"));
    btnPlay->setFlat(true);
    btnPlay->setIconSize(QSize(40, 40));
    if (bar) {
        auto *row = qobject_cast<QBoxLayout *>(bar->layout());
        if (!row)
            row = new QHBoxLayout(bar);
        row->insertWidget(0, btnPlay);
    }
    // Only a recording's player shows it; a live class has nothing to play or pause.
    btnPlay->hide();
    btnPlay->installEventFilter(new PlayIconOnShow(btnPlay));
    showPlayImage(QStringLiteral("iconPlay1"));
}

void PreviewPrompt::showPlayImage(const QString &name)
{
    if (!btnPlay)
        return;
    btnPlay->setProperty("image", name);
    if (!btnPlay->isHidden())
        applyPlayIcon(btnPlay);
}

void PreviewPrompt::setPlayStatus(int state)
{
    if (state == K::VIDEO_PLAY || state == K::VIDEO_RESUME)
        showPlayImage(QStringLiteral("iconPlay"));
    else if (state == K::VIDEO_PAUSE)
        showPlayImage(QStringLiteral("iconPause"));
    playStatus = state;
}

void PreviewPrompt::setPlayStatusPlayback(int state)
{
    if (btnPlay)
        btnPlay->show();
    if (state == K::VIDEO_PLAY || state == K::VIDEO_RESUME)
        showPlayImage(QStringLiteral("iconPlay1"));
    else if (state == K::VIDEO_PAUSE)
        showPlayImage(QStringLiteral("iconPause1"));
    playStatus = state;
}
