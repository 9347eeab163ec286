#include "features/chat/ChatController.h"

#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "core/data/RecordingEvent.h"
#include "rtmp/AmfValue.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/NetConnection.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>

#include <functional>

using K = KavantConstants;
using Arg = rtmp::ClientCallTable::Arg;

ChatController::ChatController(AppContext &context, AppShell &shell, ClassroomController &classroom)
    : QObject(&classroom), m_ctx(context), m_shell(shell), m_classroom(classroom), m_model(this),
      m_history(this), m_hands(
                           [this](const QString &name, const QList<rtmp::AmfValue> &args) {
                               if (m_classroom.nc && m_classroom.nc->isConnected())
                                   m_classroom.nc->call(name, nullptr, args);
                           },
                           this)
{
    connect(&m_history, &ChatHistory::batchStarted, this, [this] { m_model.clear(); });
    connect(&m_history, &ChatHistory::lineDue, this, [this](const QString &line) { writeln(line); });
    connect(&classroom, &ClassroomController::chatRecipientsChanged, this, [this] { reloadChatUserList(); });
    connect(&classroom, &ClassroomController::textMessageWanted, this,
            [this](const QString &text) { sendTextMessage(text); });
    connect(&classroom, &ClassroomController::chatHistoryLoaded, this,
            [this] { chatHistoryFromSrvr(m_classroom.chatHistory.join(QLatin1Char('|'))); });
    connect(&classroom, &ClassroomController::loggedOut, this, [this](int) { m_history.stop(); });
    connect(&classroom, &ClassroomController::classConnected, this, [this] {
        wireInput();
        m_hands.reset();
        watchRaisedHands();
    });
    connect(&classroom, &ClassroomController::participantsSynced, this, [this] { refreshHandControls(); });
    connect(&m_hands, &RaisedHands::changed, this, [this] { refreshHandControls(); });
    m_ctx.neighbours.emptyChatList = [this] {
        m_history.stop();
        m_model.clear();
    };
    addServerCalls();
    m_shell.whenPagesBuilt([this] { buildControls(); });
}

void ChatController::addServerCalls()
{
    rtmp::ClientCallTable *table = m_classroom.serverCallTable();
    const auto add = [table](const char *name, const QList<Arg> &kinds,
                             std::function<void(const QList<rtmp::AmfValue> &)> f) {
        table->add(QString::fromLatin1(name), kinds, [f](const QList<rtmp::AmfValue> &a) {
            f(a);
            return rtmp::AmfValue();
        });
    };
    add("msgFromSrvr", {Arg::Object}, [this](const QList<rtmp::AmfValue> &a) { msgFromSrvr(a[0]); });
    add("chatHistoryFromSrvr", {Arg::String},
        [this](const QList<rtmp::AmfValue> &a) { chatHistoryFromSrvr(a[0].toString()); });
    add("itReadyForChatFromSrvr", {}, [this](const QList<rtmp::AmfValue> &) { itReadyForChatFromSrvr(); });
    add("itNotAvailForChatFromSrvr", {},
        [this](const QList<rtmp::AmfValue> &) { itNotAvailForChatFromSrvr(); });
    add("resetChatHistoryFromSrvr", {},
        [this](const QList<rtmp::AmfValue> &) { resetChatHistoryFromSrvr(); });
    add("raiseYourHandFromSrvr", {Arg::Any}, [](const QList<rtmp::AmfValue> &) {});
    add("raiseYourHandButtonFromSrvr", {}, [this](const QList<rtmp::AmfValue> &) {
        m_hands.raiseYourHandButtonFromSrvr(m_classroom.roles().isTokenHolder());
    });
    add("raiseYourHandDisplayFromSrvr", {},
        [this](const QList<rtmp::AmfValue> &) { m_hands.raiseYourHandDisplayFromSrvr(); });
}

QString ChatController::ownFullName() const
{
    return m_classroom.loggedInSuccessUserName.isEmpty() ? m_classroom.loginUsername
                                                         : m_classroom.loggedInSuccessUserName;
}

QLineEdit *ChatController::chatInput() const
{
    return m_ctx.root.findChild<QLineEdit *>(QStringLiteral("txtMessage"));
}

