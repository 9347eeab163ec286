/*
 * Keeps three boxes of buttons in one panel and shows one at a time, chosen by mode.
 * popupHelpList1() decides whether a list opens and starts a single-shot timer, which then calls
 * popupHelpList() to relabel the buttons and show the box. A tap on a request goes through send(),
 * which closes the panel and emits the signal for the mode that resetScreen() stored.
 */
#include "features/help/HelpForm.h"

#include "widgets/ButtonSkins.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Position is the code less one: code 3 is lblReadMat. Reordering or inserting entries changes the
// code sent with a text, and the ranges and loops below repeat the table lengths.
constexpr const char *consultantKeys[] = {"lblSpeakFast",    "lblSpeakSlow", "lblReadMat", "lblCorrectMe",
                                          "lblGuideStudent", "lblMoreTalk",  "lblTooNoisy"};
constexpr const char *supportKeys[] = {"lblNoise", "lblDelay", "lblNoConsult", "lblCanntBeHeard",
                                       "lblCanntHear"};
} // namespace

const char *HelpForm::consultantKey(int code)
{
    // A code outside the table gives an empty string, never null.
    return code >= 1 && code <= 7 ? consultantKeys[code - 1] : "";
}

const char *HelpForm::supportKey(int code)
{
    return code >= 1 && code <= 5 ? supportKeys[code - 1] : "";
}

HelpForm::HelpForm(QWidget *panel, QWidget *tabletForm, QObject *parent)
    : QObject(parent), m_panel(panel), m_tabletForm(tabletForm)
{
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    // The mode is read when the timer fires, so the latest request counts.
    QObject::connect(m_delay, &QTimer::timeout, this, [this] { popupHelpList(m_delayedMode); });
    build();
}

void HelpForm::build()
{
    m_form = new QWidget(m_panel);
    m_form->setObjectName(QStringLiteral("phoneCSHelpForm"));
    if (!m_panel->layout())
        new QVBoxLayout(m_panel);
    m_panel->layout()->addWidget(m_form);
    auto *column = new QVBoxLayout(m_form);
    const auto box = [this, column](const char *name) {
        auto *w = new QWidget(m_form);
        w->setObjectName(QString::fromLatin1(name));
        new QVBoxLayout(w);
        column->addWidget(w);
        w->hide();
        return w;
    };
    const auto button = [](QWidget *box, const QString &name, const char *key) {
        auto *b = new QPushButton(box);
        b->setObjectName(name);
        // The shell's bundle pass labels every control that names its key.
        b->setProperty("bundleKey", QString::fromLatin1(key));
        new TransparentBackgroundLinkButtonSkin(b);
        box->layout()->addWidget(b);
        return b;
    };
    vboxHelp = box("vboxHelp");
    QPushButton *toConsultant = button(vboxHelp, QStringLiteral("btnTalkToConsultant"), "lblTalkToConst");
    QPushButton *toSupport = button(vboxHelp, QStringLiteral("btnTalkToCS"), "lblTalkToCustSup");
    QObject::connect(toConsultant, &QPushButton::clicked, this, [this] {
        // Closing the panel does not stop the timer just started, so the choice disappears now and
        // the list opens a second later.
        popupHelpList1(1);
        closeHelpForm();
    });
    QObject::connect(toSupport, &QPushButton::clicked, this, [this] {
        popupHelpList1(2);
        closeHelpForm();
    });
    vboxTalkToConsultant = box("vboxTalkToConsultant");
    for (int code = 1; code <= 7; ++code) {
        QPushButton *b =
            button(vboxTalkToConsultant, QStringLiteral("btnToConsultant%1").arg(code), consultantKey(code));
        QObject::connect(b, &QPushButton::clicked, this, [this, code] { send(QString::number(code)); });
    }
    vboxTalkToCustSup = box("vboxTalkToCustSup");
    for (int code = 1; code <= 5; ++code) {
        QPushButton *b =
            button(vboxTalkToCustSup, QStringLiteral("btnToCustSup%1").arg(code), supportKey(code));
        QObject::connect(b, &QPushButton::clicked, this, [this, code] { send(QString::number(code)); });
    }
    column->addStretch(1);
}

bool HelpForm::isOpen() const
{
    // Tests the panel's own hidden flag, so it counts as open even while one of its ancestors is
    // hidden.
    return !m_panel->isHidden();
}

void HelpForm::openLater(int mode, int ms)
{
    m_delayedMode = mode;
    // Starting a running timer restarts it: one opening can be pending, and a newer one replaces
    // it.
    m_delay->start(ms);
}

// Modes 1 and 2 open their list after a second; mode 5 toggles the panel; other values do nothing.
void HelpForm::popupHelpList1(int mode)
{
    if (mode == 1 || mode == 2) {
        openLater(mode, 1000);
    } else if (mode == 5) {
        if (isOpen())
            closeHelpForm();
        else
            openLater(5, 10);
    }
}

void HelpForm::popupHelpList(int mode)
{
    closeHelpForm();
    m_panel->show();
    m_panel->raise();
    if (m_tabletForm) {
        m_tabletForm->hide();
        // Zero width as well as hidden, so the tablet form takes no room in the panel.
        m_tabletForm->setFixedWidth(0);
    }
    resetScreen(mode);
    // Texts are fetched at each opening, so a changed language shows the next time.
    if (bundleText) {
        for (QPushButton *b : m_form->findChildren<QPushButton *>())
            b->setText(bundleText(b->property("bundleKey").toString()));
    }
    // An unknown mode leaves the panel open with no box in it.
    QWidget *shown = mode == 1   ? vboxTalkToConsultant
                     : mode == 2 ? vboxTalkToCustSup
                     : mode == 5 ? vboxHelp
                                 : nullptr;
    if (shown)
        shown->show();
}

void HelpForm::resetScreen(int mode)
{
    m_selectedIndex.clear();
    m_mode = mode;
    for (QWidget *w : {vboxHelp, vboxTalkToConsultant, vboxTalkToCustSup})
        w->hide();
}

void HelpForm::closeHelpForm()
{
    m_panel->hide();
}

void HelpForm::removeAllHelpPopups()
{
    // Without this a pending delay would open the panel again after it was closed.
    m_delay->stop();
    closeHelpForm();
}

void HelpForm::send(const QString &code)
{
    m_selectedIndex = code;
    // The same code means different things by mode: "3" is lblReadMat in mode 1 and lblNoConsult
    // in mode 2.
    const QString text = bundleText ? bundleText(QString::fromLatin1(m_mode == 1 ? consultantKey(code.toInt())
                                                                                 : supportKey(code.toInt())))
                                    : QString();
    const int mode = m_mode;
    // Closed before the signals go out, so a slot that opens the panel again does not have it
    // hidden by this call.
    closeHelpForm();
    if (mode == 1)
        Q_EMIT consultantRequest(text, code);
    else if (mode == 2)
        Q_EMIT supportProblem(text, code.toInt());
}
