#pragma once

#include <QWidget>

class QHBoxLayout;

// A row of page dots under a paged view: one per page, the page shown lit and the others dimmed.
// It has no page logic: its owner sets the number of pages and the page shown.
class PageIndicator : public QWidget
{
    Q_OBJECT
public:
    static constexpr double LIT = 1.0;
    static constexpr double DIMMED = 0.25;

    explicit PageIndicator(QWidget *parent = nullptr);

    // Rebuild the row with that many dots of the colour (none for 0 or less); the first is lit.
    void setNumOfPagesWithDarkColor(int pages);
    void setNumOfPagesWithWhiteColor(int pages);
    // Lights the dot of the page (from 0) and dims the others; a page outside dims them all.
    void setCurPage(int page);

    // The row of dots; owners may read or empty it.
    QWidget *gridPages = nullptr;
    int dotCount() const;
    // The opacity of a dot, or -1 when there is none at that position.
    double dotOpacity(int index) const;

private:
    void rebuild(int pages, bool white);
};

// One dot: a small disc drawn at the layout scale.
class PageDot : public QWidget
{
    Q_OBJECT
public:
    PageDot(bool white, QWidget *parent);
    void setOpacity(double o);
    double opacity() const { return m_opacity; }
    bool isWhite() const { return m_white; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_white;
    double m_opacity = PageIndicator::DIMMED;
};
