// The package's keyword arguments read as korvela-calc reads its options.
#include "python/arguments.h"

#include <pybind11/stl.h>

#include <cmath>

#include "csv/encoding.h"
#include "cycle/compensation.h"
#include "table/arguments.h"

namespace py = pybind11;

namespace korvela::python {

table::Calculation CalculationOf(const std::string& command) {
    const auto calculation = table::CalculationNamed(command);
    if (!calculation) {
        throw py::value_error("no calculation " + command);
    }
    return *calculation;
}

table::ReadingCompensations CompensationsNamed(const std::string& text) {
    std::string problem;
    const auto how = table::ReadingCompensationsNamed(text, &problem);
    if (!how) {
        throw py::value_error("compensation: " + problem);
    }
    return *how;
}

cycle::Limits LimitsNamed(const std::string& path, double tolerance) {
    const cycle::Result<cycle::Limits> limits =
        path.empty() ? cycle::UserLimits() : cycle::ReadLimitsFile(path);
    if (!limits) {
        throw py::value_error("limits: " + limits.refusal().reason);
    }
    cycle::Limits chosen = *limits;
    if (!std::isnan(tolerance)) {
        chosen.setTolerance(tolerance);
    }
    return chosen;
}

cycle::Agent AgentNamed(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const cycle::Result<cycle::Agent> agent = cycle::ParseAgent(text);
    if (!agent) {
        throw py::value_error(agent.refusal().reason);
    }
    return *agent;
}

// ValueError, in the command's words, where a solute of the agent is among
// `given` (the keys of the amounts given): the calculation gives it.
void AgentGiven(const std::string& command, const std::string& text,
                const std::vector<std::string>& given) {
    const std::string problem = table::AgentSolutesGiven(CalculationOf(command), AgentNamed(text),
                                                         given, table::GivenAs::Keyword);
    if (!problem.empty()) {
        throw py::value_error(problem);
    }
}

// ValueError, in the command's words, for a tolerance no deviation is judged by.
void CheckTolerance(double tolerance) {
    if (const std::string problem = table::ToleranceProblem(tolerance); !problem.empty()) {
        throw py::value_error("tolerance: " + problem);
    }
}

double AlphaChecked(double alpha) {
    if (const std::string problem = cycle::AlphaProblem(alpha); !problem.empty()) {
        throw py::value_error("alpha: " + problem);
    }
    return alpha;
}

table::PhAt PhAtNamed(const std::string& where) {
    if (const auto at = table::PhAtNamed(where)) {
        return *at;
    }
    throw py::value_error("ph_at: \"" + std::string(table::kPhAtWords[0]) + "\" or \"" +
                          std::string(table::kPhAtWords[1]) + "\", not \"" + where + "\"");
}

csv::DecimalSign SignNamed(const std::string& decimal) {
    const csv::DecimalSign sign = csv::DecimalSignNamed(decimal);
    if (sign == csv::DecimalSign::Undecided && !decimal.empty()) {
        throw py::value_error("decimal: \",\" or \".\", not \"" + decimal + "\"");
    }
    return sign;
}

// TypeError, in the command's words, where dose's target is given twice or
// not at all.
void CheckDoseTarget(bool ph, bool ph25) {
    if (const std::string problem = table::DoseTargetProblem(ph, ph25); !problem.empty()) {
        throw py::type_error(problem);
    }
}

void AddArguments(py::module_& m) {
    m.def("check_dose_target", &CheckDoseTarget, py::arg("ph"), py::arg("ph25"));
    m.def("agent_given", &AgentGiven, py::arg("command"), py::arg("agent"), py::arg("given"));
    m.def("check_tolerance", &CheckTolerance, py::arg("tolerance"));
    // The refusals of an encoding, in the command's words; Python's codecs
    // say which it knows.
    m.def("unknown_encoding", &csv::UnknownEncoding, py::arg("option"), py::arg("name"));
    m.def("not_ascii_encoding", &csv::NotAsciiEncoding, py::arg("option"), py::arg("name"));
}

}  // namespace korvela::python
