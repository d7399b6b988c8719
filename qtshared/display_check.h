#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

// Without a display Qt prints its platform plugin's diagnostics and aborts; a
// person starting a program needs one line that says what is wrong. Install
// before the QApplication is made, and put the previous handler back after.
namespace korvela::qtshared {

inline QtMessageHandler& PreviousHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

// `Program` names the program in the line it prints.
template <const char* Program>
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool platform =
        context.category != nullptr && qstrncmp(context.category, "qt.qpa", 6) == 0;
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "%s: cannot open a display (%s%s); start it in a desktop session or under "
                     "xvfb-run\n",
                     Program, display != nullptr ? "DISPLAY=" : "DISPLAY is not set",
                     display != nullptr ? display : "");
        std::_Exit(1);
    }
    if (platform && type != QtFatalMsg) {
        return;  // the plugin's own account of the same failure, or noise
    }
    PreviousHandler()(type, context, message);
}

}  // namespace korvela::qtshared
