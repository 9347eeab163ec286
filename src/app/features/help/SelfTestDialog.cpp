/*
 * Builds the frameless modal dialog of the self-test: a column of labels and pictures above a row
 * of three tappable answers, all placed on the skin's content group. The widgets start without
 * text or picture, and the code that opens the dialog fills them. It picks the visible answers
 * through showLabel and then calls centreOn, which measures the content as it stands at that
 * moment.
 */
#include "features/help/SelfTestDialog.h"

#include "widgets/Picture.h"
#include "widgets/PopupDialogSkin.h"
#include "widgets/TapLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

SelfTestDialog::SelfTestDialog(QWidget *parent, double dpiRate)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("MyAlert"));
    // Closing the dialog also deletes it, so whoever keeps a pointer to it needs a guarded one
    // such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    // A rate of zero or below counts as 1. At 1.5 the answer width of 120 becomes 180 and the side
    // margins of 20 become 30.
    const double scale = dpiRate > 0 ? dpiRate : 1;
    m_labelWidth = qRound(120 * scale);
    m_skin = new PopupDialogSkin(this);
    QWidget *content = m_skin->contentGroup();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(qRound(20 * scale), qRound(16 * scale), qRound(20 * scale),
                               qRound(16 * scale));
    // Each call appends to the column, so the order of the calls is the order on screen. Plain
    // text format shows any markup in a text literally.
    const auto label = [content, column](const char *name) {
        auto *l = new QLabel(content);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        column->addWidget(l);
        return l;
    };
    alertStep = label("alertStep");
    lblAlert = label("lblAlert");
    alertImg = new Picture(content);
    alertImg->setObjectName(QStringLiteral("alertImg"));
    alertImg->setMinimumSize(qRound(96 * scale), qRound(96 * scale));
    column->addWidget(alertImg, 0, Qt::AlignHCenter);
    volumeImg = new Picture(content);
    volumeImg->setObjectName(QStringLiteral("volumeImg"));
    volumeImg->setMinimumSize(qRound(96 * scale), qRound(24 * scale));
    column->addWidget(volumeImg, 0, Qt::AlignHCenter);
    lbelContent = label("lbelContent");
    auto *row = new QWidget(content);
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The loop runs over the addresses of the members, so each new label lands in its own field;
    // the list order is the order from left to right.
    for (TapLabel **b : {&alertAction, &testFail, &alertClose}) {
        *b = new TapLabel(QString(), row);
        (*b)->setAlignment(Qt::AlignCenter);
        buttons->addWidget(*b);
    }
    alertAction->setObjectName(QStringLiteral("alertAction"));
    testFail->setObjectName(QStringLiteral("testFail"));
    alertClose->setObjectName(QStringLiteral("alertClose"));
    column->addWidget(row);
}

void SelfTestDialog::showLabel(TapLabel *label, bool shown)
{
    label->setFixedWidth(shown ? m_labelWidth : 0);
    label->setVisible(shown);
}

void SelfTestDialog::centreOn(QWidget *app)
{
    // The size must be settled first, because the position below is worked out from width() and
    // height(). Without an app widget only the size changes.
    adjustSize();
    if (!app)
        return;
    const QWidget *win = app->window();
    move(win->mapToGlobal(win->rect().center()) - QPoint(width() / 2, height() / 2));
}

void SelfTestDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The fade time is set before the state, so the change to NORMAL runs with a fade of zero.
    m_skin->setFadeMs(0);
    m_skin->setCurrentState(PopupDialogSkin::NORMAL);
}

void SelfTestDialog::keyPressEvent(QKeyEvent *event)
{
    // Only the dialog's own buttons end the test.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would reject the dialog on Escape, so the key is consumed here and not passed
        // on.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
