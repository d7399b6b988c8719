// The yardstick for start-up: the least a Qt 6 Widgets program does to show a
// window of korvela's size. With the argument "text" it also lays out one line
// of text before the window is mapped, as any window with a label or a text
// box must, which brings in the font database.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(453, 284);
    if (argc > 1 && std::strcmp(argv[1], "text") == 0) {
        auto* label = new QLabel(QStringLiteral("Demonstration Program"), &window);
        label->adjustSize();
    }
    window.show();
    return QApplication::exec();
}
