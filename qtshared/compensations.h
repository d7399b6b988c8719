#pragma once

#include <QList>
#include <QString>

#include "cycle/compensation.h"

// The analysers' compensations as both windows offer them, in one wording:
// the name a menu shows and korvela-calc's word for it.
namespace korvela::qtshared {

struct CompensationItem {
    QString label;
    QString word;
};

inline QString MenuName(const cycle::Compensation& how) {
    return QString::fromStdString(cycle::CompensationLabel(how));
}

inline QList<CompensationItem> CompensationItems() {
    QList<CompensationItem> items;
    for (const cycle::CompensationChoice& choice : cycle::kCompensations) {
        const cycle::Compensation how{choice.kind};
        items.push_back({MenuName(how), QString::fromStdString(cycle::CompensationName(how))});
    }
    return items;
}

}  // namespace korvela::qtshared
