// What the runs over numpy arrays and over frames share.
#include "python/runs.h"

#include <cmath>

namespace korvela::python {

py::array_t<std::int8_t> WordCodes(const double* figure, std::size_t n, table::Format format) {
    py::array_t<std::int8_t> codes(static_cast<py::ssize_t>(n));
    std::int8_t* code = codes.mutable_data();
    for (std::size_t i = 0; i < n; ++i) {
        // A finding equal to kNoFinding comes out as 0, while a verdict's figure is kept as it is.
        code[i] = WordCode(figure[i], format);
    }
    return codes;
}

// Both vectors are indexed by column without a check, so each needs at least columns.size()
// entries, in the columns' order.
py::list FiguresForPython(std::span<const table::OutputColumn> columns,
                          const std::vector<Array>& arrays, const std::vector<double*>& data,
                          std::size_t n) {
    py::list figures;
    for (std::size_t j = 0; j < columns.size(); ++j) {
        const table::Format format = columns[j].format;
        if (IsWord(format)) {
            figures.append(WordCodes(data[j], n, format));
        } else {
            // This appends a reference, not a copy, so a later write through data[j] would show in
            // Python.
            figures.append(arrays[j]);
        }
    }
    return figures;
}

}  // namespace korvela::python
