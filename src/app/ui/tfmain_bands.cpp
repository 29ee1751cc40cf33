#include "app/ui/tfmain.h"

void TFMain::wireBands() {}
