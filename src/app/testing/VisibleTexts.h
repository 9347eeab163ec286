#pragma once

// What a member reads on screen, and which of it is not from the language bundle: shared by the
// layout test and the run command's walk (through the test build's command channel).

#include "widgets/VideoSurface.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace VisibleTexts {

struct Shown
{
    QString text;
    QString where; // the control's name, or its class
};

inline QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Every text shown by a visible control under the root: labels, button faces, tool tips of
// visible controls, input prompts, the visible rows of lists and the placeholder of a video.
inline QList<Shown> collect(QWidget *root)
{
    QList<Shown> out;
    const auto add = [&out](const QString &text, const QWidget *w) {
        if (!text.trimmed().isEmpty())
            out.append({text, nameOf(w)});
    };
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0 || w->isWindow())
            continue;
        add(w->toolTip(), w);
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->pixmap().isNull())
                add(l->text(), w);
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            add(b->text(), w);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (e->text().isEmpty())
                add(e->placeholderText(), w);
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            if (const QAbstractItemModel *m = v->model()) {
                for (int r = 0; r < m->rowCount(v->rootIndex()); ++r) {
                    const QModelIndex i = m->index(r, 0, v->rootIndex());
                    if (v->visualRect(i).intersects(v->viewport()->rect()))
                        add(i.data(Qt::DisplayRole).toString(), w);
                }
            }
        } else if (auto *s = qobject_cast<VideoSurface *>(w)) {
            if (!s->hasPicture())
                add(s->placeholder(), w);
        }
    }
    return out;
}

// The shown texts that are not made of the bundle's texts and of data (names of people, the
// app's own name and version): what is left once both are taken out may hold digits, signs and
// blanks, but no letter.
inline QStringList foreign(const QList<Shown> &shown, const QJsonObject &bundle, const QStringList &data)
{
    QStringList pieces;
    for (const QString &d : data)
        pieces << d.trimmed();
    for (auto it = bundle.begin(); it != bundle.end(); ++it)
        pieces << it.value().toString().trimmed();
    pieces.removeAll(QString());
    // Longer pieces first, so a text holding a short one keeps none of the longer one's letters.
    std::sort(pieces.begin(), pieces.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QStringList bad;
    for (const Shown &s : shown) {
        QString rest = s.text;
        for (const QString &p : std::as_const(pieces))
            rest.replace(p, QStringLiteral(" "));
        const bool letters = std::any_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.isLetter(); });
        if (letters)
            bad << s.where + QStringLiteral(": ") + s.text;
    }
    return bad;
}

} // namespace VisibleTexts
