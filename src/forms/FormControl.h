#pragma once

#include "forms/Twips.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include <type_traits>

// A control's place on its parent, in twips.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Creates a control under its objectName at its place; the caption goes where the control
// shows text (a frame's title, a label's or a button's text, an edit box's contents).
template <typename T>
T *placeControl(QWidget *parent, const char *name, const TwipsRect &place,
                const QString &caption = QString())
{
    auto *control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    if constexpr (std::is_base_of_v<QGroupBox, T>)
        control->setTitle(caption);
    else if constexpr (std::is_base_of_v<QLabel, T> || std::is_base_of_v<QAbstractButton, T> ||
                       std::is_base_of_v<QLineEdit, T>)
        control->setText(caption);
    control->setGeometry(px(place.left), px(place.top), px(place.width), px(place.height));
    return control;
}

// A member of a control array: the array's name, and its index as a property.
template <typename T> T *indexed(T *control, int index)
{
    control->setProperty("index", index);
    return control;
}

// One member of a row of like controls.
struct ControlRow {
    int index;
    const char *caption; // UTF-8
    TwipsRect place;
};

// Creates a control array from its rows, each into its index in members.
template <typename T, std::size_t Rows, std::size_t Members>
void placeControlArray(QWidget *parent, const char *name, const ControlRow (&rows)[Rows],
                       T *(&members)[Members])
{
    for (const ControlRow &row : rows)
        members[row.index] = indexed(
            placeControl<T>(parent, name, row.place, QString::fromUtf8(row.caption)), row.index);
}

// A picture box: its picture at the top left on the base colour.
inline QLabel *placePicture(QWidget *parent, const char *name, const TwipsRect &place)
{
    QLabel *picture = placeControl<QLabel>(parent, name, place);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setAutoFillBackground(true);
    picture->setBackgroundRole(QPalette::Base);
    picture->setForegroundRole(QPalette::Text);
    return picture;
}

// A label that sizes itself to its text keeps its top left corner and fits its text.
inline QLabel *autoSized(QLabel *label)
{
    label->setProperty("autoSize", true);
    label->adjustSize();
    return label;
}
