/*
 * Matches a calculation's inputs to the columns of a table's header and refuses, with a message
 * for the user, a header that does not fit. FitHeader() gives one position per input, in the order
 * of InputColumns(), and whether a dose's target is at 25 °C. RequireTemperature() and
 * AgentInputProblem() look inputs up in those positions by the same order, so they need the fit
 * made for the same calculation. FirstValues() and ColumnNames() instead read the table's text,
 * each from the header line on, so the stream must stand at its start.
 */
#include "table/header.h"

#include "table/arguments.h"
#include "table/rows.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>

#include "csv/csv.h"

namespace korvela::table {
namespace {

std::string Labelled(std::string_view label, const std::string& problem) {
    return label.empty() ? problem : std::string(label) + ": " + problem;
}

// The header's name for a quantity: the column mapped to it, else its own.
std::string_view MappedName(const std::map<std::string, std::string, std::less<>>& columns,
                            std::string_view name) {
    // The view points into `columns` or at the caller's `name`, so both must outlive it.
    const auto mapped = columns.find(name);
    return mapped != columns.end() ? std::string_view(mapped->second) : name;
}

bool Holds(std::span<const std::string> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A header that is an input's name in other letters ("NH3_ppb"): the names
// are lower case, which a reader of the refusal should be told.
std::string CaseHint(std::span<const std::string> names, std::span<const InputColumn> inputs) {
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out) {
            // tolower() is undefined for a negative char, which a byte of UTF-8 text can be, hence
            // the cast to unsigned first.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return out;
    };
    for (const std::string& name : names) {
        for (const InputColumn& input : inputs) {
            // A name that equals the input's is no slip of case. The first slip found ends the
            // search, so the message carries one hint at most.
            if (name != input.name && lower(name) == input.name) {
                return "; \"" + csv::Printable(name) + "\" would be " + std::string(input.name) +
                       ", in lower case";
            }
        }
    }
    return {};
}

}  // namespace

HeaderFit FitHeader(Calculation calculation, std::span<const std::string> names,
                    const std::map<std::string, std::string, std::less<>>& columns,
                    std::string_view label, const Hints& hints) {
    // Comes before any lookup, so that a mapping to a column the header lacks is refused as such
    // and not as a missing input.
    CheckMapping(calculation, columns, names, label);
    HeaderFit fit;
    if (calculation == Calculation::Dose) {
        const bool ph = Holds(names, MappedName(columns, "ph"));
        const bool ph25 = Holds(names, MappedName(columns, "ph25"));
        if (ph && ph25) {
            throw UsageError(Labelled(label, DoseTargetProblem(ph, ph25)));
        }
        // Must be settled before InputColumns() is called, since it selects which inputs are
        // looked for. With neither column in the header it stays false, and the inputs are those
        // for a target at the sample's temperature.
        fit.doseAt25 = ph25;
    }
    for (const InputColumn& input : InputColumns(calculation, fit.doseAt25)) {
        const std::string_view name = MappedName(columns, input.name);
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != name) {
                continue;
            }
            // The search goes on after a match only to notice a second one. A repeated name that
            // no input reads is passed over here.
            if (found) {
                throw UsageError(Labelled(
                    label, "the column " + csv::Printable(name) + " stands twice in the header"));
            }
            found = i;
        }
        if (!found && input.kind == InputKind::Required) {
            throw MissingColumn(Labelled(
                label,
                std::string(CommandName(calculation)) + " needs a column " + std::string(name) +
                    (calculation == Calculation::Dose ? " (or ph25 for a target at 25 °C)" : "")));
        }
        // Pushed for an absent input too, so that position i belongs to input i in the checks
        // below and in the functions that take the fit.
        fit.positions.push_back(found);
    }
    const auto inputs = InputColumns(calculation, fit.doseAt25);
    for (std::size_t i = 0; i < fit.positions.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            // Two absent inputs compare equal, so the first test keeps them from counting as a
            // shared column. A mapping can make a real clash: sc_us_cm and cc_us_cm both mapped to
            // the header's cell 3 give equal positions and are refused.
            if (fit.positions[i] && fit.positions[i] == fit.positions[j]) {
                throw UsageError(Labelled(
                    label, "the column " + csv::Printable(names[*fit.positions[i]]) +
                               " is read as both " + std::string(inputs[j].name) + " and " +
                               std::string(inputs[i].name) + ": a column is one quantity"));
            }
        }
    }
    // Can hold only where none of the inputs is required, as a missing required one has thrown
    // above.
    if (std::none_of(fit.positions.begin(), fit.positions.end(),
                     [](const std::optional<std::size_t>& p) { return p.has_value(); })) {
        std::string wanted;
        for (std::size_t i = 0; i < inputs.size() && i < 6; ++i) {
            wanted += (i == 0 ? "" : ", ") + std::string(inputs[i].name);
        }
        throw UsageError(Labelled(
            label, "no column of the header is one " + std::string(CommandName(calculation)) +
                       " reads (" + wanted + ", …)" + CaseHint(names, inputs) +
                       ": name the columns so, or map them with " + std::string(hints.columns)));
    }
    return fit;
}

