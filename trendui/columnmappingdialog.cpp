/*
 * Asks with one combo box for each input of the analyser check and hands the picks back as a map
 * from quantity name to column name. An index into the catalogue's list of inputs ties it
 * together: the same index finds a quantity's label, name, required flag and box. In every
 * quantity's box item 0 means no column, and the header's columns follow from item 1. updateOk
 * runs once at the end of construction and then at each change of such a box, and mapping reads
 * the boxes when the caller wants the result. The two static checks work on a header alone,
 * without a dialog.
 */
#include "trendui/columnmappingdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "cycle/agent.h"
#include "table/catalogue.h"

namespace {

// The match is exact, letter case included.
bool Has(const std::vector<std::string>& header, std::string_view name) {
    return std::find(header.begin(), header.end(), name) != header.end();
}

// Every index named `which` or `i` in this code counts in this list.
std::span<const korvela::table::InputColumn> Quantities() {
    return korvela::table::InputColumns(korvela::table::Calculation::Check);
}

// The index is not checked, so it must be below Quantities().size().
std::string_view NameOf(std::size_t which) {
    return Quantities()[which].name;
}

// Decides the wording of a box's item 0, whether OK waits for the box, and which names NamedAsIs
// looks for.
bool Required(std::size_t which) {
    return Quantities()[which].kind == korvela::table::InputKind::Required;
}

// Every label must end in a one-character colon, because the constructor cuts the last character
// off to make the accessible name. The ampersand marks the shortcut letter that moves the focus to
// the box.
QString LabelOf(korvela::table::CheckIn quantity) {
    using In = korvela::table::CheckIn;
    // There is no default case, so a compiler that warns about unhandled enumerators points out a
    // new quantity without a label. The measured pH breaks out to the return below, which also
    // gives every path a value.
    switch (quantity) {
        case In::Sc:
            return ColumnMappingDialog::tr("&SC (specific conductivity), µS/cm:");
        case In::Cc:
            return ColumnMappingDialog::tr("&CC (cation conductivity), µS/cm:");
        case In::Dcc:
            return ColumnMappingDialog::tr("&DCC (degassed cation conductivity), µS/cm:");
        case In::N2h4:
            return ColumnMappingDialog::tr("&N2H4, ppb:");
        case In::Na:
            return ColumnMappingDialog::tr("N&a, ppb:");
        case In::Temperature:
            return ColumnMappingDialog::tr("Readings' temperature, °C:");
        case In::ScTemperature:
            return ColumnMappingDialog::tr("SC's temperature, °C:");
        case In::CcTemperature:
            return ColumnMappingDialog::tr("CC's temperature, °C:");
        case In::DccTemperature:
            return ColumnMappingDialog::tr("DCC's temperature, °C:");
        case In::PhTemperature:
            return ColumnMappingDialog::tr("Measured pH's temperature, °C:");
        case In::Morpholine:
            return ColumnMappingDialog::tr("Morpholine, ppb:");
        case In::Ethanolamine:
            return ColumnMappingDialog::tr("Ethanolamine, ppb:");
        case In::Dimethylamine:
            return ColumnMappingDialog::tr("Dimethylamine, ppb:");
        case In::Acetate:
            return ColumnMappingDialog::tr("Acetate, ppb:");
        case In::Formate:
            return ColumnMappingDialog::tr("Formate, ppb:");
        case In::Glycolate:
            return ColumnMappingDialog::tr("Glycolate, ppb:");
        case In::MeasuredPh:
            break;
    }
    return ColumnMappingDialog::tr("Measured &pH at 25 °C:");
}

}  // namespace

