#include "cli/interrupt.h"

#include <csignal>

namespace korvela::cli {
namespace {

// Lock-free, so the handler may set them.
std::atomic<bool> gStop{false};
std::atomic<int> gSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

struct sigaction gOldInt {};
struct sigaction gOldTerm {};

extern "C" void OnSignal(int signal) {
    gSignal.store(signal);
    gStop.store(true);
}

}  // namespace

Interrupts::Interrupts() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The run sees the request between blocks of rows (a read waiting on a
    // pipe goes on until input comes or ends).
    sigaction(SIGTERM, &action, &gOldTerm);
    // A second Ctrl+C is not caught: it ends the program at once. A second
    // SIGTERM is the same request again (GNU timeout sends one to the
    // program and one to its process group), so it stays caught.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &gOldInt);
}

Interrupts::~Interrupts() {
    sigaction(SIGINT, &gOldInt, nullptr);
    sigaction(SIGTERM, &gOldTerm, nullptr);
}

const std::atomic<bool>* Interrupts::stop() const {
    return &gStop;
}

int Interrupts::signal() const {
    return gSignal.load();
}

}  // namespace korvela::cli
