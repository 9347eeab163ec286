#include "testing/TestChannel.h"
#include "core/store/LocalStores.h"

#include "core/model/KavantModelLocator.h"
#include "features/chat/ChatController.h"
#include "features/media/TileStream.h"
#include "features/media/codec/CounterPicture.h" // media
#include "features/whiteboard/MaterialViewer.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/stage/DrawingStage.h"
#include "features/whiteboard/stage/ImageHolder.h" // slides
#include "features/whiteboard/stage/StageNode.h"  // slides
#include "features/whiteboard/view/Whiteboard.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"
#include "testing/VisibleTexts.h"
#include "ui/Lumora.h"
#include "ui/dialogs/AlertForm.h"
#include "widgets/SignInUtil.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

namespace {

// The first visible control of that name in any window of the program.
QWidget *visibleControl(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == name)
            return top;
        for (QWidget *w : top->findChildren<QWidget *>(name)) {
            if (w->isVisible())
                return w;
        }
    }
    return nullptr;
}

QByteArray reply(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray failure(const QString &why)
{
    return reply({{"ok", false}, {"error", why}});
}

} // namespace

TestChannel::TestChannel(Lumora &app, const QString &name, QObject *parent)
    : QObject(parent), m_app(app), m_server(new QLocalServer(this))
{
    connect(&app.classroom(), &ClassroomController::connectionStatus, this, [this](const QString &code) {
        m_statuses << code;
        if (m_statuses.size() > 50)
            m_statuses.removeFirst();
    });
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection())
            serve(s);
    });
    QLocalServer::removeServer(name);
    m_server->listen(name);
}

bool TestChannel::isListening() const
{
    return m_server->isListening();
}

QString TestChannel::errorString() const
{
    return m_server->errorString();
}

void TestChannel::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        while (socket->canReadLine())
            socket->write(handle(QString::fromUtf8(socket->readLine()).chopped(1)));
    });
}

