#pragma once

#include <atomic>

// Ctrl+C and SIGTERM during a file run: the run stops reading, finishes the
// rows in hand and says how far it got, rather than die with a shorter output
// that looks finished. A second signal ends the program at once.
namespace korvela::cli {

class Interrupts {
public:
    Interrupts();
    ~Interrupts();
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

    // Set when a signal came; a run polls it.
    const std::atomic<bool>* stop() const;
    // The signal that came, 0 for none.
    int signal() const;
};

}  // namespace korvela::cli
