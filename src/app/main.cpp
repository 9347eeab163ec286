#include <QApplication>
#include <QWidget>

QWidget *createRootWidget();

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget *root = createRootWidget();
    root->show();
    return app.exec();
}
