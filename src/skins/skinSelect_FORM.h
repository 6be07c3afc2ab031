#pragma once

#include <QWidget>

class main_FORM;

// The skin chooser: lists the skin folders, previews one, applies one on a double click.
class skinSelect_FORM : public QWidget
{
    Q_OBJECT
public:
    explicit skinSelect_FORM(main_FORM &owner);

    void Form_Load();

private:
    main_FORM &m_owner;
};