void RequireTemperature(Calculation calculation, const HeaderFit& fit,
                        const ReadingCompensations& compensation, double temperature,
                        const Hints& hints, std::string_view label) {
    // A temperature for the whole run serves every row. Without it a column is enough here; a row
    // whose own cell is empty is found later, by LacksTemperature().
    if (!compensation.any() || !std::isnan(temperature)) {
        return;
    }
    const auto inputs = InputColumns(calculation, fit.doseAt25);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string_view name = inputs[i].name;
        constexpr std::string_view kTemperature = "temperature_c";
        // The pH's own temperature is where the meter was, not the cells':
        // it undoes no reading's compensation.
        const bool readings =
            calculation != Calculation::Check || i != PlaceOf(CheckIn::PhTemperature);
        // Compares the end of the name, so sc_temperature_c counts as well as temperature_c.
        // Without the length test a shorter name would wrap the subtraction and make substr()
        // throw.
        if (fit.positions[i] && readings && name.size() >= kTemperature.size() &&
            name.substr(name.size() - kTemperature.size()) == kTemperature) {
            return;
        }
    }
    throw UsageError(
        Labelled(label, std::string(CommandName(calculation)) +
                            " undoes the readings' compensation at their temperature: it needs a "
                            "column temperature_c (or sc_, cc_, dcc_temperature_c) or " +
                            std::string(hints.temperature)));
}

std::string UnusedTemperature(Calculation calculation, std::span<const std::string> names,
                              const std::map<std::string, std::string, std::less<>>& columns,
                              const ReadingCompensations& compensation, PhAt phAt) {
    if (!TemperatureUnused(calculation, compensation, phAt)) {
        return {};
    }
    // Only the common temperature column is looked for, under the name it is mapped to; a
    // reading's own temperature column is not reported.
    const std::string_view name = MappedName(columns, calculation == Calculation::Check
                                                          ? InputName(CheckIn::Temperature)
                                                          : InputName(ConductivityIn::Temperature));
    return Holds(names, name) ? std::string(name) : std::string();
}

std::vector<std::string> FirstValues(std::istream& in, std::size_t rows) {
    csv::Reader reader(in);
    csv::Record record;
    std::vector<std::string> values;
    if (!reader.next(record)) {
        return values;
    }
    // The header fixes the number of columns: extra cells of a longer row are ignored, and a
    // shorter row fills only the columns it has.
    values.resize(record.fields.size());
    std::size_t unseen = values.size();
    // `unseen` counts the columns still without a value, so reading stops before `rows` once each
    // has one.
    for (std::size_t row = 0; row < rows && unseen > 0 && reader.next(record); ++row) {
        for (std::size_t i = 0; i < values.size() && i < record.fields.size(); ++i) {
            const std::string_view cell = ColumnName(record.fields[i].value);
            if (values[i].empty() && !cell.empty()) {
                values[i] = cell;
                --unseen;
            }
        }
    }
    return values;
}

std::vector<std::string> ColumnNames(std::istream& in) {
    csv::Reader reader(in);
    csv::Record header;
    std::vector<std::string> names;
    if (reader.next(header)) {
        for (const csv::Field& field : header.fields) {
            names.emplace_back(ColumnName(field.value));
        }
    }
    return names;
}

std::string AgentInputProblem(Calculation calculation, const HeaderFit& fit,
                              const cycle::Agent& agent) {
    // The other calculations do not use the agent, so no column can clash with it.
    if (!TakesAgent(calculation)) {
        return {};
    }
    for (std::size_t i = 0; i < agent.count; ++i) {
        const cycle::Solute& solute = cycle::Solutes()[agent.order[i]];
        const auto k = AmountPlace(calculation, solute, fit.doseAt25);
        // `k` is empty for a solute the calculation has no input for. The first solute that
        // clashes is reported and the rest are not looked at.
        if (k && fit.positions[*k]) {
            return AgentSoluteGiven(calculation, agent, solute, GivenAs::Column);
        }
    }
    return {};
}

}  // namespace korvela::table
