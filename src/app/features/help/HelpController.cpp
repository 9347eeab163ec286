/*
 * Connects the help features to one another and to the classroom, the media and the page shell,
 * mostly through callbacks. The constructor makes the objects that need no page, registers the
 * calls the server can make and fills in the page hooks. The form, the help page, the info button
 * and the feedback form wait for buildControls(), which runs once the shell reports its pages
 * built, or earlier if a hook needs them. Until then their accessors return null.
 */
#include "features/help/HelpController.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "features/classroom/ClassroomController.h"
#include "features/help/FeedbackForm.h"
#include "features/help/HelpForm.h"
#include "features/help/HelpPage.h"
#include "features/help/QuickRequests.h"
#include "features/help/SelfTest.h"
#include "features/help/SpeedIcon.h"
#include "features/media/MemberDevices.h"
#include "features/media/MediaController.h"
#include "rtmp/AmfValue.h"
#include "rtmp/ClientCallTable.h"
#include "widgets/ButtonSkins.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"

#include <QBoxLayout>
#include <QEvent>
#include <QIcon>
#include <QPushButton>
#include <QTimer>

using K = KavantConstants;
using Arg = rtmp::ClientCallTable::Arg;

namespace {

// A picture file as an icon loads the SVG icon plug-in: the class bar's info button, hidden
// until a class, takes its picture when it is first shown, not at start-up.
class IconOnFirstShow : public QObject
{
public:
    // The button is the parent, so the filter goes with it if it is never shown, and nobody has to
    // keep the pointer.
    IconOnFirstShow(QPushButton *button, const QString &file) : QObject(button), m_file(file)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            static_cast<QPushButton *>(watched)->setIcon(QIcon(m_file));
            // Removed first so that a later Show does not load the picture again. The deletion is
            // deferred because this object's own eventFilter() is still running.
            watched->removeEventFilter(this);
            deleteLater();
        }
        // The event is only observed; the button still handles it.
        return false;
    }

private:
    QString m_file;
};

} // namespace

HelpController::HelpController(AppContext &context, AppShell &shell, ClassroomController &classroom,
                               MediaController &media, LumoraControls &controls, PageControls &pageControls)
    : QObject(&classroom), m_ctx(context), m_shell(shell), m_classroom(classroom), ui(controls),
      pageUi(pageControls)
{
    m_requests = new HelpRequests(context, shell, classroom, this);
    // Takes a reference to the help requests, so those have to be created first.
    m_quick = new QuickRequests(context, shell, classroom, *m_requests, this);
    m_speed = new SpeedIcon(context.requests.networkAccess, this);
    m_speed->period = [] { return K::MOBILE_WIFI_CHECK; };
    m_selfTest = new SelfTest(context, shell, this);
    // media is captured by reference and has to outlive any use of this callback.
    m_selfTest->takeDefaultMicrophone = [&media](QObject *parent) {
        return media.devices().takeDefaultMicrophone(parent);
    };

    // The default writer collects lines in chatLines. Assigning another writer replaces it, and
    // chatLines then grows only if the new one adds to it.
    writeln = [this](const QString &line) { chatLines.append(line); };
    // Looks writeln up at each line instead of copying it, so a writer assigned later serves the
    // quick requests too; an empty one drops the line.
    m_quick->writeln = [this](const QString &line) {
        if (writeln)
            writeln(line);
    };
    QObject::connect(m_requests, &HelpRequests::supportChatLine, this, [this](const QString &line) {
        if (writeln)
            writeln(line);
    });
    // The notice can also come as a server call registered below; both routes end in the same
    // method.
    QObject::connect(m_requests, &HelpRequests::waitNoticeArrived, m_quick,
                     &QuickRequests::sendWaitMsgFromSrvr);

    const auto send = [this](const QString &text, int type) { m_requests->sendCustSuptMsg(text, type); };
    QObject::connect(&classroom, &ClassroomController::custSuptMsgWanted, this, send);
    QObject::connect(&media, &MediaController::custSuptMsgWanted, this, send);
    QObject::connect(&classroom, &ClassroomController::supportConnectionCloseWanted, m_requests,
                     &HelpRequests::closeCustSupConnection);

    // The classroom connection's help callbacks.
    rtmp::ClientCallTable *table = classroom.serverCallTable();
    // Handlers read their arguments by position, so the declared list and the indexes must change
    // together.
    table->add(QStringLiteral("consultantLostFromSvr"), QList<Arg>{Arg::String},
               [this](const QList<rtmp::AmfValue> &a) {
                   m_requests->consultantLostFromSvr(a[0].toString());
                   return rtmp::AmfValue();
               });
    table->add(QStringLiteral("helpMsgConfirmFromSrvr"), QList<Arg>{Arg::Any, Arg::Number},
               [this](const QList<rtmp::AmfValue> &a) {
                   // The id may arrive as a number or as a string, hence Arg::Any. A number goes
                   // through an integer, so 42.0 becomes "42" with no fraction or exponent.
                   const QString id =
                       a[0].isNumber() ? QString::number(qint64(a[0].toDouble())) : a[0].toString();
                   m_requests->helpMsgConfirmFromSrvr(id, a[1].toInt());
                   return rtmp::AmfValue();
               });
    table->add(QStringLiteral("sendWaitMsgFromSrvr"), 0, [this](const QList<rtmp::AmfValue> &) {
        m_quick->sendWaitMsgFromSrvr();
        return rtmp::AmfValue();
    });
    table->add(QStringLiteral("talkToConsultantFromSrvr"), QList<Arg>{Arg::String, Arg::String},
               [this](const QList<rtmp::AmfValue> &a) {
                   m_quick->talkToConsultantFromSrvr(a[0].toString(), a[1].toString());
                   return rtmp::AmfValue();
               });

    setPageHooks();
    // Waits for the event loop, so the constructor has returned before the shell is asked about
    // its pages.
    QTimer::singleShot(0, this, [this] { m_shell.whenPagesBuilt([this] { buildControls(); }); });
}

