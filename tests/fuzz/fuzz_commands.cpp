// A byte stream decoded into Save, New and Execute commands with arbitrary box
// texts, run against one sample. After every command the sample must hold
// what the commands promise; only the documented exceptions may escape.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calc/execute.h"
#include "calc/numtext.h"
#include "calc/solver.h"

namespace {

using korvela::Extended;
using korvela::SampleState;
using korvela::Species;

// Aborting is what makes the fuzzer report a crash and keep the input; a message alone would go
// unnoticed.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

bool SameState(const SampleState& a, const SampleState& b) {
    for (Species s : korvela::kAllSpecies) {
        // Plain comparison is enough for the entries: a NaN here counts as a difference, and
        // CheckEntries refuses it anyway.
        if (a.entry(s).amountPpb != b.entry(s).amountPpb ||
            a.entry(s).concentration != b.entry(s).concentration) {
            return false;
        }
    }
    // Compare the estimate bit for bit: a NaN would never equal itself.
    return std::signbit(a.hydrogen) == std::signbit(b.hydrogen) &&
           (a.hydrogen == b.hydrogen || (std::isnan(a.hydrogen) && std::isnan(b.hydrogen))) &&
           (a.ph == b.ph || (std::isnan(a.ph) && std::isnan(b.ph)));
}

void CheckEntries(const SampleState& state) {
    for (Species s : korvela::kAllSpecies) {
        const korvela::SpeciesInfo& info = korvela::Info(s);
        const korvela::SpeciesEntry& e = state.entry(s);
        // The negated form also catches NaN, for which every ordered comparison is false. Minus
        // zero passes >= 0, so its sign is tested separately.
        if (!(e.amountPpb >= 0) || std::signbit(e.amountPpb)) {
            Fail("amount is negative or not a number");
        }
        // A species without a limit skips that test, and an amount exactly at a limit is allowed.
        if ((info.upperLimitPpb && e.amountPpb > *info.upperLimitPpb) ||
            (info.refusedAbovePpb && e.amountPpb > *info.refusedAbovePpb)) {
            Fail("amount above its limit");
        }
        // The comparison is exact, so the grouping and the extended type matter: 1000 ppb becomes
        // 1e-3, then 0.1, then is multiplied by the factor. Folding the constants into 1e-4 could
        // round differently and fail on correct entries.
        if (e.concentration != ((e.amountPpb * 1e-6L) * 100) * info.factor) {
            Fail("concentration is not the product of its amount");
        }
    }
}

// Takes bytes off the front of the input.
struct Reader {
    // Borrowed from the fuzzer and valid only during the call; text() therefore copies what it
    // takes.
    const std::uint8_t* data;
    std::size_t size;

    bool empty() const { return size == 0; }
    // Past the end this gives 0, so a Save cut off after its first byte becomes a Save of an empty
    // text.
    std::uint8_t byte() {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
    std::string text(std::size_t n) {
        n = n < size ? n : size;
        std::string out(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SampleState state;
    // Indexed by the species' number, which must therefore run from 0 to 2 in the order Execute
    // takes its boxes.
    korvela::TextBuffer boxes[3];
    korvela::TextBuffer echoes[3];
    korvela::TextBuffer result("Result =");
    korvela::TextBuffer ph;
    Reader in{data, size};
    int commands = 0;
    // The cap bounds the time spent on one input; bytes after the 64th command are ignored.
    while (!in.empty() && commands++ < 64) {
        const std::uint8_t op = in.byte();
        // The low two bits choose the command and the upper six the species: 5 is a Save (5 & 3 =
        // 1) of species 1 (5 >> 2 = 1). Execute ignores the species.
        const auto s = static_cast<Species>((op >> 2) % 3);
        auto& box = boxes[static_cast<int>(s)];
        switch (op & 3) {
            case 0:
            case 1:
                // The length byte is taken before the text: 50 asks for 2 bytes, and the longest
                // text is 47. Saves lie outside the try below, so an exception from one ends the
                // run.
                box.setText(in.text(in.byte() % 48));
                korvela::SaveSpecies(state, s, box, echoes[static_cast<int>(s)], result);
                break;
            case 2:
                korvela::ResetSpecies(state, s, box, echoes[static_cast<int>(s)], result);
                break;
            default: {
                const SampleState before = state;
                const std::string phBefore = ph.text();
                try {
                    const auto empty = korvela::ExecuteCalculation(state, boxes[0], boxes[1],
                                                                   boxes[2], result, ph);
                    // Tests whether a species was returned, not which one, so species 0 counts as
                    // well.
                    if (empty) {
                        if (!SameState(before, state) || ph.text() != phBefore ||
                            result.text() != "Absent some data " ||
                            !boxes[static_cast<int>(*empty)].text().empty()) {
                            Fail("an Execute with an empty box changed something");
                        }
                    } else if (!std::isfinite(state.ph) ||
                               ph.text() != korvela::FormatFixed(state.ph, 2, 2)) {
                        Fail("the pH box does not hold the finite pH");
                    }
                } catch (const korvela::ArithmeticFault&) {
                    // Unlike the empty-box path, only the pH is compared after an exception, not
                    // the hydrogen estimate.
                    if (ph.text() != phBefore || state.ph != before.ph) {
                        Fail("a fault changed the shown pH");
                    }
                } catch (const korvela::ConvergenceFailure&) {
                    if (ph.text() != phBefore || state.ph != before.ph) {
                        Fail("a failed solve changed the shown pH");
                    }
                }
                break;
            }
        }
        // Reached after caught exceptions too, so a failed Execute may not damage the entries
        // either.
        CheckEntries(state);
    }
    return 0;
}
