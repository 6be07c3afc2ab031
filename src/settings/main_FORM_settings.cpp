#include "app/main_FORM.h"

void main_FORM::Load_INI() {}
void main_FORM::Save_INI() {}
