#include "toolkit/gadgets/KxGadgetFactory.h"

void KxRegisterDisplayGadgets() {}
