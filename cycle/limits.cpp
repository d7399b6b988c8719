#include "cycle/limits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "cycle/chemistry.h"
#include "cycle/figures.h"

namespace korvela::cycle {

using detail::FigureText;

namespace {

// No value is above infinity, so a level left here is never reached: with a normal of 2 alone,
// 1000 is still level 1.
constexpr double kNone = std::numeric_limits<double>::infinity();

constexpr std::array<std::string_view, kQuantities> kNames = {
    "cc_us_cm", "dcc_us_cm", "na_ppb",       "cl_ppb",
    "so4_ppb",  "co2_ppb",   "ph_deviation", "organic_acids_ppb"};
constexpr std::string_view kAccuracyName = "accuracy_percent";
constexpr std::string_view kFrozenName = "ph_frozen_minutes";
constexpr std::string_view kMergeName = "merge_minutes";
constexpr std::string_view kFrozenChangeName = "ph_frozen_change";
constexpr std::string_view kBackgroundName = "organic_background_ppb";

// The lines that set one number: what each takes and where it goes.
struct Setting {
    std::string_view name;
    double Limits::*field;
    double scale;  // from the file's unit
    double below;  // the value must be under it
    std::string_view takes;
};
constexpr double kNoBound = std::numeric_limits<double>::infinity();
constexpr std::array<Setting, 5> kSettings = {{
    {kAccuracyName, &Limits::accuracy, 0.01, 100, "one percentage below 100"},
    {kFrozenName, &Limits::phFrozenMinutes, 1, kNoBound,
     "one number of minutes (0: not looked for)"},
    {kFrozenChangeName, &Limits::phFrozenChange, 1, 14,
     "one change of pH below 14, which the calculated pH moves over a frozen meter's stand"},
    {kMergeName, &Limits::mergeMinutes, 1, kNoBound, "one number of minutes"},
    {kBackgroundName, &Limits::organicBackgroundPpb, 1, kNoBound,
     "one amount, ppb as acetate (0: none)"},
}};

std::string AcceptedNames() {
    std::string names;
    for (const std::string_view name : kNames) {
        names += std::string(name) + ", ";
    }
    for (const Setting& setting : kSettings) {
        names += std::string(setting.name) + (&setting == &kSettings.back() ? "" : ", ");
    }
    return names;
}

// The DCC of chloride, ppb, as hydrochloric acid in pure water at 25 °C.
double DccOfChloride(double clPpb) {
    if (!std::isfinite(clPpb)) {
        return clPpb;
    }
    Amounts acid;
    acid.clPpb = clPpb;
    return Sample(acid).at25.dcc;
}

// The chloride whose DCC that is; the DCC must be above pure water's.
double ChlorideOfDcc(double dccUsCm) {
    if (!std::isfinite(dccUsCm)) {
        return dccUsCm;
    }
    // The DCC grows with the chloride: bisected to a relative 1e-9.
    double low = 0;
    double high = 1;
    while (DccOfChloride(high) < dccUsCm) {
        high *= 2;
    }
    for (int step = 0; step < 200 && high - low > 1e-9 * high; ++step) {
        const double middle = (low + high) / 2;
        (DccOfChloride(middle) < dccUsCm ? low : high) = middle;
    }
    return (low + high) / 2;
}

Levels Mapped(const Levels& levels, double (*map)(double)) {
    return {map(levels.normal), map(levels.level2), map(levels.level3)};
}

// A number as a limits file writes it: a decimal point, no thousands.
bool ReadNumber(const std::string& word, double& value) {
    std::istringstream in(word);
    // A stream starts with the global locale, which may want a decimal comma; the classic one
    // reads "0.2" the same everywhere.
    in.imbue(std::locale::classic());
    in >> value;
    // The whole word must be used up: "4%" stops at the percent sign and fails. The stream is
    // tested first because peeking at its end can set the fail bit.
    return in && in.peek() == std::char_traits<char>::eof() && std::isfinite(value);
}

Result<Levels> LevelsOf(const std::vector<double>& values, const std::string& where) {
    if (values.empty() || values.size() > 3) {
        return Refused(where +
                       ": a normal value and up to two more, where action levels 2 and "
                       "3 begin, are needed");
    }
    Levels levels{values[0], kNone, kNone};
    if (values.size() > 1) {
        levels.level2 = values[1];
    }
    if (values.size() > 2) {
        levels.level3 = values[2];
    }
    // Each level must be strictly above the one before: 2 4 4 is refused, as no value could then
    // be at level 2.
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (!(values[i] > values[i - 1])) {
            return Refused(where + ": levels out of order: " + FigureText(values[i]) +
                           " is not above " + FigureText(values[i - 1]));
        }
    }
    return levels;
}

// Pure water's conductivity at 25 °C as people know it: 0.055 µS/cm.
std::string PureWaterText() {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(2);
    text << PureWaterConductivity();
    return text.str();
}

// The strong acids' levels from the one of DCC and chloride the file set.
Result<Limits> OneAcidScale(Limits limits, const std::map<std::string, std::size_t>& seen) {
    const auto dcc = seen.find(std::string(kNames[1]));
    const auto cl = seen.find(std::string(kNames[3]));
    if (dcc != seen.end() && cl != seen.end()) {
        const auto [first, second] = std::minmax(dcc->second, cl->second);
        return Refused("line " + std::to_string(second) + ": dcc_us_cm and cl_ppb (line " +
                       std::to_string(first) +
                       ") both set the strong acids' levels, which are one scale: give one, and "
                       "the other is worked out from it");
    }
    limits.acidsByDcc = dcc != seen.end();
    if (limits.acidsByDcc) {
        limits[Quantity::Cl] = Mapped(limits[Quantity::Dcc], ChlorideOfDcc);
    } else {
        limits[Quantity::Dcc] = Mapped(limits[Quantity::Cl], DccOfChloride);
    }
    return limits;
}

}  // namespace

