#pragma once

#include <QCheckBox>

// A check box's value as the settings file and the click reactions know it:
// 0 clear, 1 checked, 2 greyed.
inline int checkValue(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    }
    return 0;
}

// Setting a value runs the box's reaction (its stateChanged) only when the value changes.
inline void setCheckValue(QCheckBox *box, int value)
{
    box->setCheckState(value == 1   ? Qt::Checked
                       : value == 2 ? Qt::PartiallyChecked
                                    : Qt::Unchecked);
}
