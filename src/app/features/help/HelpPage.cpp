/*
 * Covers the class area with a dark page of a picture and short texts that a tap dismisses.
 * seeHelpPage() hides the class view and its bar, refreshes the texts and raises the page. A
 * filter on the page and its children catches the tap and calls cleckHelpPageExitHandle(), which
 * brings the class back.
 */
#include "features/help/HelpPage.h"

#include "widgets/Picture.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
// A tap on the picture: press and release inside it.
class TapFilter : public QObject
{
public:
    TapFilter(std::function<void()> fn, QObject *parent) : QObject(parent), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto *w = static_cast<QWidget *>(o);
            // Qt sends the release to the widget that was pressed, even when the pointer has left
            // it, so the position is checked; sliding off cancels the tap.
            if (w->rect().contains(static_cast<QMouseEvent *>(e)->position().toPoint()))
                m_fn();
            // Consumed, so a release on a child does not go on to the page, where the same filter
            // would run the function twice.
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_fn;
};
} // namespace

HelpPage::HelpPage(QWidget *classView, QWidget *classBar, bool mestrelBuild, QObject *parent)
    : QObject(parent), m_classView(classView), m_classBar(classBar), m_mestrel(mestrelBuild)
{
    // The page sits beside the class view, not inside it, because hiding the view would hide its
    // children too.
    QWidget *host = classView->parentWidget() ? classView->parentWidget() : classView;
    kavantHelpPageArea = new QWidget(host);
    kavantHelpPageArea->setObjectName(QStringLiteral("kavantHelpPageArea"));
    kavantHelpPageArea->setAttribute(Qt::WA_StyledBackground);
    kavantHelpPageArea->setStyleSheet(QStringLiteral("#kavantHelpPageArea { background: #1E1E1E; }"
                                                     "#kavantHelpPageArea QLabel { color: white; }"));
    auto *layout = new QVBoxLayout(kavantHelpPageArea);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    // Labels get only a key here; their text arrives in applyTexts(). A title is bold and 1.3
    // times larger, so 10 points become 13.
    const auto line = [this, layout](const char *name, const char *key, bool title) {
        auto *label = new QLabel(kavantHelpPageArea);
        label->setObjectName(QLatin1String(name));
        label->setProperty("bundleKey", QLatin1String(key));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(title ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        if (title) {
            QFont f = label->font();
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() * 1.3);
            label->setFont(f);
        }
        layout->addWidget(label);
    };
    line("lblHelpPageTitle", "lblTipHelpPage", true);
    imgHelpPage = new Picture(kavantHelpPageArea);
    imgHelpPage->setObjectName(QStringLiteral("imgHelpPage"));
    // The picture keeps a size of its own however long the texts' lines are.
    imgHelpPage->setMinimumSize(64, 64);
    // Stretch 1 gives the picture the spare height.
    layout->addWidget(imgHelpPage, 1);
    line("lblHelpPageBar", "lblHelpPageBar", false);
    line("lblHelpPageVideo", "lblHelpPageVideo", false);
    line("lblHelpPageBoard", "lblHelpPageBoard", false);
    line("lblHelpPageTap", "lblHelpPageTap", true);
    // The whole page answers the tap, not only the picture.
    auto *tap = new TapFilter([this] { cleckHelpPageExitHandle(); }, this);
    kavantHelpPageArea->installEventFilter(tap);
    // Finds only children that exist by now, so this has to follow the last line() call; a widget
    // added later needs the filter installed on it.
    for (QWidget *w : kavantHelpPageArea->findChildren<QWidget *>())
        w->installEventFilter(tap);
    kavantHelpPageArea->hide();
}

void HelpPage::applyTexts()
{
    if (!bundleText)
        return;
    for (QLabel *label : kavantHelpPageArea->findChildren<QLabel *>()) {
        const QString key = label->property("bundleKey").toString();
        if (!key.isEmpty())
            label->setText(bundleText(key));
    }
}

// Does nothing while the help panel is open. The page covers the union of its parent's area and
// the class view: a 400 x 300 parent with a 400 x 340 view at its origin gives 400 x 340.
void HelpPage::seeHelpPage()
{
    if (helpPanelOpen && helpPanelOpen())
        return;
    m_classView->hide();
    m_classBar->hide();
    applyTexts();
    // Over the whole class area, so nothing of the class shows at its edges.
    kavantHelpPageArea->setGeometry(
        kavantHelpPageArea->parentWidget()->rect().united(m_classView->geometry()));
    kavantHelpPageArea->show();
    kavantHelpPageArea->raise();
    imgHelpPage->setPicture(m_mestrel ? QStringLiteral("mobile_phone_meet_Mestrel")
                                      : QStringLiteral("mobile_phone_meet_Pirel"));
}

void HelpPage::cleckHelpPageExitHandle()
{
    // Both are shown whatever their state was before the page opened.
    m_classView->show();
    m_classBar->show();
    kavantHelpPageArea->hide();
}
