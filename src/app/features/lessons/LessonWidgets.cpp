// The slot tile and the study-plan row.
#include "features/lessons/LessonWidgets.h"

#include "core/KavantConstants.h"
#include "widgets/LayoutScale.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the lesson lists' widgets: a slot tile, a study-plan row and a special-session card. Each
// constructor lays out labels and a button once. The data setter then keeps a copy of the JSON
// record and fills the labels from it, so a widget can be refilled with another record. For the
// tile and the card, showOrderBtn turns the record's flags into a button state, and the setter
// must store record and texts before calling it. Clicks leave as signals carrying the widget or
// its record; nothing here sends a request.
void setButtonUsable(QWidget *button, bool usable)
{
    if (!button)
        return;
    button->setEnabled(usable);
    if (usable) {
        // Clearing the effect makes Qt delete the old one, so switching back and forth leaves none
        // behind.
        button->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(button);
    effect->setOpacity(KavantConstants::DISABLED_ALPHA);
    // The button takes ownership of the effect and drops the one it had, so repeated disabling
    // does not stack the fading.
    button->setGraphicsEffect(effect);
}

namespace {

// Builds a button's style from two colours and the screen scale. At a dpiRate of 1.5 the radius
// and padding are 9 px and the font 23 px (22.5 rounded up). The floor of 1 keeps a very small
// scale from giving 0 px.
QString buttonSheet(const char *background, const char *textColour = "#FFFFFF")
{
    return QStringLiteral("QPushButton { background: %1; color: %5; border: none; border-radius: %2px;"
                          " padding: %3px; font-size: %4px; }")
        .arg(QLatin1String(background))
        .arg(qMax(1, qRound(6 * LayoutScale::dpiRate)))
        .arg(qMax(1, qRound(6 * LayoutScale::dpiRate)))
        .arg(qMax(1, qRound(15 * LayoutScale::dpiRate)))
        .arg(QLatin1String(textColour));
}

} // namespace

ZestraSession1ToMSession::ZestraSession1ToMSession(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ZestraSession1ToMSession"));
    // The id selector keeps the dark background on the tile itself and must match the object name
    // set above; the QLabel rule reaches the labels inside.
    setStyleSheet(QStringLiteral("#ZestraSession1ToMSession { background: #2F2F2F; border-radius: %1px; }"
                                 "QLabel { color: white; font-size: %2px; }")
                      .arg(qMax(1, qRound(8 * LayoutScale::dpiRate)))
                      .arg(qMax(1, qRound(15 * LayoutScale::dpiRate))));
    auto *l = new QVBoxLayout(this);
    const int m = qRound(8 * LayoutScale::dpiRate);
    l->setContentsMargins(m, m, m, m);
    lblSessionTime = new QLabel(this);
    lblSessionTime->setObjectName(QStringLiteral("lblSessionTime"));
    lblSessionTime->setAlignment(Qt::AlignCenter);
    lblSessionTime->setTextFormat(Qt::PlainText);
    lblSessionTime->setStyleSheet(
        QStringLiteral("font-weight: 600; font-size: %1px;").arg(qMax(1, qRound(20 * LayoutScale::dpiRate))));
    btnOrder = new QPushButton(this);
    btnOrder->setObjectName(QStringLiteral("btnOrder"));
    btnOrder->setMinimumHeight(qRound(40 * LayoutScale::dpiRate));
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);
    lblMsg->setAlignment(Qt::AlignCenter);
    l->addWidget(lblSessionTime);
    l->addWidget(btnOrder);
    l->addWidget(lblMsg);
    lblMsg->hide();
    // The tile passes itself, so the receiver can read its record and later call setBooked on the
    // same tile.
    connect(btnOrder, &QPushButton::clicked, this, [this] { Q_EMIT orderClicked(this); });
}

// Refills the tile for a new record. Branded tiles show the record's "time", the others its
// "hourMin".
void ZestraSession1ToMSession::setZestraSessionData(const QJsonObject &data, bool branded, const Texts &texts)
{
    m_data = data;
    m_branded = branded;
    m_texts = texts;
    lblSessionTime->setText(
        data.value(branded ? QStringLiteral("time") : QStringLiteral("hourMin")).toString());
    // Back to a visible, enabled button and no message first, because showOrderBtn only hides the
    // button and would leave a reused tile without one.
    btnOrder->show();
    setButtonUsable(btnOrder, true);
    lblMsg->hide();
    showOrderBtn();
}

