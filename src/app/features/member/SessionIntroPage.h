#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class AppShell;
class ClassroomController;
class GradeBar;
class HttpFetch;
class QLabel;
struct AppContext;
struct LumoraControls;
struct MemberSignInState;
struct PageControls;

// The session intro card: material title and description, the consultant with the picture
// loaded from its URL, the six grade bars and the enter button. Its fill writes the class kind
// of the lesson about to start into the classroom. Its commands expect the card built.
class SessionIntroPage : public QObject
{
    Q_OBJECT
public:
    SessionIntroPage(AppContext &context, AppShell &shell, ClassroomController &classroom,
                     const MemberSignInState &account, LumoraControls &controls, PageControls &pageControls,
                     QObject *parent);

    // Creates the card's own controls and lays out the page, once.
    void buildSessionIntroPage();
    void setSessionIntroData(const QString &text);
    void fillSessionIntroData(const QJsonObject &record);
    void addGradeChildren(GradeBar *bar, int level);
    void addGradeToAllBars(int level);
    // No class to enter now: the card's text dims while the dialog says so.
    void refuseEntry();
    void sessionIntroCallBackFunc();

    QLabel *txtStartSession1 = nullptr;
    QLabel *txtStartSession2 = nullptr;
    QLabel *lblSessionConsultant = nullptr;
    GradeBar *imgListening = nullptr;
    GradeBar *imgSentance = nullptr;
    GradeBar *imgReading = nullptr;
    GradeBar *imgGrammar = nullptr;
    GradeBar *imgVocabulary = nullptr;
    GradeBar *imgPronunciation = nullptr;
    // The consultant picture shown from its URL (a child filling imgSessionConsultant).
    QLabel *consultantPhoto = nullptr;
    QString consultantPhotoUrl;

Q_SIGNALS:
    void consultantPhotoLoaded(bool ok);
    void enterSessionTapped();

private:
    void loadConsultantPhoto(const QString &url);

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    const MemberSignInState &m_account;
    LumoraControls &ui;
    PageControls &pageUi;
    HttpFetch *m_photoReply = nullptr;
};
