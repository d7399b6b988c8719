#pragma once

#include <QDialog>
#include <array>
#include <map>
#include <string>
#include <vector>

class QComboBox;
class QDialogButtonBox;

// Asks which of a file's columns holds each reading the analyser check needs,
// for a historian export whose columns are named after instrument tags.
class ColumnMappingDialog : public QDialog {
    Q_OBJECT

public:
    using Mapping = std::map<std::string, std::string, std::less<>>;

    // The quantities the check reads, in its order: the first two are
    // required.
    static constexpr std::size_t kQuantities = 6;

    // Offers `header`'s columns, each with its first value where
    // `firstValues` has one, and each quantity preset from `guess` or from a
    // column of its own name.
    ColumnMappingDialog(const QString& fileName, const std::vector<std::string>& header,
                        const Mapping& guess, QWidget* parent = nullptr,
                        const std::vector<std::string>& firstValues = {});

    // Each chosen quantity with its column; an optional one left out is not
    // measured.
    Mapping mapping() const;
    QComboBox* box(std::size_t which) const { return m_boxes.at(which); }

    // Whether the header names the required columns as korvela-calc does, so
    // there is nothing to ask.
    static bool NamedAsIs(const std::vector<std::string>& header);
    // Whether every column a mapping names stands in the header.
    static bool Fits(const Mapping& mapping, const std::vector<std::string>& header);

private:
    void updateOk();

    std::array<QComboBox*, kQuantities> m_boxes{};
    QDialogButtonBox* m_buttons = nullptr;
};
