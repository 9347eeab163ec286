#pragma once

#include "core/util/Callback.h"

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;
class QTextEdit;
class TapLabel;

// The after-class feedback form of a short session: three sliders, a suggestion and a word of
// praise. OK runs the caller's callback while the form is still open, then hides the panel;
// Cancel the same with its own callback. It sends nothing itself.
class FeedbackForm : public QWidget
{
    Q_OBJECT
public:
    explicit FeedbackForm(QWidget *panel);

    std::function<QString(const QString &key)> bundleText;

    void show(const Callback &ok = {}, const Callback &cancel = {});
    void closeFeedbackForm();
    void setLabels();
    void reset();
    static QString formatFeedbackDatatip(double value);

    QLabel *lblTeachingQ = nullptr;
    QSlider *hsTeachingPositionBar = nullptr;
    QLabel *lblMatQ = nullptr;
    QSlider *hsMaterialPositionBar = nullptr;
    QLabel *lblCommQ = nullptr;
    QSlider *hsCommPositionBar = nullptr;
    QLabel *lblConFeedback = nullptr;
    QLabel *lblSug = nullptr;
    QTextEdit *txtSuggestion = nullptr;
    QLabel *lblPraise = nullptr;
    QTextEdit *txtSuggestion1 = nullptr;
    TapLabel *btnSend = nullptr;
    TapLabel *btnCancel = nullptr;

private:
    void press(Callback &callback);

    QWidget *m_panel;
    Callback m_ok;
    Callback m_cancel;
};
