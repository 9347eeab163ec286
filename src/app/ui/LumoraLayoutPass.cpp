// The layout pass: the bars and the built pages placed at the window's size, and the band
// between a bar and a lower page painted in the bar's colour.
#include "ui/Lumora.h"

#include "ui/dialogs/MessagePanel.h"
#include "widgets/ApplicationSkin.h"
#include "widgets/LumoraStyle.h"
#include "widgets/PopUpImage.h"

#include <QPainter>

// The controls built with the pages, in the order they are declared: the shell's, then the page
// model's.
QList<QWidget *> Lumora::shellPageControls() const
{
    QList<QWidget *> out;
#define LUMORA_PAGE_CONTROL(T, name, ...)                                                                    \
    if (!LUMORA_IS_HOME(__VA_ARGS__))                                                                        \
        out << builtControl(ui.name);
    LUMORA_PAGE_CONTAINERS(LUMORA_PAGE_CONTROL)
    LUMORA_PANELS(LUMORA_PAGE_CONTROL)
    LUMORA_CONTROLS(LUMORA_PAGE_CONTROL)
#undef LUMORA_PAGE_CONTROL
    return out;
}

QList<QWidget *> Lumora::modelPageControls() const
{
    QList<QWidget *> out;
#define LUMORA_PAGE_CONTROL(T, name, ...)                                                                    \
    if (!LUMORA_IS_HOME(__VA_ARGS__))                                                                        \
        out << builtControl(pageUi.name);
    LUMORA_PAGE_MODEL_CONTROLS(LUMORA_PAGE_CONTROL)
#undef LUMORA_PAGE_CONTROL
    return out;
}

QList<QWidget *> Lumora::builtBars() const
{
    QList<QWidget *> bars;
    for (QWidget *bar : {builtControl(ui.hboxBarSSS), ui.hboxMenuBar, ui.hboxBarSession, ui.labelArea}) {
        if (bar)
            bars << bar;
    }
    return bars;
}

void Lumora::layoutPages()
{
    m_pagesLaidOut = true;
    placeBuiltPages();
    m_skin->raiseLoadingGroup();
    ui.pnlSpinner->raise();
    ui.pnlAlertMsg->raise();
    ui.firstReserveGiftPopUp->raise();
}

void Lumora::placeBuiltPages()
{
    const int w = width();
    const int h = height();
    const double barScale = dpiRate * boardRatePhone;
    const int barH = qRound(42 * barScale);
    for (QWidget *bar : builtBars())
        bar->setGeometry(0, 0, w, barH);
    ui.imgBg->setGeometry(0, barH, w, qMax(0, h - barH));
    auto placePage = [&](QWidget *page) {
        if (!page)
            return;
        const int top = qRound(m_pageTop.value(page, 0));
        page->setGeometry(0, top, w, qMax(0, h - top));
    };
#define LUMORA_PLACE(T, name, ...) placePage(builtControl(ui.name));
    LUMORA_PAGE_CONTAINERS(LUMORA_PLACE)
    LUMORA_PANELS(LUMORA_PLACE)
#undef LUMORA_PLACE
    placePage(ui.pnlAlertMsg);
}

// The pages start a little below the top bars (their offsets are the phone layout's); without a
// background picture the shell's own background would show there as a light strip between the
// bar and the page, so the bar's colour runs on down to the top of the page shown.
void Lumora::paintEvent(QPaintEvent *e)
{
    QWidget::paintEvent(e);
    int barBottom = -1;
    for (QWidget *bar : builtBars()) {
        if (bar->parentWidget() == this && bar->isVisibleTo(this))
            barBottom = qMax(barBottom, bar->geometry().bottom() + 1);
    }
    if (barBottom < 0)
        return;
#define LUMORA_PAGE_ITEM(T, name, ...) builtControl(ui.name),
    const QWidget *pages[] = {LUMORA_PAGE_CONTAINERS(LUMORA_PAGE_ITEM)};
#undef LUMORA_PAGE_ITEM
    int pageTop = -1;
    for (const QWidget *page : pages) {
        if (page && page->isVisibleTo(this) && (pageTop < 0 || page->y() < pageTop))
            pageTop = page->y();
    }
    if (pageTop <= barBottom)
        return;
    QPainter p(this);
    p.fillRect(QRect(0, barBottom, width(), pageTop - barBottom), QColor(QLatin1String(LumoraStyle::BRAND)));
}

void Lumora::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutPages();
}
