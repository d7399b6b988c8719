#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "table/catalogue.h"
#include "table/columns.h"

// What the runs over numpy arrays and over frames share: stopping on Ctrl+C,
// the rows not computed, the check's words as codes.
namespace korvela::python {

namespace py = pybind11;

using Array = py::array_t<double, py::array::c_style>;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Rows computed by one task.
inline constexpr std::size_t kGrain = 2048;

// The rows or elements not computed, for Python: their indices and reasons.
struct RowsNotComputed {
    std::vector<std::size_t> where;
    std::vector<std::string> why;

    void add(std::size_t first, std::vector<table::RowError>& errors) {
        for (table::RowError& error : errors) {
            where.push_back(first + error.row);
            why.push_back(std::move(error.reason));
        }
    }

    // `rows` (ascending) refused for `reasons` whatever their cells gave,
    // their figures blanked by `blank(row)`; `n` rows in all.
    template <typename Blank>
    void refuse(const std::vector<std::size_t>& rows, const std::vector<std::string>& reasons,
                std::size_t n, Blank blank) {
        RowsNotComputed merged;
        std::size_t k = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r] >= n) {
                throw py::value_error("a refused row lies beyond the frame");
            }
            blank(rows[r]);
            for (; k < where.size() && where[k] <= rows[r]; ++k) {
                if (where[k] < rows[r]) {
                    merged.where.push_back(where[k]);
                    merged.why.push_back(std::move(why[k]));
                }
            }
            merged.where.push_back(rows[r]);
            merged.why.push_back(reasons[r]);
        }
        for (; k < where.size(); ++k) {
            merged.where.push_back(where[k]);
            merged.why.push_back(std::move(why[k]));
        }
        *this = std::move(merged);
    }
};

// Lets a computation that let go of the GIL stop on Ctrl+C: the thread that
// started it, which is the one Python runs signal handlers on, looks at the
// signals now and then between blocks (taking the GIL for a moment); once a
// handler raised (KeyboardInterrupt), every block stops, and the exception is
// raised when the computation has ended.
class Interruptible {
public:
    // Between blocks, on any thread, without the GIL: whether to stop.
    bool stopped() {
        if (std::this_thread::get_id() == m_starter && !m_stop.load(std::memory_order_relaxed)) {
            const auto now = std::chrono::steady_clock::now();
            if (now - m_looked >= kEvery) {
                m_looked = now;
                const py::gil_scoped_acquire gil;
                // The exception stays set on this thread until raise().
                if (PyErr_CheckSignals() != 0) {
                    m_stop.store(true, std::memory_order_relaxed);
                }
            }
        }
        return m_stop.load(std::memory_order_relaxed);
    }
    // After the computation, holding the GIL: raises what stopped it.
    void raise() const {
        if (m_stop.load(std::memory_order_relaxed)) {
            throw py::error_already_set();
        }
    }

private:
    static constexpr std::chrono::milliseconds kEvery{20};
    std::thread::id m_starter = std::this_thread::get_id();
    std::chrono::steady_clock::time_point m_looked = std::chrono::steady_clock::now();
    std::atomic<bool> m_stop{false};
};

// A figure the check writes as a word (its verdict, its finding), as pandas'
// categorical codes: the verdicts' places in VERDICTS, the findings' in
// FINDINGS ("none" first); -1 where the row has none.
py::array_t<std::int8_t> WordCodes(const double* figure, std::size_t n, table::Format format);

// Whether a figure is written as a word, and one figure's code.
inline bool IsWord(table::Format format) {
    return format == table::Format::Verdict || format == table::Format::Finding;
}
inline std::int8_t WordCode(double figure, table::Format format) {
    const double offset = format == table::Format::Finding ? -table::kNoFinding : 0;
    return static_cast<std::int8_t>(std::isnan(figure) ? -1 : figure + offset);
}

// The figures of `n` rows as Python takes them: each column's array
// (`arrays[j]`, whose data is `data[j]`), the words' codes in place of a
// verdict's or a finding's figures.
py::list FiguresForPython(std::span<const table::OutputColumn> columns,
                          const std::vector<Array>& arrays, const std::vector<double*>& data,
                          std::size_t n);

}  // namespace korvela::python
