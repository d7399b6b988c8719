#include "trendui/columnmappingdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

bool Has(const std::vector<std::string>& header, std::string_view name) {
    return std::find(header.begin(), header.end(), name) != header.end();
}

}  // namespace

ColumnMappingDialog::ColumnMappingDialog(const QString& fileName,
                                         const std::vector<std::string>& header,
                                         const Mapping& guess, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ColumnMappingDialog"));
    setWindowTitle(tr("Columns of %1").arg(fileName));
    const std::array<QString, kNames.size()> labels = {
        tr("&SC (specific conductivity), µS/cm:"),
        tr("&CC (cation conductivity), µS/cm:"),
        tr("&DCC (degassed cation conductivity), µS/cm:"),
        tr("N&a, ppb:"),
        tr("&N2H4, ppb:"),
        tr("Measured &pH at 25 °C:")};
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        tr("Which column holds each reading? SC and CC are needed; the others may be left "
           "out. The choice is remembered for files with the same columns."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    QStringList columns;
    for (const std::string& name : header) {
        columns << QString::fromStdString(name);
    }
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        auto* box = new QComboBox;
        box->setObjectName(QString::fromLatin1(kNames.at(i)));
        box->setAccessibleName(QString(labels.at(i)).remove(QLatin1Char('&')).chopped(1));
        box->addItem(i < 2 ? tr("(choose a column)") : tr("(not measured)"));
        box->addItems(columns);
        // Long tag lists are searched by typing.
        box->setMaxVisibleItems(20);
        const auto guessed = guess.find(kNames.at(i));
        const std::string wanted = guessed != guess.end() ? guessed->second : kNames.at(i);
        const auto at = std::find(header.begin(), header.end(), wanted);
        if (at != header.end()) {
            box->setCurrentIndex(1 + static_cast<int>(at - header.begin()));
        }
        connect(box, &QComboBox::currentIndexChanged, this, &ColumnMappingDialog::updateOk);
        auto* label = new QLabel(labels.at(i));
        label->setBuddy(box);
        form->addRow(label, box);
        m_boxes.at(i) = box;
    }
    layout->addLayout(form);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
    updateOk();
}

ColumnMappingDialog::Mapping ColumnMappingDialog::mapping() const {
    Mapping chosen;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (m_boxes.at(i)->currentIndex() > 0) {
            chosen.emplace(kNames.at(i), m_boxes.at(i)->currentText().toStdString());
        }
    }
    return chosen;
}

// A reading taken from two quantities' columns would be a silent wrong
// figure, so OK waits until each column is chosen once.
void ColumnMappingDialog::updateOk() {
    bool ok = m_boxes[0]->currentIndex() > 0 && m_boxes[1]->currentIndex() > 0;
    for (std::size_t i = 0; ok && i < kNames.size(); ++i) {
        for (std::size_t j = i + 1; j < kNames.size(); ++j) {
            const int a = m_boxes.at(i)->currentIndex();
            ok = ok && (a == 0 || a != m_boxes.at(j)->currentIndex());
        }
    }
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

bool ColumnMappingDialog::NamedAsIs(const std::vector<std::string>& header) {
    return Has(header, kNames[0]) && Has(header, kNames[1]);
}

bool ColumnMappingDialog::Fits(const Mapping& mapping, const std::vector<std::string>& header) {
    return std::all_of(mapping.begin(), mapping.end(),
                       [&header](const auto& entry) { return Has(header, entry.second); });
}
