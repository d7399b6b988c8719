// How korvela-calc prints a single calculation for people.
#include "cli/printing.h"

#include <cmath>

#include <cstddef>
#include <iostream>

#include "csv/numbers.h"
#include "cycle/compensation.h"
#include "cycle/solutes.h"
#include "table/catalogue.h"

namespace korvela::cli {
namespace {

// Prints a single calculation's figures to standard output and builds the pieces of text its
// headings use. The figures pass through Line(), which pads the label to a fixed column, while
// At(), Grouped(), Besides() and HowShown() only return text for the caller to place. The padding
// relies on DisplayWidth, which counts UTF-8 characters by leaving out continuation bytes, those
// whose top two bits are 10. Counting bytes instead would shift each line whose label holds a "°".
std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) {
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return width;
}

}  // namespace

void Line(std::string_view label, const std::string& value, std::string_view unit) {
    constexpr std::size_t kLabelWidth = 14;
    // A label as wide as the column or wider ("linear 1.75 %/°C") is kept
    // apart from its figure by one blank.
    const std::size_t width = DisplayWidth(label);
    // "pH at 25 °C" is 11 characters and gets 3 blanks; by its 12 bytes it would get 2 and stand
    // one column too far left.
    std::cout << "  " << label << std::string(width < kLabelWidth ? kLabelWidth - width : 1, ' ')
              << value;
    if (!unit.empty()) {
        std::cout << ' ' << unit;
    }
    std::cout << '\n';
}

std::string At(double temperatureC) {
    return "at " + csv::FormatGeneral(temperatureC) + " °C";
}

std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // The position is signed because a number of one or two digits starts below 0, where an
    // unsigned one would wrap round. Going from the right keeps the positions still to come valid:
    // 270336 gets its comma at 3, then at is 0 and the loop ends, so none is put in front.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

std::string Besides(const cycle::Amounts& a) {
    std::string text;
    for (const cycle::Solute& solute : cycle::Solutes()) {
        const double ppb = a.*solute.ppb;
        // NaN marks an amount not measured and compares unequal to 0, so it needs its own test.
        // Each entry brings its own leading comma, which lets the result be appended to a heading
        // as it is.
        if ((solute.kind == cycle::SoluteKind::Strong || table::IsFurtherSolute(solute)) &&
            ppb != 0 && !std::isnan(ppb)) {
            text += ", " + std::string(solute.name) + ' ' + csv::FormatGeneral(ppb) + " ppb";
        }
    }
    return text;
}

void ConductivityLines(const cycle::Conductivities& at25, const cycle::Conductivities& atT,
                       double t) {
    using csv::FormatSignificant;
    Line("SC at 25 °C", FormatSignificant(at25.sc, 4), "µS/cm");
    Line("CC at 25 °C", FormatSignificant(at25.cc, 4), "µS/cm");
    Line("DCC at 25 °C", FormatSignificant(at25.dcc, 4), "µS/cm");
    // Above 100 °C no analyser cell measures: no conductivity there.
    if (t != cycle::kReferenceTemperatureC && t <= cycle::kMaxCellTemperatureC) {
        Line("SC " + At(t), FormatSignificant(atT.sc, 4), "µS/cm");
        Line("CC " + At(t), FormatSignificant(atT.cc, 4), "µS/cm");
        Line("DCC " + At(t), FormatSignificant(atT.dcc, 4), "µS/cm");
    }
}

void PhLine(double t, double ph, double phNeutral) {
    // Above 100 °C, where neutral water's pH is far from 7, it stands beside.
    if (t > cycle::kMaxCellTemperatureC) {
        Line("pH " + At(t), csv::FormatPh(ph) + ", neutral " + csv::FormatPh(phNeutral));
    } else {
        Line("pH " + At(t), csv::FormatPh(ph));
    }
}

void ExtrapolatedLine(double aboveC, double temperatureC) {
    if (const std::string text = cycle::ExtrapolatedText(aboveC, temperatureC); !text.empty()) {
        std::cout << "  " << text << '\n';
    }
}

void AgentLines(const cycle::Agent& agent, const cycle::Amounts& amounts,
                const std::string& suffix) {
    for (std::size_t i = 0; i < agent.count; ++i) {
        // agent.order holds places in Solutes(), and only its first agent.count entries are read.
        // The solute's member pointer then picks its amount.
        const cycle::Solute& solute = cycle::Solutes()[agent.order[i]];
        Line(std::string(solute.name) + suffix, csv::FormatSignificant(amounts.*solute.ppb, 4),
             "ppb");
    }
}

std::string HowShown(const table::ReadingCompensations& how) {
    using cycle::CompensationName;
    // One word stands for all three only when they agree; otherwise each reading is named, even if
    // two of them are alike.
    if (how.sc == how.cc && how.cc == how.dcc) {
        return CompensationName(how.sc);
    }
    return "sc=" + CompensationName(how.sc) + ",cc=" + CompensationName(how.cc) +
           ",dcc=" + CompensationName(how.dcc);
}

}  // namespace korvela::cli