// Enter sends; the input may come after the chat panel (the sign-in makes it).
void ChatController::wireInput()
{
    QLineEdit *input = chatInput();
    if (!input || input == m_wiredInput)
        return;
    m_wiredInput = input;
    connect(input, &QLineEdit::returnPressed, this, [this] { sendChatMessage(); });
}

void ChatController::resetForReplay()
{
    if (QLineEdit *input = chatInput()) {
        input->clear();
        input->setReadOnly(true);
    }
    m_recipients.onlyEveryone(m_shell.bundleText(QStringLiteral("lblEveryone")));
    refreshRecipientControls();
}

void ChatController::endReplay()
{
    if (QLineEdit *input = chatInput())
        input->setReadOnly(false);
}

QString ChatController::getCurChatTime()
{
    return ChatLine::chatTime(QTime::currentTime());
}

// --- sending

void ChatController::sendChatMessage()
{
    QLineEdit *input = chatInput();
    if (!m_classroom.roles().isLoggedIn() || !input)
        return;
    const QString typed = input->text();
    if (QString(typed).remove(QLatin1Char(' ')).isEmpty())
        return;
    const QString text = ChatLine::escapeTyped(typed);
    QTimer::singleShot(0, this, [this] { resetTxtMsg(); });
    sendTextMessage(text);
}

void ChatController::resetTxtMsg()
{
    if (QLineEdit *input = chatInput())
        input->clear();
}

void ChatController::sendTextMessage(const QString &text, const QString &senderName)
{
    const ChatUser *to = m_recipients.selected();
    if (!to)
        return;
    const ChatUser entry = *to;
    const QString own = ChatLine::displayName(ownFullName());
    QString name = own;
    QString label;
    if (m_classroom.roles().isWebcastSession() && m_classroom.roles().isStudent())
        label = own;
    else if (!senderName.isEmpty())
        name = label = senderName;
    const bool everyone = entry.name == K::EVERYONE;
    const bool it = entry.name == K::IT;
    const QString line =
        ChatLine::build(name, everyone ? QString() : (it ? K::IT : entry.label), getCurChatTime(), text);
    writeln(line);
    if (m_classroom.nc && m_classroom.nc->isConnected()) {
        m_classroom.nc->call(
            QStringLiteral("msgFromClient"), nullptr,
            {rtmp::AmfValue::object(
                {{QStringLiteral("msg"), rtmp::AmfValue(text)},
                 {QStringLiteral("senderLabel"), rtmp::AmfValue(label)},
                 {QStringLiteral("receiver"), rtmp::AmfValue(entry.name)},
                 {QStringLiteral("username"), rtmp::AmfValue(ownFullName())},
                 {QStringLiteral("receiverLabel"), rtmp::AmfValue(it ? QString() : entry.label)}})});
    }
    if (m_classroom.recordStatus && m_classroom.roles().isMeetingHost())
        m_classroom.sendCuePointEvent(RecordingEvent::chat(line));
    addChatEvent(entry.name, {}, text);
}

void ChatController::addChatEvent(const QString &entryName, const QString &participant, const QString &text)
{
    if (m_classroom.sessionSn.isEmpty())
        return;
    QString sn = QStringLiteral("-2");
    QString type = QStringLiteral("1");
    const auto lookUp = [&](const QString &name) {
        if (const UserPtr u = m_classroom.participants().findUser(name)) {
            sn = u->userSn;
            type = QString::number(u->userType);
        }
    };
    if (entryName == K::IT) {
        sn = QStringLiteral("-1");
        type = QStringLiteral("12");
    } else if (entryName == K::EVERYONE) {
    } else if (!entryName.isEmpty()) {
        lookUp(entryName);
    } else if (participant.isEmpty()) {
        return;
    } else {
        lookUp(participant);
    }
    m_classroom.reports().addChatLog(sn, type, ChatLine::logText(text));
}

// --- showing

void ChatController::writeln(const QString &line, bool)
{
    if (m_classroom.logoutFlag || (m_ctx.nav.isPlayback && !isPlaybackChatReady))
        return;
    const std::optional<ChatMessage> m = ChatLine::parse(line, ChatLine::displayName(ownFullName()));
    if (m)
        addNewChatMessage(*m);
}

