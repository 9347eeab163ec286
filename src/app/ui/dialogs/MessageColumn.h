#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;
class TapLabel;

// The column of both message dialogs (the message panel's form and the pop-up dialog): the
// message row, the one-button row and the two-button row, each a named box.
namespace MessageColumn {

struct Names
{
    const char *messageBox;
    const char *message;
    const char *singleArea;
    const char *single;
    const char *twoArea;
    const char *yes;
    const char *no;
};

struct Texts
{
    QString single;
    QString yes;
    QString no;
};

struct Parts
{
    QWidget *messageBox = nullptr;
    QLabel *message = nullptr; // plain text, wrapped, centred
    QWidget *singleArea = nullptr;
    TapLabel *single = nullptr;
    QWidget *twoArea = nullptr;
    TapLabel *yes = nullptr;
    TapLabel *no = nullptr;
};

// Adds the three rows to column (the message row takes the spare height). Centred rows keep
// fixed-width buttons in the middle; otherwise the buttons share the row.
Parts build(QWidget *parent, QVBoxLayout *column, const Names &names, bool centred, const Texts &texts = {});

} // namespace MessageColumn
