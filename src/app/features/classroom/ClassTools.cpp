// The class tool bar over the participant views: the welcome text of the class, the poll and
// teaching-notes buttons, the material download buttons and the clap button, laid out by role at the first
// after-sync pass.
#include "features/classroom/ClassTools.h"
#include "core/KavantConstants.h"
#include "features/classroom/ClassRoles.h"
#include "widgets/ButtonSkins.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraStyle.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using K = KavantConstants;

namespace {

void setAlpha(QWidget *w, double alpha)
{
    if (alpha >= 1) {
        w->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(alpha);
    w->setGraphicsEffect(effect);
}

} // namespace

ClassTools::ClassTools(Hooks hooks, AppContext &context, AppShell &shell, const ClassRoles &roles,
                       const ClassEntryData &entry, const ClassSessionOptionsState &options,
                       const ClassClockModerationState &moderation, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_ctx(context), m_shell(shell), m_roles(roles),
      m_entry(entry), m_options(options), m_moderation(moderation)
{
}

QWidget *ClassTools::classTools()
{
    if (m_classTools)
        return m_classTools;
    m_classTools = new QWidget(&m_ctx.root);
    m_classTools->setObjectName(QStringLiteral("classTools"));
    auto *v = new QVBoxLayout(m_classTools);
    v->setContentsMargins(0, 0, 0, 0);
    // Text from the class record: shown as it stands, never as markup.
    auto *welcome = new QLabel(m_classTools);
    welcome->setObjectName(QStringLiteral("lblWelcomeMsg"));
    welcome->setTextFormat(Qt::PlainText);
    welcome->setWordWrap(true);
    welcome->hide();
    v->addWidget(welcome);
    // The buttons sit on a card of their own, as the pages' tiles do, each a label in the
    // brand colour over a transparent hit zone.
    auto *card = new QWidget(m_classTools);
    card->setObjectName(QStringLiteral("classToolsCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setProperty("role", QStringLiteral("tile"));
    auto *row = new QHBoxLayout(card);
    const int pad = qRound(4 * LayoutScale::dpiRate);
    row->setContentsMargins(pad, pad, pad, pad);
    v->addWidget(card);
    const auto button = [this, card, row](const char *name, const char *key) {
        auto *b = new QPushButton(card);
        b->setObjectName(QString::fromLatin1(name));
        // The shell puts the text of the key on it again whenever a bundle comes in.
        b->setProperty("bundleKey", QString::fromLatin1(key));
        b->setText(m_shell.bundleText(QString::fromLatin1(key)));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        QPalette palette = b->palette();
        palette.setColor(QPalette::ButtonText, QColor(QLatin1String(LumoraStyle::BRAND)));
        b->setPalette(palette);
        QFont font = b->font();
        font.setBold(true);
        b->setFont(font);
        new TransparentBackgroundLinkButtonSkin(b);
        row->addWidget(b);
        return b;
    };
    connect(button("btnPoll", "lblPoll"), &QPushButton::clicked, this, [this] { editPoll(); });
    connect(button("btnTeachingNotes", "lblTeachingNotes"), &QPushButton::clicked, this,
            [this] { m_hooks.getTeachingNotesHook(); });
    // The material download buttons have no action on this client.
    button("btnDownloadPpt", "lblDownloadPpt");
    button("btnDownloadPDF", "lblDownloadPDF");
    // "lblClap" is the chat line the clap sends, too long for a button face.
    connect(button("btnClapHands", "btnClapHands"), &QPushButton::clicked, this,
            [this] { m_hooks.clapHandsHook(); });
    row->addStretch(1);
    refreshClassTools();
    return m_classTools;
}

// The first after-sync pass: what each role sees.
void ClassTools::layoutClassTools(bool tokenHolder)
{
    if (tokenHolder) {
        if (!m_entry.integrationMode)
            pollButtonVisible = true;
        pptDownloadVisible = false;
        slideEditVisible = true;
        hostGridVisible = true;
        raiseHandVisible = m_roles.isWebcastSession();
    } else {
        if (!m_entry.integrationMode)
            pollButtonVisible = false;
        pptDownloadVisible = true;
        slideEditVisible = false;
        hostGridVisible = false;
        labelAreaVisible = true;
        contactButtonsVisible = false;
        raiseHandVisible = false;
    }
    refreshClassTools();
}

// The record's welcome text, on a fresh login in integration mode.
void ClassTools::showWelcomeMessage()
{
    welcomeText = m_options.userSessionData
                      ? m_options.userSessionData->value(QLatin1String("welcomeMsg")).toString()
                      : QString();
    refreshClassTools();
}

void ClassTools::resetClassTools()
{
    welcomeText.clear();
    pollButtonVisible = false;
    pptDownloadVisible = true;
    pptDownloadEnabled = true;
    slideEditVisible = false;
    hostGridVisible = false;
    raiseHandVisible = false;
    labelAreaVisible = true;
    contactButtonsVisible = true;
    micControlsEnabled = true;
    isFirstUserLoadingPpt = false;
    refreshClassTools();
}

void ClassTools::refreshClassTools()
{
    Q_EMIT classToolsChanged();
    if (!m_classTools)
        return;
    if (auto *welcome = m_classTools->findChild<QLabel *>(QStringLiteral("lblWelcomeMsg"))) {
        welcome->setText(welcomeText);
        welcome->setVisible(!welcomeText.isEmpty());
    }
    const auto set = [this](const char *name, bool visible, bool enabled = true) {
        auto *b = m_classTools->findChild<QPushButton *>(QString::fromLatin1(name));
        if (!b)
            return;
        b->setVisible(visible);
        b->setEnabled(enabled);
        setAlpha(b, enabled ? K::ENABLED_ALPHA : K::DISABLED_ALPHA);
    };
    set("btnPoll", pollButtonVisible);
    set("btnTeachingNotes", m_roles.isMeetingHost() || m_roles.isMeetingCoHost() || m_roles.isAdmin());
    set("btnDownloadPpt", pptDownloadVisible, pptDownloadEnabled);
    set("btnDownloadPDF", pptDownloadVisible, pptDownloadEnabled && m_hooks.pdfButtonEnabledHook());
    // A pending student may not clap (classPending sets the flag for students only).
    set("btnClapHands", true, !m_moderation.classPendingFlag);
}
