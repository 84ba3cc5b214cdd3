#pragma once
// The plain root of a hosted dialog: see-through, filling its surface (the
// surface resizes it to its own size instead of scaling it) and sized to the
// dialog's design size until the surface sizes it. Null when it cannot be made.
// Message thread.
#include <cstdint>

class KxHostSurface;
class KxWidget;

KxWidget* GemvaneCreateHostRoot(KxHostSurface* surface, int32_t designWidth, int32_t designHeight);
