/*
 * Gives two main_FORM methods empty bodies, so calling them does nothing.
 */
#include "app/main_FORM.h"

void main_FORM::Load_PomuSSTP() {}
void main_FORM::ViewPomuConfig() {}
