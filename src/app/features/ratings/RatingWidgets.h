#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

// The texts of the rating pages come from the bundle by key; a control keeps its key so that
// the texts are laid again when the bundle changes.
using BundleText = std::function<QString(const QString &key)>;

namespace RatingUi {

int px(double v);
// The rating pages' look: the brand colour on red and white, inputs in the application's skins.
QString sheet();

QLabel *label(QWidget *parent, const char *name, const QString &key = {});
// A tappable page button in the primary look.
QPushButton *button(QWidget *parent, const char *name, const QString &key = {});
// A score slider 1 to 10 in the application's slider skin, its tip the plain value.
QSlider *scoreSlider(QWidget *parent, const char *name);
// Lays the bundle's texts on every control below root that names a key.
void applyTexts(QWidget *root, const BundleText &text);
void setKey(QWidget *w, const QString &key);

// Collapsed: hidden and of height 0; shown again at its natural height.
void collapse(QWidget *w, bool collapsed);

// A question's radios, each standing for the code at its position.
struct RadioRow
{
    QButtonGroup *group = nullptr;
    QList<QRadioButton *> buttons;
    QStringList codes;

    // The chosen position, -1 for none.
    int position() const;
    QString code() const { return position() < 0 ? QString() : codes.at(position()); }
    // Chooses that position (-1 clears), without counting as the member's change.
    void choose(int position);
    void setEnabled(bool on);
};

// Radios named `<prefix><i>` with keys `<keyPrefix><i>`, in a row laid into `layout`.
RadioRow radioRow(QWidget *parent, QBoxLayout *layout, const char *groupName, const char *prefix,
                  const QString &keyPrefix, const QStringList &codes);

// Boxes standing for codes, laid in rows of `perRow`; each row is a widget of its own.
struct CheckRows
{
    QList<QCheckBox *> boxes;
    QList<QWidget *> rows;
    QStringList codes;

    void clear();
    void setEnabled(bool on);
    QStringList ticked() const;
};

CheckRows checkRows(QWidget *parent, QBoxLayout *layout, const QStringList &rowNames, const char *prefix,
                    const QString &keyPrefix, const QStringList &codes, int perRow);

// A scrolling page: the scroll area and its content group with a vertical layout.
QScrollArea *scrollPage(QWidget *parent, const char *contentName, QWidget **content, QVBoxLayout **layout);
// A fixed gap of the follow-up areas.
QWidget *gap(QWidget *parent, const char *name, int height);

} // namespace RatingUi
