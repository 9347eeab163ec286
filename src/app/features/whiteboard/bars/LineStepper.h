#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The line thickness stepper: a number display between a decrement and an increment button,
// held within its range. It keeps a preview colour and draws a preview line into a holder that
// only init() lays into the stepper.
class LineStepper : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_TEXT_SIZE = 9;

    explicit LineStepper(QWidget *parent = nullptr);
    ~LineStepper() override;

    int value() const { return m_value; }
    // Shows a value, held within the range; announces nothing.
    void setValue(int value);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void setRange(int minimum, int maximum);
    int stepSize() const { return m_step; }
    void setStepSize(int step) { m_step = qMax(1, step); }

    void setColor(int color);
    int color() const { return m_color; }
    void init();
    void handleChange();

    QLabel *numberDisplay() const { return m_display; }
    QPushButton *incrementButton() const { return m_increment; }
    QPushButton *decrementButton() const { return m_decrement; }
    QLabel *previewHolder() const { return m_preview; }

Q_SIGNALS:
    // A step by the member; not for values set from code.
    void change(int value);

private:
    void stepBy(int steps);
    void refresh();

    int m_value = 1;
    int m_min = 1;
    int m_max = 30;
    int m_step = 1;
    int m_color = 0;
    QLabel *m_display;
    QPushButton *m_increment;
    QPushButton *m_decrement;
    QLabel *m_preview;
};
