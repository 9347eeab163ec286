// The yardstick: a Qt Widgets program that shows one phone-sized window and says when the event
// loop has run everything queued after the window's first paint. With --label the window holds
// one line of Chinese text, which shows what loading fonts alone costs. Settling at the first
// paint, as the app's home page has been painted when it settles: the window is exposed (and
// drawn) only after the events queued right after show() have run.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!painted && event->type() == QEvent::Paint) {
            painted = true;
            QTimer::singleShot(0, this, [] {
                std::printf("STARTUP settled\n");
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    bool painted = false;
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(720, 1280);
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    if (app.arguments().contains(QStringLiteral("--label"))) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QString::fromUtf8("在线课堂 Online lessons"), &window));
    }
    window.show();
    return app.exec();
}
