#pragma once
// Receives a link text (NUL-terminated UTF-8) from whatever delivers links to
// the running program. Message thread.
class IKxUrlCallback
{
public:
    virtual ~IKxUrlCallback() = default;
    virtual void OnUrl(const char* text) = 0;
};