QByteArray TestChannel::handle(const QString &line)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString name = line.section(QLatin1Char(' '), 1, 1);
    if (command == QLatin1String("state"))
        return state();
    if (command == QLatin1String("grab")) {
        const QString file = line.section(QLatin1Char(' '), 1);
        return m_app.window()->grab().save(file) ? reply({{"ok", true}})
                                                 : failure(QStringLiteral("not saved"));
    }
    // Where every visible named control lies in the window; a video surface adds the box its
    // picture is drawn in.
    if (command == QLatin1String("layout")) {
        QJsonArray parts;
        QWidget *top = m_app.window();
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (w->objectName().isEmpty() || !w->isVisible() || w->width() <= 0 || w->height() <= 0)
                continue;
            const QPoint at = w->mapTo(top, QPoint(0, 0));
            QJsonObject part{{"name", w->objectName()},
                             {"class", QString::fromLatin1(w->metaObject()->className())},
                             {"x", at.x()},
                             {"y", at.y()},
                             {"w", w->width()},
                             {"h", w->height()}};
            if (auto *surface = qobject_cast<VideoSurface *>(w)) {
                const QRect r = surface->pictureRect();
                part.insert("picture", QJsonArray{r.x() + at.x(), r.y() + at.y(), r.width(), r.height()});
            }
            parts.append(part);
        }
        return reply({{"ok", true}, {"parts", parts}});
    }
    // What the member reads under a control (the whole window without a name), with the
    // bundle's language and the texts that are data, not bundle texts: the app's own name and
    // version, the member's name and the class record's welcome text.
    if (command == QLatin1String("texts")) {
        QWidget *root = name.isEmpty() ? m_app.window() : visibleControl(name);
        if (!root)
            return failure(QStringLiteral("no visible control ") + name);
        QJsonArray texts;
        for (const VisibleTexts::Shown &t : VisibleTexts::collect(root))
            texts.append(QJsonObject{{"where", t.where}, {"text", t.text}});
        return reply({{"ok", true},
                      {"lang", m_app.globalBundleName},
                      {"data", QJsonArray{m_app.getUserDisplayVersion(), m_app.ui.lblLoginUsername->text(),
                                          m_app.classroom().tools().welcomeText}},
                      {"texts", texts}});
    }
    // A drag over the class's board between two board positions, as a hand makes it: a press,
    // moves a displayed frame apart, a release. The reply comes at once; the state shows the end.
    if (command == QLatin1String("boardDrag")) {
        QList<double> v;
        for (const QString &part : line.section(QLatin1Char(' '), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool ok = false;
            v.append(part.toDouble(&ok));
            if (!ok)
                return failure(QStringLiteral("boardDrag takes x1 y1 x2 y2"));
        }
        wb::DrawingStage *stage = m_app.whiteboard().stage();
        if (v.size() != 4)
            return failure(QStringLiteral("boardDrag takes x1 y1 x2 y2"));
        if (!stage || !stage->isVisible()) {
            QStringList hidden;
            for (QWidget *w = stage; w; w = w->parentWidget()) {
                if (w->isHidden())
                    hidden.append(w->objectName() + QLatin1Char(':') + QString::fromLatin1(w->metaObject()->className()));
            }
            return failure(QStringLiteral("no board shown; hidden: ") + hidden.join(QLatin1Char(' ')));
        }
        QPointer<QWidget> surface = stage->viewport();
        const auto send = [surface](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            if (!surface)
                return;
            QMouseEvent e(type, at, surface->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(surface, &e);
        };
        const QPointF from(v[0], v[1]), to(v[2], v[3]);
        send(QEvent::MouseButtonPress, stage->toView(from), Qt::LeftButton, Qt::LeftButton);
        constexpr int steps = 4;
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = stage->toView(from + (to - from) * i / steps);
            QTimer::singleShot(40 * i, surface, [send, at] { send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); });
        }
        const QPoint end = stage->toView(to);
        QTimer::singleShot(40 * (steps + 1), surface,
                           [send, end] { send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton); });
        return reply({{"ok", true}});
    }
    // A shorter preview count for the classes entered from now on.
    if (command == QLatin1String("previewCount")) {
        bool ok = false;
        const int ms = name.toInt(&ok);
        if (!ok || ms < 0)
            return failure(QStringLiteral("previewCount needs milliseconds"));
        m_app.classroom().services().previewCountMs = ms;
        return reply({{"ok", true}});
    }
    QWidget *w = visibleControl(name);
    if (!w)
        return failure(QStringLiteral("no visible control ") + name);
    if (command == QLatin1String("click")) {
        if (!w->isEnabled())
            return failure(name + QStringLiteral(" is disabled"));
        const QPointF local = QRectF(w->rect()).center();
        const QPointF global = w->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        return reply({{"ok", true}});
    }
    // The text a label shows and whether it is drawn as plain text.
    if (command == QLatin1String("text")) {
        auto *label = qobject_cast<QLabel *>(w);
        if (!label)
            return failure(name + QStringLiteral(" is no label"));
        const Qt::TextFormat format = label->textFormat();
        const bool plain =
            format == Qt::PlainText || ((format == Qt::AutoText) && !Qt::mightBeRichText(label->text()));
        return reply({{"ok", true}, {"text", label->text()}, {"plain", plain}});
    }
    // A drag of a slider's thumb that is let go at this value.
    if (command == QLatin1String("slide")) {
        auto *slider = qobject_cast<QAbstractSlider *>(w);
        bool ok = false;
        const int value = line.section(QLatin1Char(' '), 2, 2).toInt(&ok);
        if (!slider || !ok)
            return failure(name + QStringLiteral(" is no slider, or no value given"));
        if (!slider->isEnabled())
            return failure(name + QStringLiteral(" is disabled"));
        slider->setSliderDown(true);
        slider->setSliderPosition(value);
        slider->setSliderDown(false);
        return reply({{"ok", true}, {"value", slider->value()}});
    }
    if (command == QLatin1String("type")) {
        auto *edit = qobject_cast<QLineEdit *>(w);
        if (!edit)
            return failure(name + QStringLiteral(" is no input field"));
        edit->setText(line.section(QLatin1Char(' '), 2));
        return reply({{"ok", true}});
    }
    return failure(QStringLiteral("unknown command ") + command);
}