// Changes only the tile's own copy of the record, then redraws. With false, the other flags decide
// again: a branded tile goes from cancel back to booking if none of them is set.
void ZestraSession1ToMSession::setBooked(bool booked)
{
    m_data.insert(QStringLiteral("hasBooked"), booked);
    showOrderBtn();
}

// The order of the tests is the priority: a slot with both hasBooked and hasBookedOtherSession set
// counts as booked. A flag missing from the record reads as false, so a record without flags gets
// the booking button.
void ZestraSession1ToMSession::showOrderBtn()
{
    if (m_data.value(QStringLiteral("hasBooked")).toBool()) {
        // A branded slot keeps its button, now for cancelling; otherwise a message takes the
        // button's place.
        if (m_branded) {
            btnOrder->setText(m_texts.cancelBooking);
            btnOrder->setStyleSheet(buttonSheet("#000000"));
        } else {
            btnOrder->hide();
            lblMsg->setText(m_texts.alreadyBooking);
            lblMsg->show();
        }
    } else if (m_data.value(QStringLiteral("hasBookedOtherSession")).toBool()) {
        btnOrder->hide();
        lblMsg->setText(m_texts.bookedOther);
        lblMsg->show();
    } else if (m_data.value(QStringLiteral("unavailable")).toBool()) {
        // Only the start time stays on the tile.
        btnOrder->hide();
        lblMsg->hide();
    } else {
        btnOrder->setText(m_texts.booking);
        btnOrder->setStyleSheet(buttonSheet("#B6003D"));
    }
}

StudyPlanLabelItemRenderer::StudyPlanLabelItemRenderer(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("StudyPlanLabelItemRenderer"));
    setStyleSheet(QStringLiteral("#StudyPlanLabelItemRenderer { background: white; border-radius: %1px; }"
                                 "QLabel { font-size: %2px; }")
                      .arg(qMax(1, qRound(8 * LayoutScale::dpiRate)))
                      .arg(qMax(1, qRound(16 * LayoutScale::dpiRate))));
    auto *l = new QHBoxLayout(this);
    const int m = qRound(10 * LayoutScale::dpiRate);
    l->setContentsMargins(m, m, m, m);
    auto *texts = new QVBoxLayout;
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setStyleSheet(QStringLiteral("font-weight: 600;"));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setWordWrap(true);
    lblType = new QLabel(this);
    lblType->setObjectName(QStringLiteral("lblType"));
    lblType->setStyleSheet(QStringLiteral("color: #848484;"));
    // Reply texts are shown as they stand, never read as markup.
    for (QLabel *label : {lblTime, lblTitle, lblType}) {
        label->setTextFormat(Qt::PlainText);
        texts->addWidget(label);
    }
    // The stretch of 1 gives the texts the spare width, leaving the button at its own size.
    l->addLayout(texts, 1);
    btnCancelOrder = new QPushButton(this);
    btnCancelOrder->setObjectName(QStringLiteral("btnCancelOrder"));
    btnCancelOrder->setStyleSheet(buttonSheet("#B6003D"));
    btnCancelOrder->setMinimumHeight(qRound(40 * LayoutScale::dpiRate));
    l->addWidget(btnCancelOrder);
    // Reads m_data at the moment of the click, so a refilled row sends its current record. A
    // button disabled through setButtonUsable sends nothing.
    connect(btnCancelOrder, &QPushButton::clicked, this, [this] {
        if (btnCancelOrder->isEnabled())
            Q_EMIT cancelClicked(m_data);
    });
}

void StudyPlanLabelItemRenderer::setData(const QJsonObject &data)
{
    m_data = data;
    lblTime->setText(data.value(QStringLiteral("time")).toString());
    lblTitle->setText(data.value(QStringLiteral("Title")).toString());
    lblType->setText(data.value(QStringLiteral("sessionTypeDescText")).toString());
    // A record without "cancelClass" reads as false and shows no button.
    btnCancelOrder->setVisible(data.value(QStringLiteral("cancelClass")).toBool());
    // A row disabled for its former record must not stay so for the new one.
    setButtonUsable(btnCancelOrder, true);
}