void HelpController::buildControls()
{
    // Several paths lead here. m_form is the mark that the controls exist, and it is set first, so
    // a repeated call does nothing.
    if (m_form)
        return;
    m_form = new HelpForm(ui.pnlCustSupHelp, ui.csHelpForm, this);
    m_form->bundleText = [this](const QString &key) { return m_shell.bundleText(key); };
    QObject::connect(m_form, &HelpForm::consultantRequest, m_quick, &QuickRequests::sendTalkToConsultant);
    QObject::connect(m_form, &HelpForm::supportProblem, m_quick, &QuickRequests::sendCustSup);
    ui.pnlCustSupHelp->hide();
    // The class bar's help button opens and closes the help choice.
    QObject::connect(ui.btnHelp, &QPushButton::clicked, m_form, [this] { m_form->popupHelpList1(5); });

    m_page = new HelpPage(ui.vboxKavant, ui.hboxBarClass, K::APP_TYPE == K::MESTREL_ON_THE_GO_APP, this);
    // Lets the help page refuse to open while the help panel is showing.
    m_page->helpPanelOpen = [this] { return m_form && m_form->isOpen(); };
    m_page->bundleText = [this](const QString &key) { return m_shell.bundleText(key); };
    m_btnInfo = new QPushButton(ui.hboxBarClass);
    m_btnInfo->setObjectName(QStringLiteral("btnInfo"));
    m_btnInfo->setProperty("bundleToolTip", QStringLiteral("lblTipHelpPage"));
    m_btnInfo->setToolTip(m_shell.bundleText(QStringLiteral("lblTipHelpPage")));
    // An image button: the picture says what it is, the tip says it in words.
    const int side = qRound(30 * LayoutScale::dpiRate);
    m_btnInfo->setFixedSize(side, side);
    m_btnInfo->setIconSize(QSize(side, side));
    m_btnInfo->setFlat(true);
    m_btnInfo->setProperty("image", QStringLiteral("iconInfo"));
    new IconOnFirstShow(m_btnInfo, QStringLiteral(":/pictures/iconInfo.svg"));
    new ImageButtonSkin(m_btnInfo);
    // With a layout of another kind the button stays a child of the bar but is not placed in it.
    if (auto *bar = qobject_cast<QBoxLayout *>(ui.hboxBarClass->layout()))
        bar->addWidget(m_btnInfo);
    QObject::connect(m_btnInfo, &QPushButton::clicked, m_page, &HelpPage::seeHelpPage);

    // Assigned here and not in the constructor, where the pages may not have been built yet.
    m_speed->wifiStatus = pageUi.wifiStatus;

    m_feedback = new FeedbackForm(ui.pnlFeedback);
    m_feedback->bundleText = [this](const QString &key) { return m_shell.bundleText(key); };
    ui.pnlFeedback->hide();
}

void HelpController::setPageHooks()
{
    PageNeighbours &n = m_ctx.neighbours;
    // Builds the controls itself, because the hook can be called before the deferred build has
    // run; showFeedbackForm does the same.
    n.seeHelpPage = [this] {
        buildControls();
        m_page->seeHelpPage();
    };
    n.removeAllHelpPopups = [this] {
        // Without a form there is no panel to close and no delay to stop, so nothing is built for
        // this.
        if (m_form)
            m_form->removeAllHelpPopups();
    };
    n.startBandwidthDetect = [this] {
        // The edition's picture on its configured host, as the deployment names it now.
        const QString picture = EditionSettings::forAppType(K::APP_TYPE).speedTestPicture;
        // An empty setting gives an empty URL and not a bare scheme. It is read again for each
        // run, so a changed setting takes effect at the next one.
        m_speed->URL = picture.isEmpty() ? QString() : QStringLiteral("http://") + picture;
        m_speed->startBandwidthDetect();
    };
    n.stopBandwidthDetect = [this] { m_speed->stopBandwidthDetect(); };
    n.mobileTestStart = [this] { m_selfTest->mobileTestStart(); };
    n.showFeedbackForm = [this](const Callback &ok) {
        buildControls();
        m_feedback->show(ok);
    };
}
