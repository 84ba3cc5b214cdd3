#pragma once
// Which threads render audio: a thread marks itself at each block, and the
// base library's locks and pools then never keep it waiting for a thread a
// busy machine has preempted where they can avoid it.

// Marks the calling thread as one that renders audio (for its whole life).
void KxMarkRenderThread();
bool KxIsRenderThread();
