#include <QApplication>
#include <QIcon>

#include "calc/sample.h"
#include "ui/korvela.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.korvela"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/korvela.png")));

    korvela::SampleState state;
    TKorvelp Korvelp(state);
    Korvelp.show();
    return QApplication::exec();
}