ZestraSessionSSSLabelItemRenderer::ZestraSessionSSSLabelItemRenderer(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ZestraSessionSSSLabelItemRenderer"));
    setStyleSheet(
        QStringLiteral("#ZestraSessionSSSLabelItemRenderer { background: white; border-radius: %1px; }"
                       "QLabel { font-size: %2px; }")
            .arg(qMax(1, qRound(8 * LayoutScale::dpiRate)))
            .arg(qMax(1, qRound(15 * LayoutScale::dpiRate))));
    auto *l = new QVBoxLayout(this);
    const int m = qRound(10 * LayoutScale::dpiRate);
    l->setContentsMargins(m, m, m, m);
    auto *top = new QHBoxLayout;
    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblDate->setStyleSheet(QStringLiteral("font-weight: 600;"));
    imgMat = new QLabel(this);
    imgMat->setObjectName(QStringLiteral("imgMat"));
    imgCon = new QLabel(this);
    imgCon->setObjectName(QStringLiteral("imgCon"));
    top->addWidget(lblDate, 1);
    top->addWidget(imgMat);
    top->addWidget(imgCon);
    l->addLayout(top);
    lblTopic = new QLabel(this);
    lblTopic->setObjectName(QStringLiteral("lblTopic"));
    lblTopic->setStyleSheet(QStringLiteral("font-weight: 600;"));
    lblCon = new QLabel(this);
    lblCon->setObjectName(QStringLiteral("lblCon"));
    lblCon->setStyleSheet(QStringLiteral("color: #848484;"));
    txtZSSLiveIntro = new QLabel(this);
    txtZSSLiveIntro->setObjectName(QStringLiteral("txtZSSLiveIntro"));
    // Reply texts are shown as they stand, never read as markup.
    for (QLabel *label : {lblDate, lblTopic, lblCon, txtZSSLiveIntro}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // The date already sits in the top row beside the pictures; the others go below in the
        // order of this list.
        if (label != lblDate)
            l->addWidget(label);
    }
    btnOrder = new QPushButton(this);
    btnOrder->setObjectName(QStringLiteral("btnOrder"));
    btnOrder->setMinimumHeight(qRound(40 * LayoutScale::dpiRate));
    l->addWidget(btnOrder);
    connect(btnOrder, &QPushButton::clicked, this, [this] {
        if (btnOrder->isEnabled())
            Q_EMIT orderClicked(this);
    });
}

void ZestraSessionSSSLabelItemRenderer::setData(const QJsonObject &data, bool branded, const Texts &texts)
{
    m_data = data;
    m_branded = branded;
    m_texts = texts;
    // Reads the three members just stored, so it cannot move above them.
    showOrderBtn();
    lblDate->setText(data.value(QStringLiteral("time")).toString());
    // The title's first "<br> " and then its first remaining "<br>" become line breaks.
    QString topic = data.value(QStringLiteral("Title")).toString();
    // "A<br> B<br>C<br>D" becomes A, B and C<br>D on three lines: this step also swallows the
    // blank after the tag, the next takes one plain tag, and a third tag stays visible as text
    // because the label is plain.
    int at = topic.indexOf(QLatin1String("<br> "));
    if (at >= 0)
        topic.replace(at, 5, QLatin1Char('\n'));
    at = topic.indexOf(QLatin1String("<br>"));
    if (at >= 0)
        topic.replace(at, 4, QLatin1Char('\n'));
    lblTopic->setText(topic);
    // Going through QVariant lets Level be a number or a string; toString() on a JSON number would
    // give an empty text. Level 7 shows as "7 " and the consultant's name.
    lblCon->setText(data.value(QStringLiteral("Level")).toVariant().toString() + QLatin1Char(' ') +
                    data.value(QStringLiteral("Consultant")).toString());
    txtZSSLiveIntro->setText(data.value(QStringLiteral("Description")).toString());
}

// Unlike the slot tile, the card never hides its button: a booked state disables it and puts the
// message on it. The flag here is "HasBooked" with a capital H, and JSON keys are case-sensitive.
void ZestraSessionSSSLabelItemRenderer::showOrderBtn()
{
    if (m_data.value(QStringLiteral("HasBooked")).toBool()) {
        setButtonUsable(btnOrder, false);
        btnOrder->setText(m_texts.alreadyBooking);
    } else if (m_data.value(QStringLiteral("hasBookedOtherSession")).toBool()) {
        setButtonUsable(btnOrder, false);
        btnOrder->setText(m_texts.bookedOther);
    } else {
        setButtonUsable(btnOrder, true);
        // The sessionNow text needs both a branded card and the record's nowSessionBtn; either one
        // alone gives the booking text.
        btnOrder->setText(m_branded && m_data.value(QStringLiteral("nowSessionBtn")).toBool()
                              ? m_texts.sessionNow
                              : m_texts.booking);
    }
    // Chosen last because it reads the enabled state the branches above have just set: white on
    // red when usable, black on white when not.
    btnOrder->setStyleSheet(btnOrder->isEnabled() ? buttonSheet("#B6003D", "#FFFFFF")
                                                  : buttonSheet("#FFFFFF", "#000000"));
}
