/*
 * Settles a file's decimal sign by voting on the cells of the columns in use, block by block.
 * Every block read is queued in `ahead`, so the caller must process those before it reads on from
 * `reader`. The evidence is weighed in a fixed order: a contradiction, the vote, the separator,
 * and last the cells that read either way.
 */
#include "table/decimal.h"

#include "table/catalogue.h"

namespace korvela::table {

using csv::DecimalSign;

DecimalSign DecideDecimal(csv::Reader& reader,
                          const std::vector<std::optional<std::size_t>>& positions,
                          const csv::Record& header, const std::string& label,
                          std::size_t blockRows, std::deque<Ahead>& ahead) {
    // A file's first thousand rows nearly always decide; a file of whole
    // numbers decides nothing and needs nothing decided.
    constexpr std::size_t kMostBlocks = 64;
    const csv::Dialect& dialect = reader.dialect();
    csv::DecimalVote vote;
    csv::Record record;
    std::string where;
    // Blocks already in `ahead` count towards the limit.
    while (ahead.size() < kMostBlocks && vote.decided() == DecimalSign::Undecided &&
           !vote.contradicted()) {
        Ahead block;
        if (!reader.nextBlock(block.text, block.firstLine, blockRows)) {
            break;
        }
        block.offset = reader.offset();
        // A second reader parses the block, starting at its first line so that record.line counts
        // lines of the whole file. The block is moved into `ahead` only after this reader has
        // finished with its text.
        csv::Reader rows(block.text, dialect, block.firstLine);
        while (rows.next(record)) {
            for (const std::optional<std::size_t>& position : positions) {
                // Skips a column the file lacks and a record too short to reach it.
                if (!position || *position >= record.fields.size()) {
                    continue;
                }
                const std::string& cell = record.fields[*position].value;
                if (cell.find_first_of(".,") == std::string::npos) {
                    continue;
                }
                where.assign(ColumnName(header.fields[*position].value));
                where += ", line " + std::to_string(record.line);
                vote.add(cell, where);
            }
        }
        ahead.push_back(std::move(block));
    }
    // Comes before the separator is consulted: a file with both signs is refused even where its
    // separator would suggest one.
    if (vote.contradicted()) {
        throw UndecidedDecimal(label, "the numbers carry both decimal signs: " + vote.commaCell() +
                                          " and " + vote.pointCell());
    }
    if (vote.decided() != DecimalSign::Undecided) {
        return vote.decided();
    }
    // A semicolon between cells leaves the comma free as the decimal sign; a comma between cells
    // leaves the point. Other separators, such as a tab, suggest neither and go on to the last
    // test.
    if (dialect.delimiter == ';') {
        return DecimalSign::Comma;
    }
    if (dialect.delimiter == ',') {
        return DecimalSign::Point;
    }
    if (!vote.undecidable().empty()) {
        throw UndecidedDecimal(label, vote.undecidable() +
                                          " reads with a decimal comma or a decimal point, and "
                                          "no number decides which");
    }
    // Nothing read so far needed a decision; one that does later is refused.
    return DecimalSign::Undecided;
}

}  // namespace korvela::table
