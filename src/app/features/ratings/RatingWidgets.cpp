/*
 * Builds the labels, buttons, sliders, option rows and scroll areas that the rating form is put
 * together from. The builders store a bundle key on a widget instead of a text, and applyTexts
 * later walks the finished tree and fills in the words, so it has to run after the widgets exist.
 * Option rows pair the button or box at an index with the answer code at the same index. Choosing
 * or clearing options from code is done with signals blocked, so filling a page does not look like
 * input from the member.
 */
#include "features/ratings/RatingWidgets.h"

#include "widgets/LayoutScale.h"
#include "widgets/LumoraStyle.h"
#include "widgets/SliderSkins.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QScrollArea>
#include <QScroller>

namespace RatingUi {

// Scales a design size by the display rate and rounds it: 8 at a rate of 1.5 gives 12. The result
// is never below 1, so a thin size cannot vanish, but px(0) also gives 1; a true zero has to be
// written without px.
int px(double v)
{
    return qMax(1, qRound(v * LayoutScale::dpiRate));
}

QString sheet()
{
    QString css = QStringLiteral(
        "QWidget#AppraisalDetailUI, QWidget#appraisalListPage { background: BACKGROUND; }"
        "QLabel[ratingRole=\"title\"] { color: white; background: BRAND; font-weight: 600; padding: PADpx; }"
        "QLabel[ratingRole=\"question\"] { color: TEXT; font-weight: 600; }"
        "QLabel[ratingRole=\"score\"] { color: BRAND; font-weight: 700; }"
        "QLabel[ratingRole=\"name\"] { color: #63519C; font-weight: 600; }"
        "QWidget[ratingRole=\"card\"] { background: white; border-radius: RADIUSpx; }"
        "QPushButton#imageBtnCheck { background: #8D8D8D; color: white; border: none; border-radius: "
        "RADIUSpx; }"
        "QPushButton#imageBtnCheck[visualState=\"UnOverWrite\"] { background: #BB1149; }"
        "QRadioButton, QCheckBox { color: TEXT; spacing: SPACEpx; padding: 2px; }"
        "QRadioButton:disabled, QCheckBox:disabled { color: #8D8D8D; }"
        "QRadioButton::indicator, QCheckBox::indicator { width: INDpx; height: INDpx; }"
        "QRadioButton::indicator { border: 2px solid BRAND; border-radius: HALFpx; background: white; }"
        "QRadioButton::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5,"
        " fy:0.5, stop:0 BRAND, stop:0.55 BRAND, stop:0.6 white, stop:1 white); }"
        "QCheckBox::indicator { border: 2px solid BRAND; border-radius: 3px; background: white; }"
        "QCheckBox::indicator:checked { background: BRAND; }"
        "QRadioButton::indicator:disabled, QCheckBox::indicator:disabled { border-color: #BDBDBD; }"
        "QRadioButton::indicator:checked:disabled { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5,"
        " fx:0.5, fy:0.5, stop:0 #8D8D8D, stop:0.55 #8D8D8D, stop:0.6 white, stop:1 white); }"
        "QCheckBox::indicator:checked:disabled { background: #8D8D8D; }"
        "QTextEdit, QLineEdit { color: TEXT; background: white; border: 1px solid #D0D4DA;"
        " border-radius: RADIUSpx; padding: 4px; }"
        "QTextEdit:disabled, QLineEdit:disabled { color: #6B6B6B; background: #EEEEEE; }");
    // Gives the bare number, because the sheet already has the unit behind each size placeholder.
    const auto n = [](double v) { return QString::number(px(v)); };
    // The replacement is case-sensitive and covers the whole sheet, so property names such as
    // background and padding stay untouched. A new placeholder must not contain one of these
    // words, or it would be replaced in part. HALF is half the indicator plus its 2px border: at a
    // rate of 1 that is 18 / 2 + 2 = 11, which makes the 22px outer box a circle.
    css.replace(QLatin1String("BACKGROUND"), QLatin1String(LumoraStyle::BACKGROUND))
        .replace(QLatin1String("TEXT"), QLatin1String(LumoraStyle::TEXT))
        .replace(QLatin1String("BRAND"), QLatin1String(LumoraStyle::BRAND))
        .replace(QLatin1String("RADIUS"), n(8))
        .replace(QLatin1String("SPACE"), n(8))
        .replace(QLatin1String("HALF"), QString::number(px(18) / 2 + 2))
        .replace(QLatin1String("IND"), n(18))
        .replace(QLatin1String("PAD"), n(8));
    return css;
}

// The key is kept as a dynamic property; the widget shows no text from it until applyTexts runs.
void setKey(QWidget *w, const QString &key)
{
    w->setProperty("bundleKey", key);
}

QLabel *label(QWidget *parent, const char *name, const QString &key)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // Texts from replies are shown as they are, never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    // Without a key applyTexts passes the label by, so a text set from code stays in place.
    if (!key.isEmpty())
        setKey(l, key);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &key)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("role", QStringLiteral("primary"));
    b->setMinimumHeight(px(44));
    b->setCursor(Qt::PointingHandCursor);
    if (!key.isEmpty())
        setKey(b, key);
    return b;
}

QSlider *scoreSlider(QWidget *parent, const char *name)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(1, 10);
    s->setValue(9);
    // Qt's default page step of 10 would jump across the whole range of 1 to 10 at once.
    s->setPageStep(1);
    new HSliderRatingSkin(s, 6, QSize(px(26), px(26)));
    s->setMinimumHeight(qMax(HSliderSkinBase::MIN_HEIGHT, px(30)));
    return s;
}

