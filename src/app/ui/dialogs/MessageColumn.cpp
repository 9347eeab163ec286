/*
 * Builds the rows a message dialog needs, while the caller supplies the object names, the button
 * texts and the column they go into. Each row starts as an empty box with a zero-margin horizontal
 * layout, which is filled afterwards. No signal is connected and no row is hidden here, so wiring
 * the returned buttons and choosing which button row shows are left to the caller.
 */
#include "ui/dialogs/MessageColumn.h"

#include "widgets/TapLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace MessageColumn {

namespace {

QWidget *box(QWidget *parent, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    return w;
}

TapLabel *button(QWidget *area, const char *name, const QString &text)
{
    auto *b = new TapLabel(text, area);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Pass only an area made by box(), because the cast to QHBoxLayout is unchecked. When centred,
// equal stretches at both ends absorb the spare width.
void fillRow(QWidget *area, std::initializer_list<TapLabel *> buttons, bool centred)
{
    auto *row = static_cast<QHBoxLayout *>(area->layout());
    if (centred)
        row->addStretch();
    for (TapLabel *b : buttons)
        row->addWidget(b);
    if (centred)
        row->addStretch();
}

} // namespace

Parts build(QWidget *parent, QVBoxLayout *column, const Names &names, bool centred, const Texts &texts)
{
    Parts p;
    p.messageBox = box(parent, names.messageBox);
    p.message = new QLabel(p.messageBox);
    p.message->setObjectName(QString::fromLatin1(names.message));
    p.message->setWordWrap(true);
    p.message->setAlignment(Qt::AlignCenter);
    // With its default format QLabel would guess, and could render a message containing markup as
    // rich text.
    p.message->setTextFormat(Qt::PlainText);
    p.messageBox->layout()->addWidget(p.message);
    column->addWidget(p.messageBox, 1);

    p.singleArea = box(parent, names.singleArea);
    p.single = button(p.singleArea, names.single, texts.single);
    fillRow(p.singleArea, {p.single}, centred);
    column->addWidget(p.singleArea);

    p.twoArea = box(parent, names.twoArea);
    p.yes = button(p.twoArea, names.yes, texts.yes);
    p.no = button(p.twoArea, names.no, texts.no);
    fillRow(p.twoArea, {p.yes, p.no}, centred);
    column->addWidget(p.twoArea);
    return p;
}

} // namespace MessageColumn
