#pragma once

// What the sign-in and class-entry tests share: the local service with its fixture members and
// request log, a private Secret Service for the stored sign-in, fresh plain stores, and an
// application started against that service.

#include "KeyringSession.h"
#include "LocalService.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/model/KavantModelLocator.h"
#include "core/platform/Platform.h"
#include "core/store/LocalStores.h"
#include "core/store/PlainStore.h"
#include "ui/Lumora.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <optional>

class SignInWorld
{
public:
    bool startPeers(QString *error)
    {
        if (!m_keyring.start(error))
            return false;
        if (!m_service.start()) {
            *error = m_service.errorString();
            return false;
        }
        return true;
    }

    void stopPeers()
    {
        m_service.stop();
        m_keyring.stop();
    }

    LocalService &service() { return m_service; }

    // Fresh settings, stores and hosts for the next application.
    // The hosts a replay reaches, all on this world's service; returns the record store's port.
    int useReplayHosts()
    {
        EditionSettings::Hosts::MOBILE_API_HOST = m_service.host();
        EditionSettings::Hosts::MESTREL_VIDEO_REVIEW_HOST = m_service.host();
        KavantConstants::PLAYBACK_MEDIA_HOSTS = {m_service.mediaHost()};
        KavantConstants::RECORD_STORE_PORT = QUrl(m_service.listener(QStringLiteral("recordstore"))).port();
        return KavantConstants::RECORD_STORE_PORT;
    }

    void resetWorld()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        PlainStore::setFolder(m_dir->filePath(QStringLiteral("stores")));
        KavantConstants::resetSettings();
        KavantModelLocator::getInstance()->reset();
        Lumora::dpiRate = 1;
        Lumora::isPhone = false;
        MemberController::toCheckFirstReserve = true;
        Platform &p = Platform::instance();
        p.resetToHost();
        p.setScreen(QSize(720, 1280), 320);
        // Every host of the test is the local service: nothing leaves loopback.
        EditionSettings::Hosts::MESTREL_API_HOST = m_service.host();
        EditionSettings::Hosts::MESTREL_MAIN_WEB_HOST = m_service.host();
        EditionSettings::Hosts::QUENDA_MAIN_WEB_HOST = m_service.host();
        storeSignIn(QString());
        resetRequests();
    }

    // An application through its whole start-up, settled (spinner off, bundle applied).
    std::unique_ptr<Lumora> startApp(QSize screen = QSize(720, 1280), const QByteArray &extraBootstrap = {})
    {
        Platform::instance().setScreen(screen, 320);
        auto app = std::make_unique<Lumora>();
        const QString file = m_dir->filePath(QStringLiteral("bootstrap.txt"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArrayLiteral("{\"CN_WEB_HOST\": \"") + m_service.host().toUtf8() +
                    QByteArrayLiteral("\", \"WEB_HOST\": \"wrong.invalid\"") + extraBootstrap +
                    QByteArrayLiteral("}"));
        f.close();
        app->setBootstrapOverride(file);
        app->resize(screen);
        app->show();
        QSignalSpy configured(app.get(), &Lumora::configured);
        app->start();
        if (!configured.wait(15000))
            return nullptr;
        if (!QTest::qWaitFor([&] { return settled(*app); }, 15000))
            return nullptr;
        return app;
    }

    static bool settled(Lumora &app)
    {
        return !app.ui.pnlSpinner->isVisible() && app.model->hasBundle() && !app.bundleLoaded;
    }

    // The stored sign-in of edition two, exactly as given ("" clears it).
    void storeSignIn(const QString &value)
    {
        LocalStores &stores = *Lumora::sharedStores();
        std::optional<bool> done;
        stores.secureStore()->write(LocalStores::userStoreName(true), LocalStores::UserKey, value,
                                    [&](bool ok, const QString &) { done = ok; });
        (void)QTest::qWaitFor([&] { return done.has_value(); }, 15000);
    }

    std::optional<QString> storedSignIn(bool editionTwo = true)
    {
        std::optional<QString> out;
        bool done = false;
        Lumora::sharedStores()->readLocalUserFile(editionTwo, [&](const StoredSignIn &s) {
            if (s.ok)
                out = s.value;
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done; }, 15000);
        return out;
    }

    // What the service received since the last reset, oldest first.
    QJsonArray requests()
    {
        const QJsonObject o = getJson(QStringLiteral("/_test/requests"));
        return o.value(QStringLiteral("requests")).toArray();
    }

    // The requests to one path.
    QJsonArray requestsTo(const QString &path)
    {
        QJsonArray out;
        for (const QJsonValue &r : requests()) {
            if (r.toObject().value(QStringLiteral("path")).toString() == path)
                out.append(r);
        }
        return out;
    }

    void resetRequests() { getJson(QStringLiteral("/_test/reset")); }

    // The decoded fields of a logged request, in order, as "name=value".
    static QStringList fields(const QJsonValue &request)
    {
        QStringList out;
        for (const QJsonValue &f : request.toObject().value(QStringLiteral("fields")).toArray())
            out << f.toObject().value(QStringLiteral("name")).toString() + QLatin1Char('=') +
                       f.toObject().value(QStringLiteral("value")).toString();
        return out;
    }

private:
    QJsonObject getJson(const QString &path)
    {
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(m_service.url(path)));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(10000);
        const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return o;
    }

    LocalService m_service;
    KeyringSession m_keyring;
    std::unique_ptr<QTemporaryDir> m_dir;
};

#include "ui/dialogs/CustomerDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace SignInSteps {

// The customer dialog open over the application, or null.
inline CustomerDialog *openDialog(Lumora &app)
{
    for (CustomerDialog *d : app.window()->findChildren<CustomerDialog *>()) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

inline QString dialogText(Lumora &app)
{
    CustomerDialog *d = openDialog(app);
    auto *label = d ? d->findChild<QLabel *>(QStringLiteral("labelCustomerDialog")) : nullptr;
    return label ? label->text() : QString();
}

// Signs in through the form and waits for the member area.
inline bool signIn(Lumora &app, const QString &name, const QString &password)
{
    app.gotoMobilePage(KavantConstants::MOBILE_PAGE_MEMBER_LOGIN);
    app.ui.tiUsername->setText(name);
    app.ui.tiPassword->setText(password);
    QTest::mouseClick(app.ui.btnLogin, Qt::LeftButton);
    return QTest::qWaitFor(
        [&] {
            return app.member().loginSuccessFlag && app.ui.btnLogin->isEnabled() &&
                   !app.ui.pnlSpinner->isVisible();
        },
        10000);
}

inline void tap(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A 1-to-1 class asks to confirm the headset before the class page opens: confirm it.
inline bool confirmHeadset(Lumora &app)
{
    auto asked = [&] {
        auto *form = app.findChild<QWidget *>(QStringLiteral("alertMsgForm"));
        return form && form->isVisible();
    };
    if (!QTest::qWaitFor([&] { return app.curMobilePage == KavantConstants::MOBILE_PAGE_KAVANT || asked(); },
                         10000))
        return false;
    if (app.curMobilePage == KavantConstants::MOBILE_PAGE_KAVANT)
        return true;
    auto *form = app.findChild<QWidget *>(QStringLiteral("alertMsgForm"));
    auto *ok = form->findChild<QWidget *>(QStringLiteral("btnSend"));
    if (!ok)
        return false;
    // The panel takes taps once it has faded in.
    QTest::qWait(400);
    tap(ok);
    return QTest::qWaitFor([&] { return app.curMobilePage == KavantConstants::MOBILE_PAGE_KAVANT; }, 10000);
}

} // namespace SignInSteps
