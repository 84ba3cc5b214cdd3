#include "toolkit/gadgets/KxGadgetFactory.h"

void KxRegisterEditGadgets() {}