void ChatController::addNewChatMessage(const ChatMessage &m)
{
    m_model.append(m);
    if (lstChat)
        lstChat->scrollToBottom();
    Q_EMIT lineShown(m);
}

void ChatController::setStudentToConsultantText(const QString &text, const QString &fromSender)
{
    studentToConsultantText = text;
    studentToConsultantSender = fromSender;
}

void ChatController::msgFromSrvr(const rtmp::AmfValue &record)
{
    const QString msg = record.member(u"msg").toString();
    const QString sender = record.member(u"sender").toString();
    const QString receiver = record.member(u"receiver").toString();
    const QString own = ownFullName();
    if (sender == own)
        return;
    if (receiver != K::EVERYONE && receiver != own &&
        !(m_classroom.roles().isAdmin() && receiver.startsWith(K::STAFF_IT)))
        return;
    const bool host = m_classroom.roles().isMeetingHost();
    // A pending quick-request text stands in for the next line of the member who asked it.
    if (host && !studentToConsultantText.isEmpty() &&
        (studentToConsultantSender.isEmpty() || studentToConsultantSender == sender)) {
        const QString head = ChatLine::header(msg);
        writeln(head + QStringLiteral("<h3>") + studentToConsultantText + QStringLiteral("</h3>"));
        studentToConsultantText.clear();
        studentToConsultantSender.clear();
    } else {
        writeln(msg);
    }
    if (m_classroom.recordStatus && host)
        m_classroom.sendCuePointEvent(RecordingEvent::chat(msg));
}

void ChatController::chatHistoryFromSrvr(const QString &text)
{
    m_history.chatHistoryFromSrvr(text);
}

void ChatController::resetChatHistoryFromSrvr()
{
    if (m_classroom.roles().isStudent())
        m_model.clear();
}

// --- recipients

void ChatController::reloadChatUserList(const QString &keep)
{
    const ClassroomController &c = m_classroom;
    ChatRecipients::Inputs in;
    in.isPlayback = m_ctx.nav.isPlayback;
    in.permissionToChat = c.permissionToChat;
    in.hostSide = c.roles().isMeetingHost() || c.roles().isMeetingCoHost();
    in.webcastStudent = c.roles().isWebcastSession() && c.roles().isStudent();
    in.itReady = c.itReadyForChatFlag;
    in.hasSessionRecord = bool(c.userSessionData);
    const auto flag = [&c](const char *key) {
        return c.userSessionData &&
               c.userSessionData->value(QLatin1String(key)).toString() == QLatin1String("Y");
    };
    in.itHelp = c.userSessionData ? c.userSessionData->value(QLatin1String("itHelp")).toString() : QString();
    in.secretTalkToHost = flag("secretTalkToHost");
    in.secretTalkToStaff = flag("secretTalkToStaff");
    in.secretTalkToUser = flag("secretTalkToUser");
    in.ownName = ownFullName();
    for (const UserPtr &u : c.vidConfUsers)
        in.participants.append({u->name, u->role});
    // A panel not built yet has no selection; building it here built the whole class panel when
    // start-up applied the bundle.
    QWidget *panel = m_classroom.participants().builtParticipantPanel();
    if (auto *online =
            panel ? panel->findChild<QAbstractItemView *>(QStringLiteral("participantList")) : nullptr) {
        const int row = online->currentIndex().row();
        if (row >= 0 && row < c.vidConfUsers.size())
            in.onlineSelected = c.vidConfUsers.at(row)->name;
    }
    in.everyoneLabel = m_shell.bundleText(QStringLiteral("lblEveryone"));
    if (!m_recipients.reloadChatUserList(in, keep))
        return;
    if (m_recipients.has(K::IT))
        enableITChatbtn(true);
    refreshRecipientControls();
}

void ChatController::searchChatUser(int which)
{
    m_recipients.searchChatUser(which);
    refreshRecipientControls();
}

void ChatController::addITChatUser(bool on)
{
    m_recipients.addITChatUser(on);
    refreshRecipientControls();
}

