#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

class AppShell;
class SignInPages;
struct AppContext;
struct LumoraControls;
struct MemberSignInState;

// The first-reservation check: while the booking API calls the member a first reserver, the gift
// notice opens with the booking pages; on the branded one-to-many-now tile it comes before the
// booking question.
class FirstReserve : public QObject
{
    Q_OBJECT
public:
    static constexpr double IS_FIRST_RESERVE = 1;
    static constexpr double GIFT_NOTICE_IMAGE_WIDTH = 670;
    static constexpr double GIFT_NOTICE_IMAGE_HEIGHT = 442;
    // Set again by each sign-in; cleared once the booking API says the member is no first reserver.
    static inline bool toCheckFirstReserve = true;

    FirstReserve(AppContext &context, AppShell &shell, const MemberSignInState &account, LumoraControls &controls,
                 SignInPages &pages, QObject *parent);

    void checkFirstReserve();
    void showFirstReserveGiftNotice(const QString &reply);
    // The branded one-to-many-now tile: the question first, then (after the gift, when shown) the
    // booking question.
    void oneOnMNowFirstReserve();
    void checkFirstReserveOneOnMNowServiceResult(const QString &reply);
    void oneOnMNow();

private:
    void closeFirstReserveGiftPopUpForOneOnMNow();
    // The card's own texts and close button, over the picture.
    void dressGiftCard();

    AppContext &m_ctx;
    AppShell &m_shell;
    const MemberSignInState &m_account;
    LumoraControls &ui;
    SignInPages &m_pages;
    // The gift's close on the one-to-many-now path, connected while that notice is open.
    QMetaObject::Connection m_oneOnMNowGiftClose;
};
