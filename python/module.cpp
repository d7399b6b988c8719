// korvela._korvela: the cycle chemistry for the korvela package. The Python
// side (korvela/__init__.py, frame.py) checks and broadcasts the arguments;
// the runs live beside this file, one job each (the arguments, the array
// runs, the frame runs, the summaries, reading exports, writing results), and
// this one adds them to the module with the words the package's types spell.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <tbb/global_control.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cycle/chemistry.h"
#include "cycle/compensation.h"
#include "python/arguments.h"
#include "python/csvwriting.h"
#include "python/elements.h"
#include "python/exportreading.h"
#include "python/frames.h"
#include "python/runs.h"
#include "python/summaries.h"
#include "table/arguments.h"
#include "table/catalogue.h"
#include "table/rows.h"

namespace py = pybind11;
namespace cycle = korvela::cycle;

namespace {

namespace table = korvela::table;
using korvela::python::AgentNamed;
using korvela::python::CalculationOf;
using korvela::python::CompensationsNamed;
using korvela::python::PhAtNamed;

// The columns a calculation reads, as (name, field), in the order its inputs
// are given; and every figure it computes, as (name, field, written): those
// written to a file first, then those only the array functions return. How
// an input without a value is taken is the rows' code's to decide.
py::tuple Columns(const std::string& command, bool doseAt25, const std::string& agentText) {
    const table::Calculation calculation = CalculationOf(command);
    const table::Columns columns = table::ColumnsFor(calculation, doseAt25, AgentNamed(agentText));
    py::list inputs;
    for (const table::InputColumn& c : table::InputColumns(calculation, doseAt25)) {
        inputs.append(py::make_tuple(std::string(c.name), std::string(table::FieldName(c))));
    }
    py::list figures;
    const std::size_t written = columns.outputs.size();
    const auto all = columns.figures;
    for (std::size_t j = 0; j < all.size(); ++j) {
        figures.append(py::make_tuple(std::string(all[j].name),
                                      std::string(table::FieldName(all[j])), j < written));
    }
    return py::make_tuple(inputs, figures);
}

// What the array functions say of a temperature given that readings taken
// as 25 °C values leave unused, as the command says it; "" where it is used
// (the arrays' from-conductivity gives the pH at it).
std::string UnusedTemperatureOfArrays(const std::string& command, const std::string& compensation,
                                      const std::string& phAt) {
    const table::Calculation calculation = CalculationOf(command);
    if (!table::TemperatureUnused(calculation, CompensationsNamed(compensation), PhAtNamed(phAt),
                                  /*phAtTemperature=*/true)) {
        return {};
    }
    return table::UnusedTemperatureNote(table::kPythonHints.temperature, table::kPythonHints);
}

}  // namespace

PYBIND11_MODULE(_korvela, m) {
    m.doc() = "The cycle chemistry over flat float64 arrays; use the korvela package.";
    m.attr("__version__") = KORVELA_VERSION;
    m.def("columns", &Columns, py::arg("command"), py::arg("dose_at25") = false,
          py::arg("agent") = "");
    m.def("unused_temperature", &UnusedTemperatureOfArrays, py::arg("command"),
          py::arg("compensation"), py::arg("ph_at"));
    // A missing column is korvela.ColumnError, defined with the package (it
    // is a KeyError and a ValueError at once), looked up when first raised.
    // pybind11 hands the exception over by value.
    py::register_exception_translator(
        [](std::exception_ptr raised) {  // NOLINT(performance-unnecessary-value-param)
            try {
                if (raised) {
                    std::rethrow_exception(raised);
                }
            } catch (const table::MissingColumn& e) {
                const py::object error = py::module_::import("korvela").attr("ColumnError");
                PyErr_SetString(error.ptr(), e.what());
            }
        });
    korvela::python::AddArguments(m);
    korvela::python::AddElements(m);
    korvela::python::AddFrames(m);
    korvela::python::AddSummaries(m);
    AddExportReading(m);
    AddCsvWriting(m);
    // At most `threads` threads for the computing while it lives: a limit
    // held by each caller, the lowest of them applying.
    py::class_<tbb::global_control>(m, "ThreadLimit")
        // More threads than any machine has cores would only take memory
        // (a billion killed the interpreter): refused by the name given.
        .def(py::init([](const py::int_& given, const std::string& name) {
                 constexpr long long kMostThreads = 1024;
                 int overflow = 0;
                 const long long threads = PyLong_AsLongLongAndOverflow(given.ptr(), &overflow);
                 if (overflow != 0 || threads < 1 || threads > kMostThreads) {
                     throw py::value_error(
                         name + ": 1 or more, up to " + std::to_string(kMostThreads) + ", not " +
                         py::str(static_cast<const py::handle&>(given)).cast<std::string>());
                 }
                 return std::make_unique<tbb::global_control>(
                     tbb::global_control::max_allowed_parallelism,
                     static_cast<std::size_t>(threads));
             }),
             py::arg("threads"), py::arg("name") = "threads");
    // For tests: the most steps a solve may take, so that one fails; 0
    // restores the default.
    m.def("_set_solve_step_limit", &cycle::SetSolveStepLimit, py::arg("steps"));
    py::list verdicts;
    for (const table::Verdict verdict : table::kVerdicts) {
        verdicts.append(std::string(table::VerdictName(verdict)));
    }
    m.attr("VERDICTS") = py::tuple(verdicts);
    py::list findings;
    findings.append(std::string(table::FindingName(table::kNoFinding)));
    for (const std::string_view name : table::FindingNames()) {
        findings.append(std::string(name));
    }
    // The words of the check's finding column, "none" first.
    m.attr("FINDINGS") = py::tuple(findings);
    py::list compensations;
    for (const cycle::CompensationChoice& choice : cycle::kCompensations) {
        compensations.append(py::make_tuple(std::string(choice.word), std::string(choice.name)));
    }
    // The words compensation= takes, each with its name; the first the
    // default, the readings at 25 °C.
    m.attr("COMPENSATIONS") = py::tuple(compensations);
    m.attr("DEFAULT_ALPHA") = cycle::kDefaultAlpha;
    // The words the package's Literal types spell, from their owners here,
    // so that a test can hold the two together.
    const auto words = [](const auto& list) {
        py::list out;
        for (const auto& word : list) {
            out.append(std::string(word));
        }
        return py::tuple(out);
    };
    m.attr("AGENTS") = words(cycle::AgentWordList());
    m.attr("PH_AT") = words(table::kPhAtWords);
    m.attr("READINGS") = words(table::kReadingWords);
    // The amines beside ammonia and the organic acids, each solute's key,
    // in the order of the records.
    std::vector<std::string_view> amines;
    std::vector<std::string_view> acids;
    for (const cycle::Solute& solute : cycle::Solutes()) {
        if (table::IsFurtherSolute(solute)) {
            (solute.kind == cycle::SoluteKind::Acid ? acids : amines).push_back(solute.key);
        }
    }
    m.attr("AMINES") = words(amines);
    m.attr("ORGANIC_ACIDS") = words(acids);
    // The check's default tolerance, korvela-calc's and the windows'.
    m.attr("PH_TOLERANCE") = korvela::table::kPhTolerance;
}
