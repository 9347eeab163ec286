/*
 * Builds a frameless modal pop-up with a message and three tappable labels, and reports which one
 * was tapped. The caller fills it with setTexts() and places it with centreOn(). A tap goes
 * through answer(), which emits answered() and closes the dialog; closing also deletes it, so a
 * caller must not use its pointer afterwards.
 */
#include "features/help/CusSupDoneDialog.h"

#include "widgets/PopupDialogSkin.h"
#include "widgets/TapLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

CusSupDoneDialog::CusSupDoneDialog(QWidget *parent, double dpiRate)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CusSupDoneDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    m_skin = new PopupDialogSkin(this);
    QWidget *content = m_skin->contentGroup();
    // A zero or negative rate counts as 1. At 1.5 the side margins become 30 and the top and
    // bottom ones 24.
    const double scale = dpiRate > 0 ? dpiRate : 1;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(qRound(20 * scale), qRound(16 * scale), qRound(20 * scale),
                               qRound(16 * scale));
    msgCusSup = new QLabel(content);
    msgCusSup->setObjectName(QStringLiteral("msgCusSup"));
    // Support's text is shown as it stands, never as markup.
    msgCusSup->setTextFormat(Qt::PlainText);
    msgCusSup->setWordWrap(true);
    msgCusSup->setMinimumWidth(qRound(260 * scale));
    column->addWidget(msgCusSup);
    auto *row = new QWidget(content);
    row->setObjectName(QStringLiteral("gupButton"));
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    int value = 1;
    // The list order fixes the reported numbers. Each lambda copies value, so the later increment
    // does not change what an earlier label reports.
    for (TapLabel **label : {&lbCusSupYes, &lbCusSupAcceptable, &lbCusSupNo}) {
        *label = new TapLabel(QString(), row);
        (*label)->setAlignment(Qt::AlignCenter);
        buttons->addWidget(*label);
        connect(*label, &TapLabel::clicked, this, [this, value] { answer(value); });
        ++value;
    }
    lbCusSupYes->setObjectName(QStringLiteral("lbCusSupYes"));
    lbCusSupAcceptable->setObjectName(QStringLiteral("lbCusSupAcceptable"));
    lbCusSupNo->setObjectName(QStringLiteral("lbCusSupNo"));
    column->addWidget(row);
}

void CusSupDoneDialog::setTexts(const QString &message, const QString &yes, const QString &acceptable,
                                const QString &no)
{
    msgCusSup->setText(message);
    lbCusSupYes->setText(yes);
    lbCusSupAcceptable->setText(acceptable);
    lbCusSupNo->setText(no);
    adjustSize();
}

void CusSupDoneDialog::centreOn(QWidget *app)
{
    adjustSize();
    if (!app)
        return;
    const QWidget *win = app->window();
    // The window's centre in screen coordinates, less half the dialog: one of 300 x 200 moves 150
    // left and 100 up. The size must therefore be settled first.
    move(win->mapToGlobal(win->rect().center()) - QPoint(width() / 2, height() / 2));
}

void CusSupDoneDialog::answer(int value)
{
    if (m_answered)
        return;
    // Set before the signal, so a second tap, even one handled while a slot runs, is ignored.
    m_answered = true;
    Q_EMIT answered(value);
    close();
}

void CusSupDoneDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_skin->setFadeMs(0);
    m_skin->setCurrentState(PopupDialogSkin::NORMAL);
}

void CusSupDoneDialog::keyPressEvent(QKeyEvent *event)
{
    // Only an answer closes it.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler would reject the dialog on Escape, so the key stops here.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
