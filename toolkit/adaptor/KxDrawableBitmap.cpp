/*
 * Deletes a bitmap's graphics context here, where its type is complete.
 */
#include "toolkit/adaptor/KxDrawableBitmap.h"

#include "toolkit/core/KxGraphicsContext.h"

void KxDrawableBitmap::DeleteGraphicsContext(KxGraphicsContext* ctx) { delete ctx; }
