// korvela._korvela's parts of a run's summary, counted as korvela-calc
// counts them: outcomes, verdicts, the deviations' quantiles and histograms,
// and the fields in the command's order.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "python/runs.h"
#include "python/summaries.h"
#include "table/catalogue.h"
#include "table/deviations.h"
#include "table/rows.h"
#include "table/summaryjson.h"

namespace korvela::python {
namespace {

// How many of a check's verdicts, given as their words (None or NA where a
// row has none), are high, low and meter faults, as the command counts them.
py::dict CountVerdicts(const py::array& verdicts) {
    const py::array objects = py::array::ensure(verdicts, py::array::c_style);
    if (objects.dtype().kind() != 'O' || objects.ndim() != 1) {
        throw py::type_error("the verdicts are needed as a 1-d object array");
    }
    std::array<std::uint64_t, std::size(table::kVerdicts)> counts{};
    auto* const* cells = static_cast<PyObject* const*>(objects.data());
    for (py::ssize_t i = 0; i < objects.size(); ++i) {
        if (!PyUnicode_Check(cells[i])) {
            continue;
        }
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(cells[i], &size);
        if (utf8 == nullptr) {
            throw py::error_already_set();
        }
        const std::string_view word(utf8, static_cast<std::size_t>(size));
        for (const table::Verdict verdict : table::kVerdicts) {
            if (table::VerdictName(verdict) == word) {
                ++counts.at(static_cast<std::size_t>(table::VerdictCode(verdict)));
            }
        }
    }
    const auto of = [&counts](table::Verdict verdict) {
        return counts.at(static_cast<std::size_t>(table::VerdictCode(verdict)));
    };
    py::dict said;
    said["high"] = of(table::Verdict::High);
    said["low"] = of(table::Verdict::Low);
    said["faults"] = of(table::Verdict::Fault);
    return said;
}

// The summary's fields in the command's order.
std::vector<std::string> SummaryFields() {
    return {std::begin(table::kSummaryFields), std::end(table::kSummaryFields)};
}

// How many of a result's rows were computed, missing, refused and unsolved,
// told from their error cells as the rows' code wrote them.
py::dict CountOutcomes(const py::array& errors) {
    std::array<std::uint64_t, 5> counts{};
    const py::array objects = py::array::ensure(errors, py::array::c_style);
    if (objects.dtype().kind() != 'O' || objects.ndim() != 1) {
        throw py::type_error("the error column is needed as a 1-d object array");
    }
    auto* const* cells = static_cast<PyObject* const*>(objects.data());
    for (py::ssize_t i = 0; i < objects.size(); ++i) {
        std::string_view text;
        if (PyUnicode_Check(cells[i])) {
            Py_ssize_t size = 0;
            const char* utf8 = PyUnicode_AsUTF8AndSize(cells[i], &size);
            if (utf8 == nullptr) {
                throw py::error_already_set();
            }
            text = std::string_view(utf8, static_cast<std::size_t>(size));
        }
        ++counts.at(static_cast<std::size_t>(table::OutcomeOfError(text)));
    }
    py::dict said;
    said["computed"] = counts[static_cast<std::size_t>(table::RowOutcome::Computed)];
    said["missing"] = counts[static_cast<std::size_t>(table::RowOutcome::Missing)];
    said["refused"] = counts[static_cast<std::size_t>(table::RowOutcome::Refused)];
    said["unsolved"] = counts[static_cast<std::size_t>(table::RowOutcome::Unsolved)];
    said["out_of_range"] = counts[static_cast<std::size_t>(table::RowOutcome::OutOfRange)];
    return said;
}

// The median and 95th percentile of the check's deviations as korvela-calc's
// summary gives them: to 1e-4 pH, NaN for none.
std::pair<double, double> DeviationQuantiles(const Array& deviations) {
    korvela::table::Deviations counted;
    const double* d = deviations.data();
    for (py::ssize_t i = 0; i < deviations.size(); ++i) {
        if (!std::isnan(d[i])) {
            counted.add(d[i]);
        }
    }
    return {counted.quantile(0.5), counted.quantile(0.95)};
}

// The deviations counted as korvela-calc's summary counts them, in its bins
// of 1e-4 pH: the bins that hold any (in those units) and how many each, so
// that parts of a run (a Dask partition each) are summed into its whole.
py::tuple DeviationHistogram(const Array& deviations) {
    std::map<long, std::uint64_t> bins;
    const double* d = deviations.data();
    for (py::ssize_t i = 0; i < deviations.size(); ++i) {
        if (!std::isnan(d[i])) {
            ++bins[table::Deviations::BinOf(d[i])];
        }
    }
    std::vector<std::int64_t> where;
    std::vector<std::uint64_t> counts;
    for (const auto& [bin, count] : bins) {
        where.push_back(bin);
        counts.push_back(count);
    }
    return py::make_tuple(
        py::array_t<std::int64_t>(static_cast<py::ssize_t>(where.size()), where.data()),
        py::array_t<std::uint64_t>(static_cast<py::ssize_t>(counts.size()), counts.data()));
}

// The median and 95th percentile of deviations counted in bins.
std::pair<double, double> HistogramQuantiles(
    const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& bins,
    const py::array_t<std::uint64_t, py::array::c_style | py::array::forcecast>& counts) {
    if (bins.size() != counts.size()) {
        throw py::value_error("a count is needed for every bin");
    }
    table::Deviations counted;
    for (py::ssize_t i = 0; i < bins.size(); ++i) {
        counted.addBin(static_cast<long>(bins.data()[i]), counts.data()[i]);
    }
    return {counted.quantile(0.5), counted.quantile(0.95)};
}

}  // namespace

void AddSummaries(py::module_& m) {
    m.def("count_outcomes", &CountOutcomes, py::arg("errors"));
    m.def("count_verdicts", &CountVerdicts, py::arg("verdicts"));
    m.def("summary_fields", &SummaryFields);
    m.def("deviation_quantiles", &DeviationQuantiles, py::arg("deviations"));
    m.def("deviation_histogram", &DeviationHistogram, py::arg("deviations"));
    m.def("histogram_quantiles", &HistogramQuantiles, py::arg("bins"), py::arg("counts"));
}

}  // namespace korvela::python