Level Levels::of(double value) const {
    if (!(value > normal)) {
        return 0;  // normal, and NaN: nothing to judge
    }
    // A threshold itself belongs to the level below: with 2, 4, 8, a value of 4 is level 1 and 4.1
    // is level 2.
    return value > level3 ? 3 : value > level2 ? 2 : 1;
}

Level Levels::highest() const {
    return std::isfinite(level3) ? 3 : std::isfinite(level2) ? 2 : 1;
}

void Limits::setTolerance(double tolerance) {
    Levels& ph = (*this)[Quantity::PhDeviation];
    ph.normal = tolerance;
    ph.level2 = std::max(ph.level2, tolerance);
    // Uses level2 as just raised, which keeps the order: from 0.1, 0.2, 0.5, a tolerance of 0.3
    // gives 0.3, 0.3, 0.5, and 0.6 gives 0.6 three times.
    ph.level3 = std::max(ph.level3, ph.level2);
}

Limits DefaultLimits() {
    static const Limits kDefaults = [] {
        Limits limits;
        limits[Quantity::Cc] = {0.2, 0.35, 0.65};
        limits[Quantity::Na] = {2, 4, 8};
        limits[Quantity::Cl] = {2, 4, 8};
        limits[Quantity::Dcc] = Mapped(limits[Quantity::Cl], DccOfChloride);
        limits[Quantity::So4] = {2, 4, 8};
        // The carbon dioxide that alone brings the CC to its levels.
        limits[Quantity::Co2] = {40, 100, 300};
        limits[Quantity::PhDeviation] = {0.1, 0.2, 0.5};
        // Acetate and formate from an amine's breakdown: tens of ppb are
        // usual, hundreds are not.
        limits[Quantity::OrganicAcids] = {100, 200, 500};
        return limits;
    }();
    return kDefaults;
}

std::string LimitsText(const Limits& limits) {
    std::ostringstream text;
    text.precision(6);
    const auto derived = static_cast<std::size_t>(limits.acidsByDcc ? Quantity::Cl : Quantity::Dcc);
    for (std::size_t q = 0; q < kQuantities; ++q) {
        const Levels& levels = limits.levels[q];
        // The scale's other half is worked out, not set: a comment, so that
        // the text reads back the same.
        text << (q == derived ? "# " : "") << kNames[q] << ' ' << levels.normal;
        if (std::isfinite(levels.level2)) {
            text << ' ' << levels.level2;
            if (std::isfinite(levels.level3)) {
                text << ' ' << levels.level3;
            }
        }
        text << (q == derived
                     ? std::string(" (from ") + std::string(kNames[limits.acidsByDcc ? 1 : 3]) + ")"
                     : std::string())
             << '\n';
    }
    text << kAccuracyName << ' ' << limits.accuracy * 100 << '\n';
    text << kFrozenName << ' ' << limits.phFrozenMinutes << '\n';
    text << kFrozenChangeName << ' ' << limits.phFrozenChange << '\n';
    text << kMergeName << ' ' << limits.mergeMinutes << '\n';
    text << kBackgroundName << ' ' << limits.organicBackgroundPpb << '\n';
    return text.str();
}

