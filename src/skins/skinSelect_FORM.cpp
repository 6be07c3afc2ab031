#include "skins/skinSelect_FORM.h"

#include "app/main_FORM.h"

skinSelect_FORM::skinSelect_FORM(main_FORM &owner) : QWidget(nullptr, Qt::Dialog), m_owner(owner)
{
    setObjectName(QStringLiteral("skinSelect_FORM"));
    setAttribute(Qt::WA_DeleteOnClose);
}

void skinSelect_FORM::Form_Load() {}