QByteArray TestChannel::state() const
{
    QJsonObject objects;
    const struct
    {
        const char *name;
        rtmp::SharedObject *so;
    } shared[] = {{"users_so", m_app.classroom().users_so},
                  {"bw_so", m_app.classroom().bw_so},
                  {"mic_vol_so", m_app.classroom().mic_vol_so},
                  {"spkr_vol_so", m_app.classroom().spkr_vol_so}};
    for (const auto &s : shared)
        objects.insert(QLatin1String(s.name), s.so && s.so->isConnected());
    const QWidget *alert = visibleControl(QStringLiteral("alertMsgForm"));
    // The customer dialog's text (the rating prompt and the ratings' messages).
    const QWidget *dialog = visibleControl(QStringLiteral("CustomerDialog"));
    const auto *dialogLabel =
        dialog ? dialog->findChild<QLabel *>(QStringLiteral("labelCustomerDialog")) : nullptr;
    // The participant list and the tiles shown on screen, by full user name.
    QStringList participants;
    for (const UserPtr &u : m_app.classroom().vidConfUsers)
        participants << u->name;
    QStringList tiles;
    QJsonObject tileVideo; // media: pictures shown and the burned-in counter of the latest
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (VideoDisplay *tile : top->findChildren<VideoDisplay *>()) {
            if (tile->isVisible())
                tiles << tile->userName;
            tileVideo.insert(tile->userName,
                             QJsonObject{{"pictures", qint64(tile->video()->pictureCount())},
                                         {"counter", CounterPicture::read(tile->video()->picture())},
                                         {"camera", tile->hasCamera},
                                         {"sender", tile->isSender},
                                         {"streaming", tile->isStreaming()}});
        }
    }
    // The main video as shown: whose tile, a digest of the picture on screen (it changes while
    // the stream plays, and stands still on a frozen frame), the name row over it.
    QJsonObject mainVideo;
    if (const VideoDisplay *main = m_app.classroom().participants().mainVideo()) {
        const QImage shown = main->video()->picture();
        const QLabel *title =
            m_app.classroom().participants().participantPanel()->findChild<QLabel *>(QStringLiteral("lblMainVideoName"));
        mainVideo = QJsonObject{
            {"name", main->userName},
            {"visible", main->isVisible()},
            {"streaming", main->isStreaming()},
            {"pictures", qint64(main->video()->pictureCount())},
            {"shown", shown.isNull()
                          ? QString()
                          : QString::number(qHashBits(shown.constBits(), size_t(shown.sizeInBytes())), 16)},
            {"title", title && title->isVisible() ? title->text() : QString()}};
    }
    // The lessons: the slot last booked and the study plan's rows, by their start times.
    QJsonArray studyPlan;
    for (const QJsonValue &row : m_app.lessons().studyPlan().studyPlanList)
        studyPlan.append(row.toObject().value(QStringLiteral("fullDateTime")));
    QJsonObject lessons;
    lessons.insert(QStringLiteral("booking"),
                   m_app.lessons().slotBooking().cur1ToMSession.value(QStringLiteral("fullDateTime")));
    lessons.insert(QStringLiteral("studyPlan"), studyPlan);
    // The broadcast preview: the flag, its timer, the class view's opacity, the presenter paused.
    const ClassroomController &c = m_app.classroom();
    const VideoDisplay *presenter = c.presenterVideo;
    const TileStream *presenterStream = presenter ? TileStream::streamOf(presenter) : nullptr;
    const QJsonObject preview{
        {"watching", c.isVideoPreview},
        {"timer", c.services().videoPreviewTimer && c.services().videoPreviewTimer->isActive()},
        {"opacity", SignInUtil::alphaOf(m_app.ui.hboxMain)},
        {"presenter", presenter ? presenter->userName : QString()},
        {"paused",
         presenterStream && presenterStream->netStream() && presenterStream->netStream()->isPaused()}};
    // The class's board: the shapes it draws (sID and tool id, bottom first), the tool box, the
    // pointer icon and the room's page.
    QJsonObject board;
    {
        WhiteboardController &wbc = m_app.whiteboard();
        QJsonArray shapes;
        // The slides on the page: each picture's address (as the shape holds it), its natural
        // size once it came, and the host it was asked from.
        QJsonArray slides;
        if (const wb::ShapeManager *table = wbc.whiteboard().getShapeManager()) {
            for (const wb::ShapeRef *s : table->displayOrder()) {
                shapes.append(QJsonArray{s->sID, s->shapeType.value_or(-1),
                                         wb::toNumber(s->propertyBag.getProperty(QStringLiteral("x"))),
                                         wb::toNumber(s->propertyBag.getProperty(QStringLiteral("y")))});
                const auto *node = s->isMaterial() ? dynamic_cast<const wb::StageNode *>(s->node.get()) : nullptr;
                if (const wb::ImageHolder *holder = node ? node->imageHolder() : nullptr)
                    slides.append(QJsonObject{{"src", holder->src()},
                                              {"requested", holder->requested()},
                                              {"loaded", holder->isLoaded()},
                                              {"w", holder->getAspect().width()},
                                              {"h", holder->getAspect().height()}});
            }
        }
        const Whiteboard *view = wbc.view();
        board = QJsonObject{{"shapes", shapes},
                            {"slides", slides},
                            {"mayDraw", wbc.enableDrawing},
                            {"toolBox", view && !view->toolBox->isHidden()},
                            {"pointer", view && !view->imgPointer->isHidden()},
                            {"prefix", wbc.whiteboard().getConnectionManager()->prefix()},
                            {"page", wbc.whiteboard().getConnectionManager()->getSelectedPage()}};
    }
    // The material viewer: the page picture shown (its address) and the page dots.
    QJsonObject viewer;
    if (const MaterialViewer *v = m_app.whiteboard().viewer(); v && v->imgMaterialViewer)
        viewer = QJsonObject{{"picture", v->imgMaterialViewer->property("pictureUrl").toString()},
                             {"pages", int(v->list().materialViewerUrlList.size())},
                             {"shown", v->imgMaterialViewer->isVisible()}};
    // The class chat's lines as the list shows them: the sender's name, then the text.
    QJsonArray chat;
    for (const ChatMessage &m : m_app.chat().chatList())
        chat.append(QJsonArray{m.name.trimmed(), m.message.trimmed()});
    return reply(
        {{"ok", true},
         {"board", board},
         {"viewer", viewer},
         {"chat", chat},
         {"page", m_app.curMobilePage},
         // On in the window, also while start-up holds the window back for its first frame.
         {"spinner", m_app.ui.pnlSpinner->isVisibleTo(&m_app)},
         {"labels", m_app.model->hasBundle() && !m_app.bundleLoaded},
         {"signedIn", m_app.member().loginSuccessFlag},
         {"storePending", m_app.localStores() ? m_app.localStores()->secureStore()->pendingJobs() : 0},
         {"loginFail", m_app.ui.lblLoginFail->isVisible()},
         {"alert", alert != nullptr},
         {"alertText", alert ? m_app.alertMsgForm->message() : QString()},
         {"dialogText", dialogLabel ? dialogLabel->text() : QString()},
         {"lessons", lessons},
         {"statuses", QJsonArray::fromStringList(m_statuses)},
         {"protocol", m_app.classroom().FMSCurProtocol},
         {"connected", m_app.classroom().nc && m_app.classroom().nc->isConnected()},
         {"logouts", m_app.classroom().logoutCount},
         {"user", m_app.classroom().loginUsername},
         {"ownSlot", m_app.classroom().users_so &&
                         m_app.classroom().users_so->hasProperty(m_app.classroom().loginUsername)},
         {"participants", QJsonArray::fromStringList(participants)},
         {"tiles", QJsonArray::fromStringList(tiles)},
         {"tileVideo", tileVideo},
         {"mainVideo", mainVideo},
         {"preview", preview},
         {"sharedObjects", objects}});
}
