#pragma once
// A small bounded HTTP GET, standing in for the system's internet reading
// calls. Only http and https addresses; no redirect is followed; at most
// maxBytes of the body are kept and the transfer stops there; the whole
// exchange ends within timeoutMs; a cancel flag stops it at the next check.
// Any thread except the message thread should call it (it blocks).
#include <atomic>
#include <cstddef>
#include <string>

enum class KxHttpResult
{
    kOk,          // the server answered; status and body are set
    kTruncated,   // the body had more than maxBytes: the first maxBytes are kept
    kRefused,     // not an http or https address
    kFailed,      // no connection, a timeout or a broken transfer
    kCancelled,   // the cancel flag was raised
};

struct KxHttpResponse
{
    long status = 0;   // the HTTP status code, 0 when none came
    std::string body;  // at most maxBytes
};

KxHttpResult KxHttpGet(const char* address, size_t maxBytes, int timeoutMs, KxHttpResponse* response,
                       const std::atomic<bool>* cancel = nullptr);