std::string_view QuantityName(Quantity q) {
    return kNames[static_cast<std::size_t>(q)];
}

Result<Limits> ReadLimits(std::string_view text) {
    Limits limits = DefaultLimits();
    std::istringstream lines{std::string(text)};
    std::string line;
    // Where each name stood: a second line for it would win in silence over
    // the first, which the plant's chemist may be reading.
    std::map<std::string, std::size_t> seen;
    for (std::size_t number = 1; std::getline(lines, line); ++number) {
        if (const auto end = line.find_first_of("#\r"); end != std::string::npos) {
            line.resize(end);
        }
        std::istringstream words(line);
        std::string name;
        if (!(words >> name)) {
            continue;
        }
        const std::string where = "line " + std::to_string(number);
        if (const auto [at, first] = seen.emplace(name, number); !first) {
            std::string reason = where;
            reason += ": " + name + " is given again (first on line ";
            reason += std::to_string(at->second) + "): one line each";
            return Refused(std::move(reason));
        }
        std::vector<double> values;
        for (std::string word; words >> word;) {
            double value = 0;
            if (!ReadNumber(word, value) || value < 0) {
                std::string reason = where;
                reason += ": \"" + word + "\" is not a value of 0 or more";
                return Refused(std::move(reason));
            }
            values.push_back(value);
        }
        if (const auto* setting =
                std::find_if(kSettings.begin(), kSettings.end(),
                             [&name](const Setting& one) { return one.name == name; });
            setting != kSettings.end()) {
            if (values.size() != 1 || !(values[0] < setting->below)) {
                std::string reason = where;
                reason += ": " + name + " takes ";
                reason += setting->takes;
                return Refused(std::move(reason));
            }
            limits.*(setting->field) = values[0] * setting->scale;
            continue;
        }
        std::size_t q = 0;
        while (q < kNames.size() && kNames[q] != name) {
            ++q;
        }
        if (q == kNames.size()) {
            std::string reason = where;
            reason += ": \"" + name + "\" is not a quantity; accepted: ";
            reason += AcceptedNames();
            return Refused(std::move(reason));
        }
        std::string named = where;
        named += ", ";
        named += name;
        const Result<Levels> levels = LevelsOf(values, named);
        if (!levels) {
            return levels.refusal();
        }
        if (q == static_cast<std::size_t>(Quantity::Dcc) &&
            !(levels->normal > PureWaterConductivity())) {
            return Refused(named + ": " + FigureText(levels->normal) +
                           " µS/cm is not above pure water's " + PureWaterText() + " µS/cm");
        }
        limits.levels[q] = *levels;
    }
    return OneAcidScale(limits, seen);
}

Result<Limits> ReadLimitsFile(const std::string& path) {
    // A limits file is a few lines: a FIFO would keep the program waiting
    // for a writer, a device or a huge file hold all memory.
    constexpr std::uintmax_t kMostBytes = std::uintmax_t{1} << 20;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return Refused(path + ": " +
                       (std::filesystem::is_directory(status) ? "a folder" : "not a regular file") +
                       ", which no limits file is");
    }
    if (const std::uintmax_t size = std::filesystem::file_size(path, error);
        !error && size > kMostBytes) {
        return Refused(path + ": " + std::to_string(size) +
                       " bytes, more than a limits file of some lines can be (1 MiB at the most)");
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (!file || !(text << file.rdbuf())) {
        return Refused(path + ": cannot be read");
    }
    Result<Limits> limits = ReadLimits(text.str());
    if (!limits) {
        return Refused(path + ": " + limits.refusal().reason);
    }
    return limits;
}

std::string UserLimitsPath() {
    // Only an absolute path counts here; a relative or empty one falls through to HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        return std::string(config) + "/korvela/limits.conf";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::string(home) + "/.config/korvela/limits.conf";
    }
    return {};
}

Result<Limits> UserLimits() {
    const std::string path = UserLimitsPath();
    // Looked at, not opened: opening a FIFO would wait for a writer.
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) {
        // A link to a file that is gone means the plant's limits were meant
        // and are not there: judging by the defaults instead is said.
        if (!path.empty() && std::filesystem::is_symlink(path, error)) {
            return Refused(path + ": a link to " +
                           std::filesystem::read_symlink(path, error).string() +
                           ", which does not exist");
        }
        return DefaultLimits();
    }
    return ReadLimitsFile(path);
}

}  // namespace korvela::cycle
