/*
 * Shows one round dot per page in a centred row and marks the current page by opacity. The dots
 * are kept in no list: they are looked up as direct children of gridPages, whose child order is
 * the page order. Setting the number of pages replaces all dots and lights the first, so
 * setCurPage has to follow for another page.
 */
#include "widgets/PageIndicator.h"

#include "widgets/LayoutScale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPen>

PageIndicator::PageIndicator(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    gridPages = new QWidget(this);
    gridPages->setObjectName(QStringLiteral("gridPages"));
    auto *row = new QHBoxLayout(gridPages);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(6 * LayoutScale::dpiRate));
    outer->addStretch(1);
    outer->addWidget(gridPages);
    outer->addStretch(1);
}

void PageIndicator::setNumOfPagesWithDarkColor(int pages)
{
    rebuild(pages, false);
}

void PageIndicator::setNumOfPagesWithWhiteColor(int pages)
{
    rebuild(pages, true);
}

void PageIndicator::rebuild(int pages, bool white)
{
    // Deletes at once rather than later, so that lookups by index find only the new dots. With
    // zero or fewer pages the row stays empty.
    qDeleteAll(gridPages->findChildren<PageDot *>(QString(), Qt::FindDirectChildrenOnly));
    for (int i = 0; i < pages; ++i) {
        auto *dot = new PageDot(white, gridPages);
        dot->setOpacity(i == 0 ? LIT : DIMMED);
        gridPages->layout()->addWidget(dot);
        dot->show();
    }
}

void PageIndicator::setCurPage(int page)
{
    const QList<PageDot *> dots = gridPages->findChildren<PageDot *>(QString(), Qt::FindDirectChildrenOnly);
    // Pages count from 0; a page outside the row dims every dot.
    for (int i = 0; i < dots.size(); ++i)
        dots[i]->setOpacity(i == page ? LIT : DIMMED);
}

int PageIndicator::dotCount() const
{
    return int(gridPages->findChildren<PageDot *>(QString(), Qt::FindDirectChildrenOnly).size());
}

double PageIndicator::dotOpacity(int index) const
{
    const QList<PageDot *> dots = gridPages->findChildren<PageDot *>(QString(), Qt::FindDirectChildrenOnly);
    // An index without a dot gives -1, which is no valid opacity.
    return index >= 0 && index < dots.size() ? dots[index]->opacity() : -1;
}

PageDot::PageDot(bool white, QWidget *parent) : QWidget(parent), m_white(white)
{
    setFixedSize(sizeHint());
}

void PageDot::setOpacity(double o)
{
    // setCurPage sets every dot, so this keeps unchanged ones from repainting.
    if (qFuzzyCompare(o, m_opacity))
        return;
    m_opacity = o;
    update();
}

QSize PageDot::sizeHint() const
{
    // At scale 1 a dot is 10 pixels wide; at 0.3 the rounded 3 is raised to 4.
    const int d = qMax(4, qRound(10 * LayoutScale::dpiRate));
    return {d, d};
}

void PageDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    // A white dot keeps a grey rim, so that it shows on a light page too.
    p.setPen(m_white ? QPen(QColor(0x8A8A8A), 1) : QPen(Qt::NoPen));
    p.setBrush(m_white ? QColor(0xFFFFFF) : QColor(0x333333));
    // The inset keeps the rim inside the widget: a 10 pixel dot draws an 8 pixel circle.
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
}
