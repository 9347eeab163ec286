// The yardstick: a Qt Widgets program that shows one phone-sized window and says when the event
// loop has run everything queued after the window was shown. With --label the window holds one
// line of Chinese text, which shows what loading fonts alone costs.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(720, 1280);
    if (app.arguments().contains(QStringLiteral("--label"))) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QString::fromUtf8("在线课堂 Online lessons"), &window));
    }
    window.show();
    QTimer::singleShot(0, &window, [] {
        std::printf("STARTUP settled\n");
        std::fflush(stdout);
    });
    return app.exec();
}
