// The class page's two layouts and the page parts they move.
#include "features/member/ClassPageLayout.h"

#include "features/AppContext.h"
#include "features/member/SignInPages.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"

#include <QLayout>
#include <QLineEdit>

// Switches the class page between two arrangements by moving the web conference panel between a
// left and a right column and setting sizes and visibility on the parts around it. Parts are
// looked up by object name under ui.vboxKavant and created on first request, so changeLayout can
// rely on getting each one. Repeating a call with the same argument does not move the panel again,
// since its current parent is tested first.
ClassPageLayout::ClassPageLayout(AppContext &context, LumoraControls &controls, SignInPages &pages)
    : m_ctx(context), ui(controls), m_pages(pages)
{
}

QWidget *ClassPageLayout::classPagePart(const QString &name)
{
    // The search covers nested children too, so a part that was moved into another part is still
    // found and not created twice.
    if (QWidget *found = ui.vboxKavant->findChild<QWidget *>(name))
        return found;
    QWidget *part =
        name == QLatin1String("txtMessage") ? new QLineEdit(ui.vboxKavant) : new QWidget(ui.vboxKavant);
    part->setObjectName(name);
    if (name == QLatin1String("txtMessage")) {
        // This call asks for a different name, so the recursion ends after one level.
        if (QWidget *bar = classPagePart(QStringLiteral("pnChatMessage"))) {
            part->setParent(bar);
            if (bar->layout())
                bar->layout()->addWidget(part);
        }
    }
    return part;
}

void ClassPageLayout::changeLayout(bool demoLayout)
{
    m_pages.ensureSignInPages();
    QWidget *left = classPagePart(QStringLiteral("vboxLeftSide"));
    QWidget *right = classPagePart(QStringLiteral("vboxRightSide"));
    QWidget *mainVideoButtons = classPagePart(QStringLiteral("cvsMainVideoBtn"));
    QWidget *chatBar = classPagePart(QStringLiteral("pnChatMessage"));
    QWidget *chatInput = classPagePart(QStringLiteral("txtMessage"));
    auto moveInto = [](QWidget *w, QWidget *column) {
        // setParent hides a widget, so its own hidden flag is read first and put back after the
        // move. isHidden is used because isVisible would also be false when just an ancestor is
        // hidden.
        const bool visible = !w->isHidden();
        w->setParent(column);
        if (column->layout())
            column->layout()->addWidget(w);
        w->setVisible(visible);
    };
    if (demoLayout) {
        if (ui.pnlWebConf->parentWidget() != left)
            moveInto(ui.pnlWebConf, left);
        left->setProperty("percentWidth", 50);
        right->setProperty("percentWidth", 50);
        ui.cvsOuterVideo->setProperty("percentHeight", 100);
        mainVideoButtons->hide();
        ui.hboxMainVideoUsername->hide();
        ui.pnlChat->hide();
    } else {
        // A panel that sits anywhere but in the left column stays where it is.
        if (ui.pnlWebConf->parentWidget() == left)
            moveInto(ui.pnlWebConf, right);
        left->setProperty("percentWidth", 35);
        right->setProperty("percentWidth", 100);
        ui.cvsOuterVideo->setProperty("percentHeight", 50);
        QFont f = chatInput->font();
        // At a dpiRate of 1.5 this gives 36 pixels. The lower bound of 1 matters because
        // setPixelSize does not accept zero.
        f.setPixelSize(qMax(1, qRound(24 * LayoutScale::dpiRate)));
        chatInput->setFont(f);
        ui.pnlChat->setProperty("percentHeight", 100);
        ui.pnlChat->show();
        if (m_ctx.nav.isPlayback) {
            chatBar->hide();
        } else {
            chatBar->setFixedHeight(qRound(35 * LayoutScale::dpiRate));
            chatBar->show();
        }
    }
}
