// The session intro card: material title and description, the consultant with the picture
// loaded from its URL, the six grade bars and the enter button.
#include "features/member/SessionIntroPage.h"

#include "core/net/ConfiguredHosts.h"
#include "core/net/HttpFetch.h"
#include "core/state/MemberSignInState.h"
#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/classroom/ClassroomController.h"
#include "widgets/SignInUtil.h"
#include "widgets/GradeBar.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/LumoraStyle.h"
#include "widgets/PageControls.h"

#include <QBuffer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace {

// A consultant picture is a small photo; anything larger is refused rather than held.
constexpr qint64 MaxPhotoBytes = 4 * 1024 * 1024;
constexpr int PhotoTimeoutMs = 15000;
constexpr int PhotoDeadlineMs = 30000;

template <typename T> T *cardControl(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QString infoText(const QJsonObject &o, const char *key)
{
    return JsonReader::text(o, QString::fromLatin1(key));
}

} // namespace

SessionIntroPage::SessionIntroPage(AppContext &context, AppShell &shell, ClassroomController &classroom,
                                   const MemberSignInState &account, LumoraControls &controls,
                                   PageControls &pageControls, QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_classroom(classroom), m_account(account), ui(controls),
      pageUi(pageControls)
{
}

void SessionIntroPage::buildSessionIntroPage()
{
    txtStartSession1 = cardControl<QLabel>(ui.vboxSession, "txtStartSession1");
    txtStartSession2 = cardControl<QLabel>(ui.vboxSession, "txtStartSession2");
    lblSessionConsultant = cardControl<QLabel>(ui.vboxSession, "lblSessionConsultant");
    // The card's lines come from the booking reply: shown as the text they are, never as markup.
    for (QLabel *line : {txtStartSession1, txtStartSession2, lblSessionConsultant})
        line->setTextFormat(Qt::PlainText);
    imgListening = cardControl<GradeBar>(ui.vboxSession, "imgListening");
    imgSentance = cardControl<GradeBar>(ui.vboxSession, "imgSentance");
    imgReading = cardControl<GradeBar>(ui.vboxSession, "imgReading");
    imgGrammar = cardControl<GradeBar>(ui.vboxSession, "imgGrammar");
    imgVocabulary = cardControl<GradeBar>(ui.vboxSession, "imgVocabulary");
    imgPronunciation = cardControl<GradeBar>(ui.vboxSession, "imgPronunciation");

    auto *page = qobject_cast<QVBoxLayout *>(ui.vboxSession->layout());
    if (!page)
        page = new QVBoxLayout(ui.vboxSession);
    page->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(ui.vboxSession);
    scroll->setObjectName(QStringLiteral("scrollSession"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Explicit sizes: the root's font does not reach children under a style sheet.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #sessionIntroCard { background: transparent; }"
                                         "QLabel { font-size: %1px; }"
                                         "QLabel[role=\"title\"] { font-size: %2px; }")
                              .arg(qMax(1, qRound(17 * LayoutScale::dpiRate)))
                              .arg(qMax(1, qRound(24 * LayoutScale::dpiRate))));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("sessionIntroCard"));
    auto *v = new QVBoxLayout(card);
    const int pad = qRound(16 * LayoutScale::dpiRate);
    v->setContentsMargins(pad, pad, pad, pad);
    v->setSpacing(qRound(10 * LayoutScale::dpiRate));
    scroll->setWidget(card);
    page->addWidget(scroll, 1);

    txtStartSession1->setParent(card);
    txtStartSession1->setProperty("role", QStringLiteral("title"));
    txtStartSession1->setWordWrap(true);
    v->addWidget(txtStartSession1);

    auto *consultant = new QHBoxLayout;
    ui.imgSessionConsultant->setParent(card);
    ui.imgSessionConsultant->show();
    consultantPhoto = new QLabel(ui.imgSessionConsultant);
    consultantPhoto->setObjectName(QStringLiteral("consultantPhoto"));
    consultantPhoto->setAlignment(Qt::AlignCenter);
    consultantPhoto->setScaledContents(false);
    auto *photoLayout = new QVBoxLayout(ui.imgSessionConsultant);
    photoLayout->setContentsMargins(0, 0, 0, 0);
    photoLayout->addWidget(consultantPhoto);
    consultant->addWidget(ui.imgSessionConsultant);
    lblSessionConsultant->setParent(card);
    lblSessionConsultant->setWordWrap(true);
    consultant->addWidget(lblSessionConsultant, 1);
    v->addLayout(consultant);

    txtStartSession2->setParent(card);
    txtStartSession2->setWordWrap(true);
    v->addWidget(txtStartSession2);

    ui.vboxSessionGrade->setParent(card);
    auto *grades = new QFormLayout(ui.vboxSessionGrade);
    grades->setVerticalSpacing(qRound(20 * LayoutScale::dpiRate));
    const QList<QPair<GradeBar *, const char *>> bars = {
        {imgListening, "lblGradeListening"},   {imgSentance, "lblGradeSentence"},
        {imgReading, "lblGradeReading"},       {imgGrammar, "lblGradeGrammar"},
        {imgVocabulary, "lblGradeVocabulary"}, {imgPronunciation, "lblGradePronunciation"}};
    for (const auto &[bar, key] : bars) {
        auto *name = new QLabel(ui.vboxSessionGrade);
        name->setObjectName(bar->objectName() + QStringLiteral("Label"));
        name->setProperty("bundleKey", QString::fromLatin1(key));
        bar->setParent(ui.vboxSessionGrade);
        bar->setMinimumHeight(qRound(24 * LayoutScale::dpiRate));
        grades->addRow(name, bar);
    }
    ui.vboxSessionGrade->show();
    v->addWidget(ui.vboxSessionGrade);

    // The enter button closes the card; the page's own buttons keep the bottom row.
    ui.imgEnterKavant->setParent(card);
    ui.imgEnterKavant->setMinimumHeight(qRound(56 * LayoutScale::dpiRate));
    ui.imgEnterKavant->setCursor(Qt::PointingHandCursor);
    auto *enterCaption = new QLabel(ui.imgEnterKavant);
    enterCaption->setObjectName(QStringLiteral("imgEnterKavantCaption"));
    enterCaption->setProperty("bundleKey", QStringLiteral("btnEnterSession"));
    enterCaption->setAlignment(Qt::AlignCenter);
    enterCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    enterCaption->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: 600;"
                                               " border-radius: %2px; font-size: %3px; }")
                                    .arg(QLatin1String(LumoraStyle::BRAND))
                                    .arg(qMax(1, qRound(10 * LayoutScale::dpiRate)))
                                    .arg(qMax(1, qRound(20 * LayoutScale::dpiRate))));
    auto *enterLayout = new QVBoxLayout(ui.imgEnterKavant);
    const int m = qRound(12 * LayoutScale::dpiRate);
    enterLayout->setContentsMargins(m, m / 2, m, m);
    enterLayout->addWidget(enterCaption);
    ui.imgEnterKavant->show();
    v->addWidget(ui.imgEnterKavant);
    v->addStretch(1);
    if (QWidget *row = ui.vboxSession->findChild<QWidget *>(QStringLiteral("hboxSessionPageButtons")))
        page->addSpacing(row->sizeHint().height());
    connect(ui.imgEnterKavant, &Picture::clicked, this, &SessionIntroPage::enterSessionTapped);
    ui.imgStartSession->hide();
}

