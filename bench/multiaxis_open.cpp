// Opening the multi-axis window on three simulated axes: the window built (its controllers read
// as start-up reads them), shown, and the events its showing posted handled. Milliseconds per
// opening, median and worst of the rounds; the first round apart, as the program's own start.
// Usage: QT_QPA_PLATFORM=offscreen bench_multiaxis_open [rounds]   (default 10)
// Its instruction count, in a build without sanitizers:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='openOnce*' bench_multiaxis_open 1

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchStats.h"
#include "bench/WindowHome.h"
#include "tests/support/MultiaxisWindowRig.h"

namespace {

// Not inlined: callgrind counts what runs inside it.
__attribute__((noinline)) std::unique_ptr<MultiaxisWindowRig> openOnce()
{
    auto rig = std::make_unique<MultiaxisWindowRig>(3);
    rig->window->show();
    // The polish requests and layouts the building and the showing posted.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    return rig;
}

} // namespace

int main(int argc, char** argv)
{
    const WindowHome home;
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    std::vector<double> times;
    double first = 0.0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<MultiaxisWindowRig> rig = openOnce();
        const double ms = bench::elapsedMs(clock);
        if (round == 0)
            first = ms;
        else
            times.push_back(ms);
        rig->window->close();
    }
    std::printf("multi-axis window opened: first %.1f ms", first);
    if (!times.empty())
        std::printf(", then median %.1f ms, worst %.1f ms of %zu", bench::median(times), bench::maximum(times),
                    times.size());
    std::printf("\n");
    return 0;
}
