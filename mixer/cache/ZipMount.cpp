/*
 * Copies a fixed set of host texts and values into two keyed lists in the constructor, which the
 * getters then search from the front, so later reads need no host.
 */
#include "mixer/cache/ZipMount.h"

#include "sound/hostinfo/VosAppLibHostinfo.h"

ZipMount::ZipMount(VosAppLibHostinfo* hostinfo, const char* folder) : m_folder(folder ? folder : "")
{
    auto text = [hostinfo](int32_t selector) {
        char buffer[kVosHostinfoTextBytes + 1] = {};
        if (hostinfo)
            hostinfo->GetInfo(selector, buffer);
        return std::string(buffer);
    };
    for (int32_t key : {0, 1, 2, 3, 4})
        m_texts.push_back({key, text(key), 0});
    // The order of the two key 6 rows counts: GetText(6, 0) finds the joined text, GetText(6, 1)
    // the plain one.
    m_texts.push_back({6, text(6) + text(19), 0});
    m_texts.push_back({6, text(6), 0});
    for (int32_t key : {7, 8, 11, 12})
        m_texts.push_back({key, text(key), 0});
    for (int32_t key : {5, 9, 10, 23, 24, 25})
        m_values.push_back({key, std::string(), hostinfo ? hostinfo->GetInfo(key, nullptr) : 0});
}

const char* ZipMount::GetText(int32_t key, int32_t nth) const
{
    for (const Entry& e : m_texts)
        if (e.key == key && nth-- == 0)
            return e.text.c_str();
    return "";
}

intptr_t ZipMount::GetValue(int32_t key) const
{
    for (const Entry& e : m_values)
        if (e.key == key)
            return e.value;
    return 0;
}
