/*
 * Keeps one flag per thread, so marking and asking need no lock.
 */
#include "base/KxRenderThread.h"

namespace {
thread_local bool t_renders = false;
}

void KxMarkRenderThread()
{
    t_renders = true;
}

bool KxIsRenderThread()
{
    return t_renders;
}