void ChatController::enableITChatbtn(bool on)
{
    m_itButtonEnabled = on;
    if (rbEveryIT)
        rbEveryIT->setEnabled(on);
}

void ChatController::selectChatUser(int index)
{
    m_recipients.select(index);
    const ChatUser *to = m_recipients.selected();
    m_classroom.selectedChatUser = to ? to->name : QString();
}

void ChatController::itReadyForChatFromSrvr()
{
    if (!m_classroom.roles().isStudent())
        return;
    enableITChatbtn(true);
    if (rbEveryIT)
        rbEveryIT->setStyleSheet(QStringLiteral("color: #FCC76B;"));
    if (!m_recipients.has(K::IT))
        m_recipients.addITChatUser(true);
    m_classroom.itReadyForChatFlag = true;
    refreshRecipientControls();
}

void ChatController::itNotAvailForChatFromSrvr()
{
    if (!m_classroom.roles().isStudent())
        return;
    enableITChatbtn(false);
    if (rbEveryIT)
        rbEveryIT->setStyleSheet(QStringLiteral("color: #868686;"));
    if (rbEveryOne)
        rbEveryOne->setChecked(true);
    m_recipients.addITChatUser(false);
    m_recipients.select(m_recipients.chatUserList().isEmpty() ? -1 : 0);
    m_classroom.itReadyForChatFlag = false;
    refreshRecipientControls();
}

void ChatController::refreshRecipientControls()
{
    const ChatUser *to = m_recipients.selected();
    m_classroom.selectedChatUser = to ? to->name : QString();
    if (cboxChatUser) {
        const QSignalBlocker block(cboxChatUser);
        cboxChatUser->clear();
        for (const ChatUser &u : m_recipients.chatUserList())
            cboxChatUser->addItem(u.label, u.name);
        cboxChatUser->setCurrentIndex(m_recipients.selectedIndex());
    }
    Q_EMIT recipientsChanged();
}

// --- raised hands

void ChatController::raiseYourHand()
{
    m_hands.raiseYourHand(m_classroom.roles().isTokenHolder(), ownFullName());
}

void ChatController::watchRaisedHands()
{
    rtmp::SharedObject *so = m_classroom.raise_hand_so;
    if (!so || so == m_watchedHands)
        return;
    m_watchedHands = so;
    connect(so, &rtmp::SharedObject::sync, this,
            [this, so](const QList<rtmp::SharedObject::Change> &changes) {
                m_hands.raiseYourHandSyncHandler(*so, changes);
            });
}

// The raise-hand button sits in the class bar; the count is the board view's own label, or,
// without a board view, one in the board column, which the sign-in may make after the chat panel.
void ChatController::ensureHandControls()
{
    if (!btnRaiseYourHand) {
        if (QWidget *classBar = m_ctx.root.findChild<QWidget *>(QStringLiteral("hboxBarClass"))) {
            btnRaiseYourHand = new QPushButton(classBar);
            btnRaiseYourHand->setObjectName(QStringLiteral("btnRaiseYourHand"));
            btnRaiseYourHand->setProperty("bundleKey", QStringLiteral("btnRaiseYourHand"));
            btnRaiseYourHand->setText(m_shell.bundleText(QStringLiteral("btnRaiseYourHand")));
            btnRaiseYourHand->setProperty("role", QStringLiteral("primary"));
            if (classBar->layout())
                classBar->layout()->addWidget(btnRaiseYourHand);
            btnRaiseYourHand->hide();
            connect(btnRaiseYourHand, &QPushButton::clicked, this, [this] { raiseYourHand(); });
        }
    }
    if (!lblRaiseYourHandCount) {
        lblRaiseYourHandCount = m_ctx.root.findChild<QLabel *>(QStringLiteral("lblRaiseYourHandCount"));
        if (lblRaiseYourHandCount)
            lblRaiseYourHandCount->setTextFormat(Qt::PlainText);
    }
    if (!lblRaiseYourHandCount) {
        if (QWidget *boardColumn = m_ctx.root.findChild<QWidget *>(QStringLiteral("vboxRightSide"))) {
            lblRaiseYourHandCount = new QLabel(boardColumn);
            lblRaiseYourHandCount->setObjectName(QStringLiteral("lblRaiseYourHandCount"));
            lblRaiseYourHandCount->setTextFormat(Qt::PlainText);
            if (auto *box = qobject_cast<QBoxLayout *>(boardColumn->layout()))
                box->insertWidget(0, lblRaiseYourHandCount);
            lblRaiseYourHandCount->hide();
        }
    }
}

