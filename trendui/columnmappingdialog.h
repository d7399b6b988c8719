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
    // The alkalising agent is asked with the columns, `agent` (korvela-calc's
    // --agent word; empty: ammonia) first: the SC is read by it, and a file
    // of an amine plant read as ammonia's is wrong in every row.
    ColumnMappingDialog(const QString& fileName, const std::vector<std::string>& header,
                        const Mapping& guess, QWidget* parent = nullptr,
                        const std::vector<std::string>& firstValues = {},
                        const QString& agent = {});

    // Each chosen quantity with its column; an optional one left out is not
    // measured.
    Mapping mapping() const;
    // The agent chosen, as typed or picked: checked by the caller.
    QString agent() const;
    QComboBox* box(std::size_t which) const { return m_boxes.at(which); }
    QComboBox* agentBox() const { return m_agent; }

    // Whether the header names the required columns as korvela-calc does, so
    // there is nothing to ask.
    static bool NamedAsIs(const std::vector<std::string>& header);
    // Whether every column a mapping names stands in the header.
    static bool Fits(const Mapping& mapping, const std::vector<std::string>& header);

private:
    void updateOk();

    // A box for each input of the check, in the catalogue's order.
    std::vector<QComboBox*> m_boxes;
    QComboBox* m_agent = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
