#pragma once

#include <QDialog>
#include <map>
#include <string>
#include <vector>

class QComboBox;
class QDialogButtonBox;

// Asks which of a file's columns holds each input of the analyser check, for
// a historian export whose columns are named after instrument tags: the
// required readings and every optional one, the temperatures among them.
class ColumnMappingDialog : public QDialog {
    Q_OBJECT

public:
    using Mapping = std::map<std::string, std::string, std::less<>>;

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

    // A box for each input of the check, in the catalogue's order.
    std::vector<QComboBox*> m_boxes;
    QDialogButtonBox* m_buttons = nullptr;
};
