#include "composer/script/KxLuaPatterns.h"

#include <climits>
#include <cstddef>
#include <cstring>

#include <lua5.1/lua.hpp>

#include "composer/script/KxLuaEngine.h"

// Errors leave through longjmp (Lua is built as C), so everything on the stack between
// a Lua call and an error here is plain data without destructors.

namespace {

constexpr int kMaxCaptures = 32;          // as many as the stock library allows
constexpr int kChargeEvery = 512;         // steps between visits to the budget
constexpr ptrdiff_t kUnfinished = -1;     // capture opened, not yet closed
constexpr ptrdiff_t kPosition = -2;       // "()" capture: a position, not text
constexpr char kSpecials[] = "^$*+?.([%-"; // a pattern without them is searched plainly

struct Capture
{
    const char* start;
    ptrdiff_t length;
};

struct Matcher
{
    lua_State* L;
    const char* subject;
    const char* subjectEnd;
    const char* patternEnd; // the pattern ends at its first NUL, as in the stock library
    int level;              // captures in use
    int depth;              // nested Match calls
    int credit;             // steps left before the budget is visited again
    Capture captures[kMaxCaptures];
};

void InitMatcher(Matcher& m, lua_State* L, const char* s, size_t length, const char* pattern)
{
    m.L = L;
    m.subject = s;
    m.subjectEnd = s + length;
    m.patternEnd = pattern + std::strlen(pattern);
    m.level = 0;
    m.depth = 0;
    m.credit = kChargeEvery;
}

// Hands the steps used so far to the budget (which may stop the run).
void Settle(Matcher& m)
{
    const int used = kChargeEvery - m.credit;
    m.credit = kChargeEvery;
    if (used > 0)
        KxLuaEngine::ChargeSteps(m.L, used);
}

inline void Step(Matcher& m, int steps = 1)
{
    m.credit -= steps;
    if (m.credit <= 0)
        Settle(m);
}

// Character classes of the C locale, whatever locale the process runs in.
inline bool IsDigit(unsigned c) { return c - '0' < 10u; }
inline bool IsLower(unsigned c) { return c - 'a' < 26u; }
inline bool IsUpper(unsigned c) { return c - 'A' < 26u; }
inline bool IsAlpha(unsigned c) { return IsLower(c) || IsUpper(c); }
inline bool IsSpace(unsigned c) { return c == ' ' || c - '\t' < 5u; }
inline bool IsControl(unsigned c) { return c < 32u || c == 127u; }
inline bool IsPunct(unsigned c) { return c - 33u < 94u && !IsAlpha(c) && !IsDigit(c); }
inline bool IsHex(unsigned c) { return IsDigit(c) || (c | 0x20u) - 'a' < 6u; }

// %x for a class letter x; an upper-case letter is the complement; any other character
// stands for itself.
bool ClassMatches(unsigned char c, unsigned char letter)
{
    bool in;
    switch (IsUpper(letter) ? letter + ('a' - 'A') : letter) {
    case 'a': in = IsAlpha(c); break;
    case 'c': in = IsControl(c); break;
    case 'd': in = IsDigit(c); break;
    case 'l': in = IsLower(c); break;
    case 'p': in = IsPunct(c); break;
    case 's': in = IsSpace(c); break;
    case 'u': in = IsUpper(c); break;
    case 'w': in = IsAlpha(c) || IsDigit(c); break;
    case 'x': in = IsHex(c); break;
    case 'z': in = c == 0; break;
    default: return letter == c;
    }
    return IsUpper(letter) ? !in : in;
}

// set points at '[', last at its closing ']'.
bool InSet(unsigned char c, const char* set, const char* last)
{
    const char* q = set + 1;
    const bool negated = *q == '^';
    if (negated)
        ++q;
    for (; q < last; ++q) {
        if (*q == '%') {
            ++q;
            if (ClassMatches(c, static_cast<unsigned char>(*q)))
                return !negated;
        } else if (q[1] == '-' && q + 2 < last) {
            if (static_cast<unsigned char>(q[0]) <= c && c <= static_cast<unsigned char>(q[2]))
                return !negated;
            q += 2;
        } else if (static_cast<unsigned char>(*q) == c) {
            return !negated;
        }
    }
    return negated;
}

// The end of the single-character item at p (one past a class, escape or set).
const char* ItemEnd(Matcher& m, const char* p)
{
    const char c = *p++;
    if (c == '%') {
        if (p >= m.patternEnd)
            luaL_error(m.L, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c == '[') {
        if (*p == '^')
            ++p;
        // The first member may be ']' itself.
        do {
            if (p >= m.patternEnd)
                luaL_error(m.L, "malformed pattern (missing ']')");
            if (*p++ == '%' && p < m.patternEnd)
                ++p;
        } while (p >= m.patternEnd || *p != ']');
        return p + 1;
    }
    return p;
}

inline bool Single(unsigned char c, const char* p, const char* ep)
{
    switch (*p) {
    case '.': return true;
    case '%': return ClassMatches(c, static_cast<unsigned char>(p[1]));
    case '[': return InSet(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char* Match(Matcher& m, const char* s, const char* p);

// Longest run first, giving back one character at a time.
const char* Greedy(Matcher& m, const char* s, const char* p, const char* ep)
{
    ptrdiff_t n = 0;
    while (s + n < m.subjectEnd && Single(static_cast<unsigned char>(s[n]), p, ep)) {
        ++n;
        Step(m);
    }
    for (; n >= 0; --n) {
        if (const char* e = Match(m, s + n, ep + 1))
            return e;
    }
    return nullptr;
}

// Shortest run first, taking one more character at a time.
const char* Lazy(Matcher& m, const char* s, const char* p, const char* ep)
{
    for (;;) {
        if (const char* e = Match(m, s, ep + 1))
            return e;
        if (s < m.subjectEnd && Single(static_cast<unsigned char>(*s), p, ep))
            ++s;
        else
            return nullptr;
    }
}

const char* OpenCapture(Matcher& m, const char* s, const char* p, ptrdiff_t kind)
{
    if (m.level >= kMaxCaptures)
        luaL_error(m.L, "too many captures");
    m.captures[m.level].start = s;
    m.captures[m.level].length = kind;
    ++m.level;
    const char* e = Match(m, s, p);
    if (!e)
        --m.level;
    return e;
}

const char* CloseCapture(Matcher& m, const char* s, const char* p)
{
    int open = m.level - 1;
    while (open >= 0 && m.captures[open].length != kUnfinished)
        --open;
    if (open < 0)
        luaL_error(m.L, "invalid pattern capture");
    m.captures[open].length = s - m.captures[open].start;
    const char* e = Match(m, s, p);
    if (!e)
        m.captures[open].length = kUnfinished;
    return e;
}

// %bxy: p points at x.
const char* Balanced(Matcher& m, const char* s, const char* p)
{
    if (p >= m.patternEnd || p + 1 >= m.patternEnd)
        luaL_error(m.L, "unbalanced pattern");
    if (s >= m.subjectEnd || *s != p[0])
        return nullptr;
    const char open = p[0];
    const char close = p[1];
    int depth = 1;
    while (++s < m.subjectEnd) {
        Step(m);
        if (*s == close) {
            if (--depth == 0)
                return s + 1;
        } else if (*s == open) {
            ++depth;
        }
    }
    return nullptr;
}

// %1-%9: the text of an earlier, closed capture again.
const char* BackReference(Matcher& m, const char* s, char digit)
{
    const int index = digit - '1';
    if (index < 0 || index >= m.level || m.captures[index].length == kUnfinished)
        luaL_error(m.L, "invalid capture index");
    const ptrdiff_t length = m.captures[index].length;
    if (length < 0 || m.subjectEnd - s < length) // a position capture never matches text
        return nullptr;
    Step(m, static_cast<int>(length >> 4));
    if (std::memcmp(m.captures[index].start, s, static_cast<size_t>(length)) != 0)
        return nullptr;
    return s + length;
}

// Matches the pattern from p against the subject from s; the end of the match or null.
// Plain items advance in the loop; only alternatives (quantifiers, captures) recurse.
const char* MatchHere(Matcher& m, const char* s, const char* p)
{
    for (;;) {
        Step(m);
        if (p >= m.patternEnd)
            return s;
        switch (*p) {
        case '(':
            if (p[1] == ')')
                return OpenCapture(m, s, p + 2, kPosition);
            return OpenCapture(m, s, p + 1, kUnfinished);
        case ')':
            return CloseCapture(m, s, p + 1);
        case '$':
            if (p + 1 == m.patternEnd)
                return s == m.subjectEnd ? s : nullptr;
            break; // a '$' elsewhere is itself
        case '%':
            if (p[1] == 'b') {
                s = Balanced(m, s, p + 2);
                if (!s)
                    return nullptr;
                p += 4;
                continue;
            }
            if (p[1] == 'f') {
                p += 2;
                if (p >= m.patternEnd || *p != '[')
                    luaL_error(m.L, "missing '[' after '%%f' in pattern");
                const char* ep = ItemEnd(m, p);
                const unsigned char before = s == m.subject ? 0 : static_cast<unsigned char>(s[-1]);
                const unsigned char at = s < m.subjectEnd ? static_cast<unsigned char>(*s) : 0;
                if (InSet(before, p, ep - 1) || !InSet(at, p, ep - 1))
                    return nullptr;
                p = ep;
                continue;
            }
            if (IsDigit(static_cast<unsigned char>(p[1]))) {
                s = BackReference(m, s, p[1]);
                if (!s)
                    return nullptr;
                p += 2;
                continue;
            }
            break;
        default:
            break;
        }
        const char* ep = ItemEnd(m, p);
        const bool here = s < m.subjectEnd && Single(static_cast<unsigned char>(*s), p, ep);
        switch (ep < m.patternEnd ? *ep : '\0') {
        case '?':
            if (here) {
                if (const char* e = Match(m, s + 1, ep + 1))
                    return e;
            }
            p = ep + 1;
            continue;
        case '*':
            return Greedy(m, s, p, ep);
        case '+':
            return here ? Greedy(m, s + 1, p, ep) : nullptr;
        case '-':
            return Lazy(m, s, p, ep);
        default:
            if (!here)
                return nullptr;
            ++s;
            p = ep;
            continue;
        }
    }
}

const char* Match(Matcher& m, const char* s, const char* p)
{
    if (++m.depth > kMaxPatternDepth)
        luaL_error(m.L, "pattern too complex (more than %d nested items)", kMaxPatternDepth);
    const char* e = MatchHere(m, s, p);
    --m.depth;
    return e;
}

// One attempt from s with fresh captures.
const char* MatchAt(Matcher& m, const char* s, const char* p)
{
    m.level = 0;
    m.depth = 0;
    return Match(m, s, p);
}

void PushCapture(Matcher& m, int index, const char* s, const char* e)
{
    if (index >= m.level) {
        if (index != 0)
            luaL_error(m.L, "invalid capture index");
        lua_pushlstring(m.L, s, static_cast<size_t>(e - s)); // no captures: the whole match
        return;
    }
    const Capture& c = m.captures[index];
    if (c.length == kUnfinished)
        luaL_error(m.L, "unfinished capture");
    if (c.length == kPosition)
        lua_pushinteger(m.L, c.start - m.subject + 1);
    else
        lua_pushlstring(m.L, c.start, static_cast<size_t>(c.length));
}

// s is null when the whole match is not wanted (find).
int PushCaptures(Matcher& m, const char* s, const char* e)
{
    const int count = (m.level == 0 && s) ? 1 : m.level;
    luaL_checkstack(m.L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        PushCapture(m, i, s, e);
    return count;
}

// Integer arguments, truncated and saturated so huge or NaN numbers stay defined.
ptrdiff_t OptIndex(lua_State* L, int arg, ptrdiff_t fallback, ptrdiff_t low, ptrdiff_t high)
{
    if (lua_isnoneornil(L, arg))
        return fallback;
    const lua_Number n = luaL_checknumber(L, arg);
    if (!(n == n))
        return 0;
    if (n <= static_cast<lua_Number>(low))
        return low;
    if (n >= static_cast<lua_Number>(high))
        return high;
    return static_cast<ptrdiff_t>(n);
}

// The start offset from a 1-based, possibly negative init, within 0..length.
size_t StartOffset(lua_State* L, int arg, size_t length)
{
    ptrdiff_t init = OptIndex(L, arg, 1, -PTRDIFF_MAX / 2, PTRDIFF_MAX / 2);
    if (init < 0)
        init += static_cast<ptrdiff_t>(length) + 1;
    if (init < 1)
        return 0;
    return static_cast<size_t>(init - 1) > length ? length : static_cast<size_t>(init - 1);
}

// First occurrence of needle at or after s, charged by candidate.
const char* PlainSearch(lua_State* L, const char* s, size_t length, const char* needle, size_t needleLength)
{
    if (needleLength == 0)
        return s;
    if (needleLength > length)
        return nullptr;
    const char* const last = s + (length - needleLength); // the last place a match can start
    const int cost = 1 + static_cast<int>((needleLength > (1u << 20) ? (1u << 20) : needleLength) >> 5);
    int64_t charged = 0;
    const char* result = nullptr;
    while (s <= last) {
        const char* hit = static_cast<const char*>(std::memchr(s, needle[0], static_cast<size_t>(last - s) + 1));
        if (!hit)
            break;
        charged += cost;
        if (charged >= kChargeEvery) {
            KxLuaEngine::ChargeSteps(L, charged);
            charged = 0;
        }
        if (std::memcmp(hit + 1, needle + 1, needleLength - 1) == 0) {
            result = hit;
            break;
        }
        s = hit + 1;
    }
    KxLuaEngine::ChargeSteps(L, charged + 1);
    return result;
}

int FindOrMatch(lua_State* L, bool find)
{
    size_t length = 0;
    size_t patternLength = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checklstring(L, 2, &patternLength);
    const size_t init = StartOffset(L, 3, length);
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
        if (const char* hit = PlainSearch(L, s + init, length - init, p, patternLength)) {
            lua_pushinteger(L, hit - s + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(hit - s + patternLength));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    Matcher m;
    InitMatcher(m, L, s, length, p);
    const bool anchored = *p == '^';
    if (anchored)
        ++p;
    const char* start = s + init;
    do {
        if (const char* e = MatchAt(m, start, p)) {
            Settle(m);
            if (!find)
                return PushCaptures(m, start, e);
            lua_pushinteger(L, start - s + 1);
            lua_pushinteger(L, e - s);
            return PushCaptures(m, nullptr, nullptr) + 2;
        }
    } while (start++ < m.subjectEnd && !anchored);
    Settle(m);
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }

int MatchFunction(lua_State* L) { return FindOrMatch(L, false); }

// Upvalues: subject, pattern, offset of the next attempt. A '^' is an ordinary character
// here, as in the stock gmatch.
int GmatchNext(lua_State* L)
{
    size_t length = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    Matcher m;
    InitMatcher(m, L, s, length, p);
    const lua_Integer offset = lua_tointeger(L, lua_upvalueindex(3));
    if (offset < 0 || static_cast<size_t>(offset) > length)
        return 0;
    for (const char* start = s + offset; start <= m.subjectEnd; ++start) {
        if (const char* e = MatchAt(m, start, p)) {
            Settle(m);
            // An empty match moves on by one so the loop always ends.
            lua_pushinteger(L, (e - s) + (e == start ? 1 : 0));
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(m, start, e);
        }
    }
    Settle(m);
    lua_pushinteger(L, static_cast<lua_Integer>(length) + 1);
    lua_replace(L, lua_upvalueindex(3));
    return 0;
}

int Gmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, GmatchNext, 3);
    return 1;
}

// Appends the replacement string (argument 3) for the match s..e: "%0" is the match,
// "%1"-"%9" captures, '%' before anything else keeps that character.
void AddReplacementString(Matcher& m, luaL_Buffer* b, const char* s, const char* e)
{
    size_t length = 0;
    const char* text = lua_tolstring(m.L, 3, &length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '%') {
            luaL_addchar(b, text[i]);
            continue;
        }
        ++i;
        const char c = text[i]; // a '%' at the very end takes the terminating NUL
        if (!IsDigit(static_cast<unsigned char>(c))) {
            luaL_addchar(b, c);
        } else if (c == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else {
            PushCapture(m, c - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

void AddReplacement(Matcher& m, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = m.L;
    switch (lua_type(L, 3)) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int count = PushCaptures(m, s, e);
        lua_call(L, count, 1);
        break;
    }
    case LUA_TTABLE:
        PushCapture(m, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        AddReplacementString(m, b, s, e);
        return;
    }
    if (!lua_toboolean(L, -1)) { // nil or false keeps the original text
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int Gsub(lua_State* L)
{
    size_t length = 0;
    const char* src = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checkstring(L, 2);
    const int replacementType = lua_type(L, 3);
    const ptrdiff_t limit = OptIndex(L, 4, length >= static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<ptrdiff_t>(length) + 1,
                                     INT_MIN, INT_MAX);
    const bool anchored = *p == '^';
    if (anchored)
        ++p;
    luaL_argcheck(L,
                  replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                      replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    Matcher m;
    InitMatcher(m, L, src, length, p);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    ptrdiff_t count = 0;
    while (count < limit) {
        const char* e = MatchAt(m, src, p);
        if (e) {
            ++count;
            AddReplacement(m, &b, src, e);
        }
        if (e && e > src)
            src = e;
        else if (src < m.subjectEnd)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchored)
            break;
    }
    Settle(m);
    luaL_addlstring(&b, src, static_cast<size_t>(m.subjectEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, count);
    return 2;
}

} // namespace

void KxLuaInstallPatternFunctions(lua_State* L)
{
    if (!lua_istable(L, -1))
        return;
    static const luaL_Reg functions[] = {
        {"find", Find}, {"match", MatchFunction}, {"gmatch", Gmatch}, {"gsub", Gsub}, {nullptr, nullptr}};
    for (const luaL_Reg* f = functions; f->func; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    // The library's old name for gmatch must not keep the unbudgeted matcher.
    lua_getfield(L, -1, "gfind");
    const bool hasGfind = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (hasGfind) {
        lua_pushcfunction(L, Gmatch);
        lua_setfield(L, -2, "gfind");
    }
}
