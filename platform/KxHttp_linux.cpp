/*
 * Runs one blocking curl transfer per call and turns its outcome into a KxHttpResult. A
 * KxHttpTransfer on the caller's stack links the two curl callbacks to the response: the write
 * callback fills the body up to the cap, and the progress callback watches the cancel flag. Both
 * stop the transfer through their return value, which the result checks at the end tell apart.
 */
#include "platform/KxHttp.h"

#include <cstring>
#include <mutex>
#include <strings.h>

#include <curl/curl.h>

namespace
{
struct KxHttpTransfer
{
    KxHttpResponse* response;
    size_t maxBytes;
    bool truncated = false;
    const std::atomic<bool>* cancel;
};

size_t KxHttpWrite(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<KxHttpTransfer*>(user);
    const size_t bytes = size * count;
    std::string& body = transfer->response->body;
    // The body never grows past maxBytes, so this cannot wrap. With a cap of 10, 8 bytes held and
    // 5 arriving, room is 2: two bytes are added and the transfer stops.
    const size_t room = transfer->maxBytes - body.size();
    if (bytes > room)
    {
        body.append(data, room);
        transfer->truncated = true;
        return 0;  // stops the transfer: nothing past the cap is read
    }
    body.append(data, bytes);
    return bytes;
}

int KxHttpProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<KxHttpTransfer*>(user);
    // A nonzero return makes curl end with CURLE_ABORTED_BY_CALLBACK.
    return transfer->cancel != nullptr && transfer->cancel->load() ? 1 : 0;
}

bool KxHttpIsWebAddress(const char* address)
{
    return address != nullptr &&
           (strncasecmp(address, "http://", 7) == 0 || strncasecmp(address, "https://", 8) == 0);
}
}  // namespace

KxHttpResult KxHttpGet(const char* address, size_t maxBytes, int timeoutMs, KxHttpResponse* response,
                       const std::atomic<bool>* cancel)
{
    if (response == nullptr) return KxHttpResult::kFailed;
    *response = KxHttpResponse();
    if (!KxHttpIsWebAddress(address)) return KxHttpResult::kRefused;
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return KxHttpResult::kFailed;

    KxHttpTransfer transfer{response, maxBytes, false, cancel};
    curl_easy_setopt(curl, CURLOPT_URL, address);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as its own 3xx status and body.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which would not suit calls from several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KxHttpWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // curl calls the progress function only when this option is 0; without it the cancel flag
    // would go unread.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &KxHttpProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Loopback needs no proxy (a proxy set for the session must not see local servers).
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // The status must be read before the handle is cleaned up; it stays 0 when no response came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    response->status = status;

    // Tested first because the write callback's stop also reaches curl as an error, which would
    // otherwise be reported as kFailed.
    if (transfer.truncated) return KxHttpResult::kTruncated;
    if (code == CURLE_ABORTED_BY_CALLBACK) return KxHttpResult::kCancelled;
    if (code != CURLE_OK) return KxHttpResult::kFailed;
    // An HTTP error such as 404 also ends here, so callers must look at the status.
    return KxHttpResult::kOk;
}