void SessionIntroPage::loadConsultantPhoto(const QString &url)
{
    if (url == consultantPhotoUrl && (m_photoReply || !consultantPhoto->pixmap().isNull()))
        return;
    if (m_photoReply) {
        HttpFetch *old = m_photoReply;
        m_photoReply = nullptr;
        old->abort();
    }
    consultantPhotoUrl = url;
    const QUrl target(url, QUrl::StrictMode);
    // The booking reply names the picture; it comes only from a host this deployment names.
    if (!ConfiguredHosts::contains(target)) {
        Q_EMIT consultantPhotoLoaded(false);
        return;
    }
    HttpFetch *fetch = HttpFetch::get(m_ctx.requests.networkAccess, target,
                                      {MaxPhotoBytes, PhotoTimeoutMs, PhotoDeadlineMs}, this);
    m_photoReply = fetch;
    connect(fetch, &HttpFetch::finished, this, [this, fetch] {
        if (fetch != m_photoReply)
            return; // replaced by a newer picture
        m_photoReply = nullptr;
        QImage image;
        if (fetch->ok()) {
            QByteArray bytes = fetch->body();
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            // Refuse pictures whose declared size would need an unreasonable amount of memory.
            const QSize declared = reader.size();
            if (declared.isValid() && qint64(declared.width()) * declared.height() <= 16'000'000)
                image = reader.read();
        }
        if (image.isNull()) {
            Q_EMIT consultantPhotoLoaded(false);
            return;
        }
        const QSize box = ui.imgSessionConsultant->size().isEmpty()
                              ? QSize(qRound(220 * LayoutScale::dpiRate), qRound(220 * LayoutScale::dpiRate))
                              : ui.imgSessionConsultant->size();
        consultantPhoto->setPixmap(
            QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        Q_EMIT consultantPhotoLoaded(true);
    });
}

void SessionIntroPage::refuseEntry()
{
    SignInUtil::setAlpha(txtStartSession2, 0.1);
    m_shell.showCusDialogFromSingleBtn(
        m_shell.bundleText(QStringLiteral("lblEnterSesson1Alert")), [this] { sessionIntroCallBackFunc(); },
        m_shell.bundleText(QStringLiteral("btnClose")));
}

void SessionIntroPage::sessionIntroCallBackFunc()
{
    SignInUtil::setAlpha(txtStartSession2, 1);
}

void SessionIntroPage::setSessionIntroData(const QString &replyText)
{
    bool ok = false;
    const QJsonValue v = JsonFactory::buildObjectFromJson(replyText, &ok);
    fillSessionIntroData(ok && v.isObject() ? v.toObject() : QJsonObject());
}

void SessionIntroPage::fillSessionIntroData(const QJsonObject &record)
{
    if (!record.value(QStringLiteral("classInfo")).isObject())
        return;
    const QJsonObject info = record.value(QStringLiteral("classInfo")).toObject();
    txtStartSession1->setText(infoText(info, "materialTitle"));
    txtStartSession2->setText(infoText(info, "materialDescription"));
    lblSessionConsultant->setText(infoText(info, "consultantName"));
    txtStartSession1->show();
    txtStartSession2->show();
    lblSessionConsultant->show();

    m_classroom.isShortSession = JsonReader::flag(record, QStringLiteral("is10MinutesLobby"));
    m_classroom.isVideoPreview =
        m_classroom.isShortSession && !JsonReader::flag(record, QStringLiteral("hasBooked"));
    m_classroom.sessionType = JsonReader::wholeNumber(record, QStringLiteral("SessionType"));
    m_classroom.is1ToNSession = m_classroom.sessionType >= 2 && m_classroom.sessionType <= 6;
    m_classroom.isOneToOneSession = m_classroom.sessionType == 1;

    if (m_account.demoForAndroidFlag) {
        consultantPhoto->clear();
        consultantPhotoUrl.clear();
        ui.imgSessionConsultant->setPicture(QStringLiteral("demoConsultant"));
    } else {
        const QJsonValue image = info.value(QStringLiteral("consultImage"));
        if (image.isString() && !image.toString().trimmed().isEmpty())
            loadConsultantPhoto(image.toString().trimmed());
    }

    const QList<QPair<GradeBar *, const char *>> bars = {
        {imgListening, "listening"}, {imgSentance, "sentance"},     {imgReading, "reading"},
        {imgGrammar, "gramar"},      {imgVocabulary, "vocabulary"}, {imgPronunciation, "pronunciation"}};
    for (const auto &[bar, key] : bars)
        addGradeChildren(bar, JsonReader::wholeNumber(info, QString::fromLatin1(key)));

    pageUi.btnMaterialPreview->show();
    m_shell.removeSpinner();
}

void SessionIntroPage::addGradeChildren(GradeBar *bar, int level)
{
    if (bar)
        bar->setLevel(level);
}

void SessionIntroPage::addGradeToAllBars(int level)
{
    for (GradeBar *bar : {imgListening, imgSentance, imgReading, imgGrammar, imgVocabulary, imgPronunciation})
        addGradeChildren(bar, level);
}