// The boxes are filled and preset first, the buttons come after them, and updateOk runs last
// because it needs both.
ColumnMappingDialog::ColumnMappingDialog(const QString& fileName,
                                         const std::vector<std::string>& header,
                                         const Mapping& guess, QWidget* parent,
                                         const std::vector<std::string>& firstValues,
                                         const QString& agent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ColumnMappingDialog"));
    setWindowTitle(tr("Columns of %1").arg(fileName));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        tr("Which column holds each reading? Those marked \"(choose a column)\" are needed; "
           "the others may be left out. A temperature is needed only to undo the analysers' "
           "compensation. The choice is remembered for files with the same columns."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    // The cast holds only while CheckIn counts from 0 in the order of the catalogue's inputs;
    // otherwise a box would carry another quantity's label.
    for (std::size_t i = 0; i < Quantities().size(); ++i) {
        const QString label = LabelOf(static_cast<korvela::table::CheckIn>(i));
        const std::string name(NameOf(i));
        auto* box = new QComboBox;
        box->setObjectName(QString::fromStdString(name));
        // "N&a, ppb:" becomes "Na, ppb": the shortcut mark and the final colon go.
        box->setAccessibleName(QString(label).remove(QLatin1Char('&')).chopped(1));
        // This item carries no data. mapping and updateOk recognise it by its index 0, so it must
        // stay first.
        box->addItem(Required(i) ? tr("(choose a column)") : tr("(not measured)"));
        // Each column with its first value, so tags that look alike are told
        // apart; the column's name travels as the item's data.
        for (std::size_t c = 0; c < header.size(); ++c) {
            const QString column = QString::fromStdString(header[c]);
            // `firstValues` may be shorter than the header, or empty as by default; such a column
            // is listed by its name alone.
            const bool sampled = c < firstValues.size() && !firstValues[c].empty();
            // Both texts go into one arg call, which replaces the two places in a single pass, so
            // a tag that itself contains "%2" is shown as it is.
            box->addItem(sampled ? tr("%1 (%2)").arg(column, QString::fromStdString(firstValues[c]))
                                 : column,
                         column);
        }
        // Long tag lists are searched by typing.
        box->setMaxVisibleItems(20);
        const auto guessed = guess.find(name);
        // A guess takes precedence over a column of the quantity's own name. If the guessed column
        // is not in the header, the box stays at item 0 and the own name is not tried.
        const std::string wanted = guessed != guess.end() ? guessed->second : name;
        const auto at = std::find(header.begin(), header.end(), wanted);
        if (at != header.end()) {
            // The 1 steps over item 0: in a header of time, sc_us_cm, cc_us_cm the second column
            // is at position 1 and so is item 2.
            box->setCurrentIndex(1 + static_cast<int>(at - header.begin()));
        }
        // Connected only after the preset, since updateOk uses m_buttons, which is still null
        // while the boxes are being built.
        connect(box, &QComboBox::currentIndexChanged, this, &ColumnMappingDialog::updateOk);
        auto* caption = new QLabel(label);
        caption->setBuddy(box);
        form->addRow(caption, box);
        // Box i belongs to quantity i; mapping and updateOk rely on this order.
        m_boxes.push_back(box);
    }
    // After the columns, so that the keyboard goes through the readings
    // first, as before.
    m_agent = new QComboBox;
    m_agent->setObjectName(QStringLiteral("agent"));
    m_agent->setAccessibleName(tr("Alkalising agent"));
    m_agent->setEditable(true);  // a blend by mass: ethanolamine=5,nh3=1
    for (const std::string& word : korvela::cycle::AgentWordList()) {
        m_agent->addItem(QString::fromStdString(word));
    }
    // The box is editable, so a blend that is not in the list is kept as its text. Without an
    // agent the first word of the list stays selected.
    if (!agent.isEmpty()) {
        m_agent->setCurrentText(agent);
    }
    m_agent->setToolTip(
        tr("What conditions the plant's water; a blend by mass is written "
           "ethanolamine=5,nh3=1."));
    auto* agentCaption = new QLabel(tr("Alkalising a&gent:"));
    agentCaption->setBuddy(m_agent);
    form->addRow(agentCaption, m_agent);
    layout->addLayout(form);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
    // The presets were made before the signals were connected, so the first state of OK has to be
    // worked out here.
    updateOk();
}

// Takes the column from the item's data, not from its text, which may have the first value added:
// an item shown as "TAG7 (6.4)" gives "TAG7". A box at item 0 adds no entry, so a missing key
// means that nothing was chosen.
ColumnMappingDialog::Mapping ColumnMappingDialog::mapping() const {
    Mapping chosen;
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes.at(i)->currentIndex() > 0) {
            chosen.emplace(NameOf(i), m_boxes.at(i)->currentData().toString().toStdString());
        }
    }
    return chosen;
}

// Only the surrounding blanks are removed; the text may be anything that was typed.
QString ColumnMappingDialog::agent() const {
    return m_agent->currentText().trimmed();
}

// A reading taken from two quantities' columns would be a silent wrong
// figure, so OK waits until each column is chosen once.
void ColumnMappingDialog::updateOk() {
    bool ok = true;
    // `j` starts after `i`, so each pair of boxes is compared once, and the loop ends at the first
    // quantity that fails.
    for (std::size_t i = 0; ok && i < m_boxes.size(); ++i) {
        ok = !Required(i) || m_boxes.at(i)->currentIndex() > 0;
        for (std::size_t j = i + 1; j < m_boxes.size(); ++j) {
            const int a = m_boxes.at(i)->currentIndex();
            // Item 0 is exempt because several optional quantities may be left out together: two
            // boxes at 0 pass, two at 3 hold OK back.
            ok = ok && (a == 0 || a != m_boxes.at(j)->currentIndex());
        }
    }
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

// Optional quantities are not looked at, so a header without them still counts as named.
bool ColumnMappingDialog::NamedAsIs(const std::vector<std::string>& header) {
    for (std::size_t i = 0; i < Quantities().size(); ++i) {
        if (Required(i) && !Has(header, NameOf(i))) {
            return false;
        }
    }
    return true;
}

// An empty mapping fits every header. Whether the required quantities are mapped is not tested
// here.
bool ColumnMappingDialog::Fits(const Mapping& mapping, const std::vector<std::string>& header) {
    return std::all_of(mapping.begin(), mapping.end(),
                       [&header](const auto& entry) { return Has(header, entry.second); });
}
