#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

// A frozen pH meter: one value to its last digit, row after row, for the
// limits' frozen time, while the water it should show moved. A working
// meter's last digit moves within minutes; one that stands still while the
// conductivities' pH moved clearly shows no sample. A historian that stores
// the pH with a deadband repeats one value too, but only while the water
// hardly changes: its stands are no fault. A stand found frozen is frozen
// from its first row. The rows come in the file's order, oldest or newest
// first: a stand is the same either way.
namespace korvela::table {

// One row's meter as the watch takes it: where the row is (its line, or its
// place among a frame's rows), the measured pH, its time in seconds and the
// pH the conductivities give; NaN for what the row has none of.
struct MeterReading {
    std::size_t row = 0;
    double ph = std::numeric_limits<double>::quiet_NaN();
    double seconds = std::numeric_limits<double>::quiet_NaN();
    double calculatedPh = std::numeric_limits<double>::quiet_NaN();
};

// A stand of one value as far as it has been watched: what a run over a
// part of the rows hands to the run over the next part, so that a stand
// across their border is judged as one.
struct MeterStand {
    double ph = std::numeric_limits<double>::quiet_NaN();  // NaN: none open
    double firstSeconds = 0;
    double lastSeconds = 0;
    double leastCalculated = std::numeric_limits<double>::infinity();
    double greatestCalculated = -std::numeric_limits<double>::infinity();
    bool frozen = false;  // found frozen already
};

class FrozenMeterWatch {
public:
    // A frozen row and how long its stand had stood when it was found, in
    // minutes (at least the frozen time).
    using Frozen = std::function<void(std::size_t row, double stoodMinutes)>;

    // `frozenMinutes` (0: not looked for) and `change`, the least move of
    // the calculated pH over a stand that makes it frozen, from the limits.
    // Readings further apart than a quarter of the frozen time show nothing
    // of what the meter did between them, so they make no stand.
    FrozenMeterWatch(double frozenMinutes, double change);

    // The next reading, in the rows' order. A reading without a pH or a
    // time neither ends a stand nor adds to it (a lost reading is not a
    // change of reading). Rows found frozen, this one or earlier ones of its
    // stand, are told to `frozen`, each once.
    void add(const MeterReading& reading, const Frozen& frozen);

    // The first row still undecided: of a stand open and not yet found
    // frozen. Rows before it are decided; none is undecided with NaN's row,
    // kNoRow.
    static constexpr std::size_t kNoRow = std::numeric_limits<std::size_t>::max();
    std::size_t undecidedFrom() const;

    // The stand open now, to go on with in the next part of the rows; and
    // one to go on from, before the first reading.
    MeterStand stand() const { return m_stand; }
    void continueFrom(const MeterStand& stand) { m_stand = stand; }

    // Where the rows after the last one begin with `next` (the next part's
    // first stand, as watched there): the open stand judged as one with it.
    void joinNext(const MeterStand& next, const Frozen& frozen);

    // Whether `earlier`, a part's last stand, and `later`, the next part's
    // first, are one stand that is frozen, though `later` alone was not:
    // the parts' rows then need watching again, as one.
    bool joinFreezes(const MeterStand& earlier, const MeterStand& later) const;

private:
    bool frozen(const MeterStand& stand) const;
    bool joins(const MeterStand& earlier, const MeterStand& later) const;
    void release(const Frozen& frozenRow);

    double m_frozenSeconds;
    double m_gapSeconds;
    double m_change;
    MeterStand m_stand;
    std::vector<std::size_t> m_pending;  // the open stand's rows, not yet decided
};

}  // namespace korvela::table