// Can be run again with another bundle, since the keys stay on the widgets. It overwrites whatever
// text a keyed label or button has at that time; keys on other kinds of widget have no effect.
void applyTexts(QWidget *root, const BundleText &text)
{
    QList<QWidget *> all = root->findChildren<QWidget *>();
    // findChildren returns descendants only, so the root is added to have its own key honoured.
    all.prepend(root);
    for (QWidget *w : all) {
        const QString key = w->property("bundleKey").toString();
        if (key.isEmpty())
            continue;
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(text(key));
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(text(key));
    }
}

void collapse(QWidget *w, bool collapsed)
{
    // A hidden control takes no room in its layout: its space closes.
    w->setVisible(!collapsed);
}

// Returns the index of the checked button, which is also its index in codes, or -1 while nothing
// is chosen.
int RadioRow::position() const
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.at(i)->isChecked())
            return i;
    return -1;
}

// Checks the button at the position and unchecks the others; -1, or any position outside the row,
// leaves the row with no choice.
void RadioRow::choose(int position)
{
    const QSignalBlocker block(group);
    // An exclusive group refuses to uncheck its current button, so clearing the row would fail
    // without lifting this for the loop. It is restored once at most one button is checked.
    group->setExclusive(false);
    for (int i = 0; i < buttons.size(); ++i) {
        const QSignalBlocker quiet(buttons.at(i));
        buttons.at(i)->setChecked(i == position);
    }
    group->setExclusive(true);
}

void RadioRow::setEnabled(bool on)
{
    for (QRadioButton *b : buttons)
        b->setEnabled(on);
}

// Makes one button per code. Index i gives the object name, the bundle key and the group id: with
// three codes the keys end in 0, 1 and 2. The order of codes must therefore match the numbering of
// the texts.
RadioRow radioRow(QWidget *parent, QBoxLayout *layout, const char *groupName, const char *prefix,
                  const QString &keyPrefix, const QStringList &codes)
{
    RadioRow row;
    row.codes = codes;
    row.group = new QButtonGroup(parent);
    row.group->setObjectName(QString::fromLatin1(groupName));
    auto *box = new QWidget(parent);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < codes.size(); ++i) {
        auto *b = new QRadioButton(box);
        b->setObjectName(QString::fromLatin1(prefix) + QString::number(i));
        setKey(b, keyPrefix + QString::number(i));
        row.group->addButton(b, i);
        row.buttons << b;
        h->addWidget(b);
    }
    h->addStretch(1);
    layout->addWidget(box);
    return row;
}

void CheckRows::clear()
{
    for (QCheckBox *b : boxes) {
        const QSignalBlocker block(b);
        b->setChecked(false);
    }
}

void CheckRows::setEnabled(bool on)
{
    for (QCheckBox *b : boxes)
        b->setEnabled(on);
}

// Lists the codes in row order, whatever order the boxes were ticked in; the list is empty when
// none is ticked.
QStringList CheckRows::ticked() const
{
    QStringList out;
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes.at(i)->isChecked())
            out << codes.at(i);
    return out;
}

// Spreads the boxes over lines of perRow, which must be above zero because it is used as a
// divisor. Five codes with perRow 2 start lines at i = 0, 2 and 4, holding two, two and one box.
CheckRows checkRows(QWidget *parent, QBoxLayout *layout, const QStringList &rowNames, const char *prefix,
                    const QString &keyPrefix, const QStringList &codes, int perRow)
{
    CheckRows rows;
    rows.codes = codes;
    QHBoxLayout *h = nullptr;
    for (int i = 0; i < codes.size(); ++i) {
        if (i % perRow == 0) {
            auto *row = new QWidget(parent);
            // The size is read before the new line is appended, so it is this line's index.
            // value() gives an empty name when rowNames is too short.
            row->setObjectName(rowNames.value(int(rows.rows.size())));
            h = new QHBoxLayout(row);
            h->setContentsMargins(px(24), 0, 0, 0);
            rows.rows << row;
            layout->addWidget(row);
        }
        auto *b = new QCheckBox(rows.rows.last());
        b->setObjectName(QString::fromLatin1(prefix) + QString::number(i));
        setKey(b, keyPrefix + QString::number(i));
        rows.boxes << b;
        h->addWidget(b);
        // Ends a full line, and also a last line that is only partly filled, so that the boxes
        // stay together on the left.
        if (i % perRow == perRow - 1 || i == codes.size() - 1)
            h->addStretch(1);
    }
    return rows;
}

// Hands back the content widget and its layout through the two pointers, which must not be null.
QScrollArea *scrollPage(QWidget *parent, const char *contentName, QWidget **content, QVBoxLayout **layout)
{
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the page be scrolled by dragging with the left button, as well as by the wheel.
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it. The layout is put on it before that call, as QScrollArea expects.
    auto *c = new QWidget;
    c->setObjectName(QString::fromLatin1(contentName));
    auto *v = new QVBoxLayout(c);
    v->setContentsMargins(px(16), px(12), px(16), px(12));
    v->setSpacing(px(10));
    area->setWidget(c);
    *content = c;
    *layout = v;
    return area;
}

// An empty widget instead of layout spacing, so that collapse can hide it along with the controls
// it separates. The height is used as given, without scaling by px.
QWidget *gap(QWidget *parent, const char *name, int height)
{
    auto *g = new QWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setFixedHeight(height);
    return g;
}

} // namespace RatingUi
