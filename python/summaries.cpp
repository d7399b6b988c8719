// korvela._korvela's parts of a run's summary, counted as korvela-calc
// counts them: outcomes, verdicts, the deviations' quantiles and histograms,
// and the fields in the command's order.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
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

// A check's code of a finding given as its word (None, NA or "none": no
// finding).
int FindingCodeOf(PyObject* cell, const std::vector<std::string_view>& names) {
    if (!PyUnicode_Check(cell)) {
        return table::kNoFinding;
    }
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(cell, &size);
    if (utf8 == nullptr) {
        throw py::error_already_set();
    }
    const std::string_view word(utf8, static_cast<std::size_t>(size));
    const auto at = std::find(names.begin(), names.end(), word);
    return at == names.end() ? table::kNoFinding : static_cast<int>(at - names.begin());
}

// The rows of each finding at each level and of each instrument's, as the
// command counts them, from a check's columns (words, and levels as
// numbers): arrays that parts of a run (a Dask partition each) are summed by.
py::tuple CountFindings(const py::array& findings, const Array& levels,
                        const py::array& instruments) {
    const py::array words = py::array::ensure(findings, py::array::c_style);
    const py::array apart = py::array::ensure(instruments, py::array::c_style);
    if (words.dtype().kind() != 'O' || apart.dtype().kind() != 'O' || words.ndim() != 1 ||
        words.size() != levels.size() || apart.size() != levels.size()) {
        throw py::type_error("the findings, levels and instruments as 1-d arrays of one length");
    }
    const std::vector<std::string_view> names = table::FindingNames();
    table::FindingCounts counts;
    auto* const* finding = static_cast<PyObject* const*>(words.data());
    auto* const* instrument = static_cast<PyObject* const*>(apart.data());
    for (py::ssize_t i = 0; i < levels.size(); ++i) {
        counts.add(FindingCodeOf(finding[i], names), levels.data()[i],
                   FindingCodeOf(instrument[i], names));
    }
    py::array_t<std::uint64_t> rows(static_cast<py::ssize_t>(cycle::kDiagnoses * 3));
    py::array_t<std::uint64_t> instrumentRows(static_cast<py::ssize_t>(cycle::kDiagnoses));
    for (std::size_t d = 0; d < cycle::kDiagnoses; ++d) {
        for (std::size_t l = 0; l < 3; ++l) {
            rows.mutable_data()[d * 3 + l] = counts.rows[d][l];
        }
        instrumentRows.mutable_data()[d] = counts.instruments[d];
    }
    return py::make_tuple(rows, instrumentRows);
}

// The counts above as the summary lists them, the command's findings and
// instruments.
py::tuple ListedFindingsOf(const py::array_t<std::uint64_t>& rows,
                           const py::array_t<std::uint64_t>& instruments) {
    if (rows.size() != static_cast<py::ssize_t>(cycle::kDiagnoses * 3) ||
        instruments.size() != static_cast<py::ssize_t>(cycle::kDiagnoses)) {
        throw py::value_error("the counts of count_findings");
    }
    table::FindingCounts counts;
    for (std::size_t d = 0; d < cycle::kDiagnoses; ++d) {
        for (std::size_t l = 0; l < 3; ++l) {
            counts.rows[d][l] = rows.data()[d * 3 + l];
        }
        counts.instruments[d] = instruments.data()[d];
    }
    py::list findings;
    for (const table::FindingRows& f : table::ListedFindings(counts)) {
        py::dict one;
        one["finding"] = std::string(table::FindingName(f.diagnosis));
        one["level"] = f.level;
        one["rows"] = f.rows;
        findings.append(one);
    }
    py::list apart;
    for (const table::FindingRows& f : table::ListedInstruments(counts)) {
        py::dict one;
        one["finding"] = std::string(table::FindingName(f.diagnosis));
        one["rows"] = f.rows;
        apart.append(one);
    }
    return py::make_tuple(findings, apart);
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
    m.def("count_findings", &CountFindings, py::arg("findings"), py::arg("levels"),
          py::arg("instruments"));
    m.def("listed_findings", &ListedFindingsOf, py::arg("rows"), py::arg("instruments"));
    m.def("deviation_quantiles", &DeviationQuantiles, py::arg("deviations"));
    m.def("deviation_histogram", &DeviationHistogram, py::arg("deviations"));
    m.def("histogram_quantiles", &HistogramQuantiles, py::arg("bins"), py::arg("counts"));
}

}  // namespace korvela::python