void ChatController::refreshHandControls()
{
    ensureHandControls();
    if (btnRaiseYourHand) {
        const bool shown = m_classroom.tools().raiseHandVisible && !m_hands.buttonHidden;
        btnRaiseYourHand->setVisible(shown);
        btnRaiseYourHand->setFixedWidth(shown ? btnRaiseYourHand->sizeHint().width() : 0);
    }
    if (lblRaiseYourHandCount) {
        lblRaiseYourHandCount->setText(m_hands.countText);
        lblRaiseYourHandCount->setVisible(m_classroom.roles().isWebcastSession() && !m_hands.logoShown);
    }
}

// --- the class page's chat panel

void ChatController::buildControls()
{
    QWidget *pane = m_ctx.root.findChild<QWidget *>(QStringLiteral("pnlChat"));
    QWidget *bar = m_ctx.root.findChild<QWidget *>(QStringLiteral("pnChatMessage"));
    if (!pane || lstChat)
        return;
    auto *column = qobject_cast<QVBoxLayout *>(pane->layout());
    if (!column && !pane->layout()) {
        column = new QVBoxLayout(pane);
        column->setContentsMargins(0, 0, 0, 0);
    }
    lstChat = new QListView(pane);
    lstChat->setObjectName(QStringLiteral("lstChat"));
    lstChat->setModel(&m_model);
    auto *renderer = new ChatItemRenderer(lstChat);
    lstChat->setItemDelegate(renderer);
    connect(&m_model, &QAbstractItemModel::modelReset, renderer, &ChatItemRenderer::forgetHeights);
    lstChat->setFrameShape(QFrame::NoFrame);
    lstChat->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstChat->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lstChat->setResizeMode(QListView::Adjust);
    lstChat->setSelectionMode(QAbstractItemView::NoSelection);
    lstChat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstChat->setWordWrap(true);
    QScroller::grabGesture(lstChat->viewport(), QScroller::LeftMouseButtonGesture);
    if (column) {
        // The stretch that held the input bar down gives way to the list.
        if (column->count() > 0 && column->itemAt(0)->spacerItem())
            delete column->takeAt(0);
        column->insertWidget(0, lstChat, 1);
    }
    if (bar) {
        cboxChatUser = new QComboBox(bar);
        cboxChatUser->setObjectName(QStringLiteral("cboxChatUser"));
        btnSendChatMsg = new QPushButton(bar);
        btnSendChatMsg->setObjectName(QStringLiteral("btnSendChatMsg"));
        btnSendChatMsg->setProperty("bundleKey", QStringLiteral("btnSend"));
        btnSendChatMsg->setText(m_shell.bundleText(QStringLiteral("btnSend")));
        btnSendChatMsg->setProperty("role", QStringLiteral("primary"));
        if (auto *row = qobject_cast<QBoxLayout *>(bar->layout())) {
            row->insertWidget(0, cboxChatUser);
            row->addWidget(btnSendChatMsg);
        }
        connect(cboxChatUser, &QComboBox::currentIndexChanged, this, [this](int i) { selectChatUser(i); });
        connect(btnSendChatMsg, &QPushButton::clicked, this, [this] { sendChatMessage(); });
    }
    wireInput();
    rbEveryOne = m_ctx.root.findChild<QRadioButton *>(QStringLiteral("rbEveryOne"));
    rbEveryIT = m_ctx.root.findChild<QRadioButton *>(QStringLiteral("rbEveryIT"));
    if (rbEveryOne)
        connect(rbEveryOne, &QRadioButton::clicked, this, [this] { searchChatUser(1); });
    if (rbEveryIT) {
        connect(rbEveryIT, &QRadioButton::clicked, this, [this] { searchChatUser(2); });
        rbEveryIT->setEnabled(m_itButtonEnabled);
    }
    refreshRecipientControls();
    refreshHandControls();
}
