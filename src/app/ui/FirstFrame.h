#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Start-up's first frame is the settled page: the window is shown once start-up has settled
// (texts, pictures and configuration applied, spinner off), so no loading state is painted
// first. A start-up that takes longer than `latestMs` shows the window as it is then, spinner
// and all, so the member is never left without one.
class FirstFrame : public QObject
{
    Q_OBJECT
public:
    // `show` puts the window on screen (full screen or not).
    FirstFrame(QWidget &window, std::function<void()> show, int latestMs, QObject *parent = nullptr);
    ~FirstFrame() override;

    // While start-up still waits (for the answer that settles it), the page the first frame
    // shows is styled and laid out at the window's size, so that its texts' fonts are loaded and
    // its pictures are drawn on a helper thread by the time the window is shown.
    void prepare(QWidget *page);
    // The pictures of fixed size under `bar` are drawn on the helper at that size, no layout
    // changes it. The bar is not laid out ahead: so laid out, it came up without its logo.
    void prerenderFixed(QWidget *bar);

    // Start-up has settled: the window is shown now, or repainted when it was already shown.
    void settle();
    bool isSettled() const { return m_settled; }

Q_SIGNALS:
    // The window's first paint has reached the screen.
    void firstFramePainted();
    // A paint after settle() has reached the screen.
    void settledFramePainted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showWindow();

    QWidget &m_window;
    std::function<void()> m_show;
    QTimer m_latest;
    bool m_settled = false;
    bool m_painted = false;
    bool m_settledPainted = false;
    bool m_watching = false;
};
