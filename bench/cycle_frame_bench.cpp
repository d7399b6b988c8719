// How long korvela-cycle takes from one keystroke to the repainted window:
// every figure, the dose curve and the repaint, for a few hundred edits that
// move the curve each time. Run offscreen (QT_QPA_PLATFORM=offscreen) or on a
// display; prints the median and the worst against one frame at 60 Hz.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cycleui/cyclewindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const int edits = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;

    CycleWindow window;
    window.resize(1100, 700);
    window.show();
    window.input(CycleModel::N2h4)->setText(QStringLiteral("50"));
    window.input(CycleModel::TargetPh)->setText(QStringLiteral("9.4"));
    window.input(CycleModel::MeasuredSc)->setText(QStringLiteral("6.449"));
    window.input(CycleModel::MeasuredCc)->setText(QStringLiteral("0.4829"));
    QCoreApplication::processEvents();
    window.repaint();

    // Typing into the CO2 and temperature boxes moves the whole curve.
    const char* co2[] = {"20", "200", "2", "2000", "150"};
    std::vector<double> ms;
    std::vector<double> compute;
    QElapsedTimer timer;
    for (int i = 0; i < edits; ++i) {
        QLineEdit* box = window.input(i % 2 == 0 ? CycleModel::Co2 : CycleModel::Temperature);
        const QString text =
            i % 2 == 0 ? QString::fromLatin1(co2[(i / 2) % 5]) : QString::number(10 + (i * 7) % 80);
        timer.start();
        box->setText(text);
        const qint64 computed = timer.nsecsElapsed();
        // The repaint the edit asked for, of what changed, as the event loop
        // does it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        compute.push_back(static_cast<double>(computed) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(compute.begin(), compute.end());
    std::printf("%d edits, each recomputing every figure and the %d-point curve and repainting:\n",
                edits, CycleModel::kCurvePoints);
    std::printf(
        "median %.2f ms, 95th percentile %.2f ms, worst %.2f ms (one frame at 60 Hz: "
        "16.7 ms)\n",
        ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
    std::printf("of which the calculation: median %.2f ms, worst %.2f ms\n",
                compute[compute.size() / 2], compute.back());
    return 0;
}
