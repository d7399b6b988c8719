#include <QApplication>
#include <QIcon>

#include "calc/sample.h"
#include "ui/display_check.h"
#include "ui/korvela.h"

namespace {
constexpr char kProgram[] = "korvela";
}  // namespace

int main(int argc, char* argv[]) {
    korvela::ui::PreviousHandler() = qInstallMessageHandler(korvela::ui::StartupMessages<kProgram>);
    QApplication app(argc, argv);
    qInstallMessageHandler(korvela::ui::PreviousHandler());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.korvela"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/korvela.png")));

    korvela::SampleState state;
    TKorvelp Korvelp(state);
    Korvelp.show();
    return QApplication::exec();
}
