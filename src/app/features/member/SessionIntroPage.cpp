// The session intro card: material title and description, the consultant with the picture
// loaded from its URL, the six grade bars and the enter button.
#include "features/member/MemberController.h"

#include "core/net/ConfiguredHosts.h"
#include "core/net/HttpFetch.h"
#include "features/classroom/ClassroomController.h"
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

} // namespace

void MemberController::buildSessionIntroPage()
{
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
    connect(ui.imgEnterKavant, &Picture::clicked, this, [this] { refreshEnterSessionBtn(true); });
    ui.imgStartSession->hide();
}

void MemberController::loadConsultantPhoto(const QString &url)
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
