/*
 * Defines SetObjectPosition with an empty body: calling it changes nothing.
 */
#include "app/main_FORM.h"

void main_FORM::SetObjectPosition(const QString &) {}
