/*
 * Looks at the start of a delimited file to settle the decimal sign of its numbers, which lines
 * under the header are further headings, and what the first row holds. DecideDecimal comes first:
 * it takes blocks from the reader and keeps them in `ahead`, where SkipHeaderLines and
 * FirstRowCells parse the front block again. The line SkipHeaderLines returns is the one
 * FirstRowCells starts from.
 */
#include "table/filestart.h"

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
    // The vote is looked at between blocks, so a block once read is counted whole. The blocks are
    // gone from `reader` afterwards, and whoever goes on reading has to take those in `ahead`
    // first.
    while (ahead.size() < kMostBlocks && vote.decided() == DecimalSign::Undecided &&
           !vote.contradicted()) {
        Ahead block;
        if (!reader.nextBlock(block.text, block.firstLine, blockRows)) {
            break;
        }
        block.offset = reader.offset();
        csv::Reader rows(block.text, dialect, block.firstLine);
        while (rows.next(record)) {
            // Only the record's length is checked below; a position must also lie within `header`,
            // which gives the column's name for the quote.
            for (const std::optional<std::size_t>& position : positions) {
                if (!position || *position >= record.fields.size()) {
                    continue;
                }
                const std::string& cell = record.fields[*position].value;
                // A cell with neither sign, such as 12, says nothing about the decimal sign.
                if (cell.find_first_of(".,") == std::string::npos) {
                    continue;
                }
                where.assign(ColumnName(header.fields[*position].value));
                where += ", line " + std::to_string(record.line);
                vote.add(cell, where);
            }
        }
        // Moved only now, because `rows` was built over this block's text.
        ahead.push_back(std::move(block));
    }
    return DecimalOfVote(vote, dialect.delimiter, label);
}

DecimalSign DecimalOfVote(const csv::DecimalVote& vote, char delimiter, const std::string& label) {
    // Tested first, so that neither a decided sign nor the separator can hide a contradiction.
    if (vote.contradicted()) {
        throw UndecidedDecimal(label, "the numbers carry both decimal signs: " + vote.commaCell() +
                                          " and " + vote.pointCell());
    }
    if (vote.decided() != DecimalSign::Undecided) {
        return vote.decided();
    }
    // The separator counts only after the cells: a ";" file whose cells decide for points keeps
    // points. With another separator, a tab say, an ambiguous cell is refused below.
    if (delimiter == ';') {
        return DecimalSign::Comma;
    }
    if (delimiter == ',') {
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

bool IsHeaderLine(const csv::Record& record,
                  const std::vector<std::optional<std::size_t>>& positions) {
    if (!record.error.empty()) {
        return false;
    }
    // Marks the reading columns, so that the second loop judges only the cells beside them.
    std::vector<bool> read(record.fields.size());
    for (const std::optional<std::size_t>& position : positions) {
        if (!position || *position >= record.fields.size()) {
            continue;
        }
        read[*position] = true;
        // Parsed without a settled decimal sign. Whatever is neither empty nor plainly not a
        // number counts as a number here, and makes the record a data row.
        const csv::ParsedNumber number =
            csv::ParseNumber(record.fields[*position].value, csv::StyleOf(DecimalSign::Undecided));
        if (number.status != csv::ParsedNumber::Status::Empty &&
            number.status != csv::ParsedNumber::Status::NotANumber) {
            return false;
        }
    }
    bool worded = false;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        const std::string& cell = record.fields[i].value;
        if (read[i] || cell.empty()) {
            continue;
        }
        // One digit is enough, as in a time like 12:30.
        if (cell.find_first_of("0123456789") != std::string::npos) {
            return false;
        }
        worded = true;
    }
    // A record with no words beside the reading columns, a blank one for instance, is no header
    // line.
    return worded;
}

std::size_t SkipHeaderLines(const std::deque<Ahead>& ahead, const csv::Dialect& dialect,
                            const std::vector<std::optional<std::size_t>>& positions,
                            std::vector<std::string>& names) {
    constexpr std::size_t kMostHeaderLines = 8;
    if (ahead.empty()) {
        return 0;
    }
    csv::Reader rows(ahead.front().text, dialect, ahead.front().firstLine);
    csv::Record record;
    std::size_t firstRow = 0;
    // The limit counts names already in `names`, so the full eight lines need an empty vector. The
    // record that ends the loop is not consumed for anyone else, since `rows` is a reader of its
    // own.
    while (names.size() < kMostHeaderLines && rows.next(record) &&
           IsHeaderLine(record, positions)) {
        std::string name;
        // IsHeaderLine has made sure of a cell that is not empty, so a name is found.
        for (const csv::Field& field : record.fields) {
            if (!field.value.empty()) {
                name = field.value;
                break;
            }
        }
        names.push_back(std::move(name));
        firstRow = record.line + 1;
    }
    // 0 where no header line was found.
    return firstRow;
}

std::vector<std::string> FirstRowCells(const std::deque<Ahead>& ahead, const csv::Dialect& dialect,
                                       std::size_t firstRowLine) {
    std::vector<std::string> cells;
    if (ahead.empty()) {
        return cells;
    }
    csv::Reader rows(ahead.front().text, dialect, ahead.front().firstLine);
    csv::Record record;
    while (rows.next(record)) {
        // At or after the line, not exactly on it, so blank lines before the row do no harm; 0
        // takes the block's first record. The result stays empty if the front block has no such
        // row.
        if (record.line >= firstRowLine) {
            for (const csv::Field& field : record.fields) {
                cells.push_back(field.value);
            }
            break;
        }
    }
    return cells;
}

}  // namespace korvela::table
