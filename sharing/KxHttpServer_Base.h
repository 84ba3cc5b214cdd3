#pragma once
#include <cstdint>

// The file-sharing server's interface: what a request path answers.
class KxHttpServer_Base
{
public:
    virtual ~KxHttpServer_Base() = default;
    // A new buffer (freed with KxFree) of *length bytes plus a NUL, or null.
    // Any thread: requests are answered on the connections' threads.
    virtual unsigned char* GetContent(const char* requestPath, bool isFolder, int32_t* length) = 0;
};
