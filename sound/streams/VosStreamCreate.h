#pragma once

#include <new>

// Builds a stream node and opens it with the given arguments; a failed open, or running out of memory while
// opening, gives nullptr and leaves nothing behind.
template <class Node, class... Args>
Node* VosCreateAndOpenStream(Args... args)
{
    auto* node = new (std::nothrow) Node();
    if (!node)
        return nullptr;
    bool opened = false;
    try
    {
        opened = node->Open(args...);
    }
    catch (const std::bad_alloc&)
    {
        opened = false;
    }
    if (!opened)
    {
        delete node;
        return nullptr;
    }
    return node;
}
