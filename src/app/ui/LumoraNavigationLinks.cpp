// The page model's calls into the features built so far. Each link is made only when the
// feature exists in this build, so the page model builds alone and links itself once the
// feature lands. The enter-session reply fills the session card itself after it opens the page,
// so the page switch leaves that to it.
#include "ui/Lumora.h"

#if __has_include("core/data/AppraisalDetail.h")
#include "core/data/AppraisalDetail.h"
#define LUMORA_HAVE_APPRAISAL_DETAIL 1
#endif
#if __has_include("ui/pages/SessionIntroGradeBar.h")
#include "ui/pages/SessionIntroGradeBar.h"
#endif

namespace {

template<typename App>
void linkSignIn(App &app, PageNeighbours &n)
{
    if constexpr (requires { app.changeLayout(true); }) {
        if (!n.changeLayout)
            n.changeLayout = [&app](bool demo) { app.changeLayout(demo); };
    }
    if constexpr (requires { app.checkFirstReserve(); }) {
        if (!n.checkFirstReserve)
            n.checkFirstReserve = [&app] { app.checkFirstReserve(); };
    }
    if constexpr (requires { app.sendDemoLog(); }) {
        if (!n.demoLogService)
            n.demoLogService = [&app] { app.sendDemoLog(); };
    }
    if constexpr (requires { app.addGradeChildren(app.imgListening, 0); }) {
        if (!n.addGradeChildren)
            n.addGradeChildren = [&app](int grade) {
                for (auto *bar : {app.imgListening, app.imgSentance, app.imgReading, app.imgGrammar,
                                  app.imgVocabulary, app.imgPronunciation})
                    if (bar)
                        app.addGradeChildren(bar, grade);
            };
    }
    if constexpr (requires { app.appraisalTips->canShowTips(); }) {
        if (!n.canShowTips)
            n.canShowTips = [&app] { return app.appraisalTips && app.appraisalTips->canShowTips(); };
    }
#ifdef LUMORA_HAVE_APPRAISAL_DETAIL
    if (!n.checkIsNeedTipsWrite)
        n.checkIsNeedTipsWrite = [] { return AppraisalDetail::instance().checkIsNeedTipsWrite(); };
    if (!n.setHaveTips)
        n.setHaveTips = [] { AppraisalDetail::instance().setHaveTips(); };
#endif
}

template<typename App>
void buildSessionCard(App &app)
{
    if constexpr (requires { app.ensureSignInPages(); })
        app.ensureSignInPages();
}

template<typename App>
QWidget *classPart(App &app, const QString &name)
{
    if constexpr (requires { app.classPagePart(name); }) {
        return app.classPagePart(name);
    } else {
        if (QWidget *found = app.vboxKavant->template findChild<QWidget *>(name))
            return found;
        auto *part = new QWidget(app.vboxKavant);
        part->setObjectName(name);
        return part;
    }
}

} // namespace

void Lumora::linkPageNeighbours()
{
    linkSignIn(*this, neighbours);
}

void Lumora::takeSharedPageParts()
{
    buildSessionCard(*this);
    if (!materialPreviewButton()) {
        auto *b = new QPushButton(vboxSession);
        b->setObjectName(QStringLiteral("btnMaterialPreview"));
        b->setProperty("bundleKey", QStringLiteral("btnMaterialPreview"));
        b->setProperty("pageRow", true);
        b->hide();
    }
    pnChatMessage = classPart(*this, QStringLiteral("pnChatMessage"));
    vboxLeftSide = classPart(*this, QStringLiteral("vboxLeftSide"));
    pnChatMessage->hide();
    vboxLeftSide->hide();
}

QPushButton *Lumora::materialPreviewButton() const
{
    return vboxSession->findChild<QPushButton *>(QStringLiteral("btnMaterialPreview"));
}
