#pragma once

#include <string>
#include <string_view>

// Numbers as plant data carry them: read with either decimal sign, refusing
// what could be a thousands separator; written with a point, for files and
// for people.
namespace korvela::csv {

// Which decimal signs a number may carry. A separator standing as a
// thousands separator would ("1,000", "25.000") is refused as ambiguous where
// it is not the one decimal sign, rather than read a thousand times too small;
// a number with a decimal sign not allowed is told apart from one that is no
// number at all.
struct NumberStyle {
    bool point = true;
    bool comma = false;
    bool pointAmbiguous = false;
    bool commaAmbiguous = false;
};

// On a command line and in a window's box either sign is read, the point as
// the decimal sign.
inline constexpr NumberStyle kOptionStyle{
    .point = true, .comma = true, .pointAmbiguous = false, .commaAmbiguous = true};

enum class DecimalSign { Undecided, Point, Comma };

// How a file's numbers are read once its decimal sign is known. Undecided
// reads either sign but refuses every "1,000" and "1.000".
NumberStyle StyleOf(DecimalSign sign);

struct ParsedNumber {
    // OtherSign: a number, but with the decimal sign the style does not take.
    enum class Status { Ok, Empty, NotANumber, Ambiguous, OtherSign };
    Status status = Status::Empty;
    double value = 0;
};

// A decimal number with an optional sign and exponent, blanks around it
// allowed. Infinities and NaN are not numbers here.
ParsedNumber ParseNumber(std::string_view text, NumberStyle style);

// Why a number typed by hand (an option, a window's box) is not taken, as
// every front end says it after the text typed and "is" ("\"1,000\" is
// ambiguous: ..."), or alone beside its box; empty for a number.
std::string_view TypedNumberProblem(ParsedNumber::Status status);

// What is taken for a number, for a message that refuses a text: "write a
// number such as 6.4 or 2.5E3", with the style's decimal sign ("6,4" where
// only a comma is read).
std::string NumberAccepted(NumberStyle style);

// What a cell says of its file's decimal sign: a number whose one separator
// is followed by other than three digits ("0,5584", "6,4", "1.5") can only
// carry a decimal sign; "1,000", "1.000", a number without a separator and a
// cell that is no number say nothing.
DecimalSign DecimalSignOf(std::string_view cell);

// A number that reads one way with a decimal comma and another with a decimal
// point: one separator followed by exactly three digits ("6,449", "1.000").
bool NeedsDecimalSign(std::string_view cell);

// The decimal sign a file's cells decide, fed cell by cell. A cell of each
// sign is a contradiction; then both are kept to be quoted.
class DecimalVote {
public:
    // `where` names the cell for a message: its column and line, say.
    void add(std::string_view cell, std::string_view where);

    bool contradicted() const { return !m_point.empty() && !m_comma.empty(); }
    DecimalSign decided() const;
    // A cell that needs the decision, quoted with where it stands; empty when
    // none was seen.
    const std::string& undecidable() const { return m_undecidable; }
    // The first deciding cell of each sign, quoted with where it stands.
    const std::string& pointCell() const { return m_point; }
    const std::string& commaCell() const { return m_comma; }

private:
    std::string m_point;
    std::string m_comma;
    std::string m_undecidable;
};

// The text `option` names a decimal sign by: "," or "." (also "comma" and
// "point"); Undecided for any other.
DecimalSign DecimalSignNamed(std::string_view option);

// A cell that holds no value rather than a wrong one: a plant historian's
// state ("Bad Input", "I/O Timeout", "No Data"), any such word (letters and
// no digit), a spreadsheet's error marker ("#NV", "#N/A", "#DIV/0!"), a
// historian's bracketed error code ("[-11059] No Good Data For Calculation")
// or a report's placeholder ("-", "--", "---"). Digits of another script
// ("９.３５") make a number written otherwise, which is no state.
bool IsNoValue(std::string_view text);

// A state saying the analyser's reading lay beyond its range: "Over Range",
// "Under Range" and the other words historians write for it ("Over Rng",
// "OverRange", "Overflow"). Such a value is not missing but beyond what was
// measured: the worst minutes of an excursion.
bool IsOutOfRange(std::string_view text);
// Which way: an analyser over its range has read at least its top, one under
// it tells nothing of the water.
enum class OutOfRange { No, Over, Under };
OutOfRange RangeState(std::string_view text);

// pH with four decimals.
std::string FormatPh(double value);

// A pH deviation (measured - calculated), as every front end shows it: with
// its sign and the pH's four decimals, "+0.1240", "-0.0500"; one that rounds
// to zero is "+0.0000", never "-0.0000".
std::string FormatDeviation(double value);

// Six significant digits, an exponent only for very small or large values;
// for files.
std::string FormatGeneral(double value);

// Fixed-point text with `digits` significant digits, trailing zeros kept
// ("6.660", "0.05498", "1260"); for people.
std::string FormatSignificant(double value, int digits);

// Appends `value` with `decimals` decimals (at most 9).
void AppendFixed(std::string& out, double value, int decimals);

// Appends FormatGeneral's text.
void AppendGeneral(std::string& out, double value);

}  // namespace korvela::csv
