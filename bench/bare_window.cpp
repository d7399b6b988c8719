// The yardstick for start-up: the least a Qt 6 Widgets program does to show a
// window of korvela's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(453, 284);
    window.show();
    return QApplication::exec();
}
