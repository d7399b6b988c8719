// korvela._korvela.run_elements: a calculation over numpy arrays broadcast
// together, each element a row, walked in C order without copying an input
// to the broadcast size, computed without the GIL on every core.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "python/arguments.h"
#include "python/elements.h"
#include "python/runs.h"
#include "table/columns.h"
#include "table/rows.h"

namespace korvela::python {
namespace {

// An input of the numpy functions: one value, or an array of the broadcast
// shape, typically np.broadcast_to's view, whose strides are 0 along the axes
// it is broadcast on, so that no input is copied to the full size.
using Input = py::array_t<double, py::array::forcecast>;

// The inputs over the broadcast shape: each one's strides in elements.
struct Layout {
    std::vector<py::ssize_t> shape;
    std::size_t size = 1;
    std::vector<const double*> data;
    std::vector<std::vector<py::ssize_t>> strides;
};

Layout LayoutOf(const std::vector<py::ssize_t>& shape, const std::vector<Input>& inputs) {
    Layout layout;
    layout.shape = shape;
    for (const py::ssize_t extent : shape) {
        layout.size *= static_cast<std::size_t>(extent);
    }
    for (const Input& input : inputs) {
        layout.data.push_back(input.data());
        std::vector<py::ssize_t>& strides = layout.strides.emplace_back(shape.size(), 0);
        if (input.size() == 1) {
            continue;
        }
        if (static_cast<std::size_t>(input.ndim()) != shape.size()) {
            throw py::value_error("an input is not of the broadcast shape");
        }
        for (std::size_t d = 0; d < shape.size(); ++d) {
            const auto axis = static_cast<py::ssize_t>(d);
            if (input.shape(axis) != shape[d] ||
                input.strides(axis) % static_cast<py::ssize_t>(sizeof(double)) != 0) {
                throw py::value_error("an input is not of the broadcast shape");
            }
            strides[d] =
                shape[d] == 1 ? 0 : input.strides(axis) / static_cast<py::ssize_t>(sizeof(double));
        }
    }
    return layout;
}

// Walks the elements in C order from the `first`, keeping each input's
// offset, as numpy's own iterators do.
class Cursor {
public:
    Cursor(const Layout& layout, std::size_t first)
        : m_layout(layout), m_index(layout.shape.size(), 0), m_offset(layout.data.size(), 0) {
        for (std::size_t d = m_index.size(); d-- > 0;) {
            const auto extent = static_cast<std::size_t>(layout.shape[d]);
            m_index[d] = static_cast<py::ssize_t>(first % extent);
            first /= extent;
        }
        for (std::size_t k = 0; k < m_offset.size(); ++k) {
            for (std::size_t d = 0; d < m_index.size(); ++d) {
                m_offset[k] += m_index[d] * layout.strides[k][d];
            }
        }
    }

    double operator[](std::size_t k) const { return m_layout.data[k][m_offset[k]]; }

    void next() {
        for (std::size_t d = m_index.size(); d-- > 0;) {
            for (std::size_t k = 0; k < m_offset.size(); ++k) {
                m_offset[k] += m_layout.strides[k][d];
            }
            if (++m_index[d] < m_layout.shape[d]) {
                return;
            }
            for (std::size_t k = 0; k < m_offset.size(); ++k) {
                m_offset[k] -= m_layout.strides[k][d] * m_layout.shape[d];
            }
            m_index[d] = 0;
        }
    }

private:
    const Layout& m_layout;
    std::vector<py::ssize_t> m_index;
    std::vector<py::ssize_t> m_offset;
};

// A calculation over every element of the broadcast `shape`, in C order, each
// element a row of the calculation's inputs in the catalogue's order, computed
// by the row code korvela-calc and the frames use. Gives every figure a row
// computes (the check's verdict None, its codes apart), the elements not
// computed as (indices, reasons), and the check's verdicts' codes.
py::tuple RunElements(const std::string& command, bool doseAt25,
                      const std::vector<py::ssize_t>& shape, const std::vector<Input>& inputs,
                      const std::string& compensation, double alpha, double tolerance,
                      const std::string& limits, const std::string& phAt,
                      const std::string& agentText) {
    const table::Calculation calculation = CalculationOf(command);
    const cycle::Agent agent = AgentNamed(agentText);
    const table::Columns columns = table::ColumnsFor(calculation, doseAt25, agent);
    if (inputs.size() != columns.inputs.size()) {
        throw py::value_error("the inputs do not fit the calculation");
    }
    const table::RunSettings context{.limits = LimitsNamed(limits, tolerance),
                                     .phAt = PhAtNamed(phAt),
                                     .compensation = CompensationsNamed(compensation),
                                     .temperature = kNaN,
                                     .alpha = AlphaChecked(alpha),
                                     .agent = agent,
                                     .hints = table::kPythonHints};
    const Layout layout = LayoutOf(shape, inputs);
    const std::size_t n = layout.size;
    const auto figures = columns.figures;
    std::vector<Array> outputs;
    std::vector<double*> results;
    for (std::size_t j = 0; j < figures.size(); ++j) {
        results.push_back(outputs.emplace_back(static_cast<py::ssize_t>(n)).mutable_data());
    }
    std::vector<table::RowError> refused;
    Interruptible interruptible;
    {
        py::gil_scoped_release release;
        std::mutex merge;
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, n, kGrain),
            [&](const tbb::blocked_range<std::size_t>& range) {
                if (interruptible.stopped()) {
                    return;
                }
                std::vector<table::RowError> mine;
                table::Values values{};
                Cursor at(layout, range.begin());
                for (std::size_t i = range.begin(); i != range.end(); ++i, at.next()) {
                    values.fill(kNaN);
                    for (std::size_t k = 0; k < inputs.size(); ++k) {
                        values[k] = at[k];
                    }
                    table::RowAnswer answer = table::AnswerOfNumbers(columns, values, context);
                    const bool computed = answer.outcome == table::RowOutcome::Computed;
                    for (std::size_t j = 0; j < results.size(); ++j) {
                        results[j][i] = computed ? answer.results[columns.placeOf(j)] : kNaN;
                    }
                    if (!computed) {
                        mine.push_back({i, answer.outcome, std::move(answer.error)});
                    }
                }
                if (!mine.empty()) {
                    const std::lock_guard<std::mutex> lock(merge);
                    refused.insert(refused.end(), std::make_move_iterator(mine.begin()),
                                   std::make_move_iterator(mine.end()));
                }
            });
    }
    interruptible.raise();
    std::sort(refused.begin(), refused.end(),
              [](const table::RowError& a, const table::RowError& b) { return a.row < b.row; });
    RowsNotComputed said;
    said.add(0, refused);
    return py::make_tuple(FiguresForPython(figures, outputs, results, n),
                          py::make_tuple(said.where, said.why));
}

}  // namespace

void AddElements(py::module_& m) {
    m.def("run_elements", &RunElements, py::arg("command"), py::arg("dose_at25"), py::arg("shape"),
          py::arg("inputs"), py::arg("compensation"), py::arg("alpha"), py::arg("tolerance"),
          py::arg("limits"), py::arg("ph_at"), py::arg("agent") = "");
}

}  // namespace korvela::python
