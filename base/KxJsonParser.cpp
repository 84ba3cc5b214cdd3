/*
 * Parses JSON one byte at a time and reports each token through a callback. KxJsonParserChar maps
 * the byte to a class and looks up the state and class in a table: an entry of zero or more is the
 * next state, and a negative one goes to DoAction as an action or error. A stack of modes
 * remembers which arrays and objects are open, and one text buffer serves strings, keys and
 * numbers in turn. Numbers and keywords are held as pending until the byte after them shows that
 * they ended. After the last byte, KxJsonParserDone tells whether the document was complete.
 */
#include "base/KxJsonParser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>

namespace {

// Character classes: every input byte falls into exactly one.
enum Cls : uint8_t
{
    C_SPACE, // ' '
    C_WHITE, // TAB LF CR: white space outside strings, refused inside
    C_LCURB,
    C_RCURB,
    C_LSQRB,
    C_RSQRB,
    C_COLON,
    C_COMMA,
    C_QUOTE,
    C_BACKS,
    C_SLASH,
    C_PLUS,
    C_MINUS,
    C_POINT,
    C_ZERO,
    C_DIGIT,
    // The classes from C_LOW_A to C_LOW_F must stay together, because IsHexClass tests them as a
    // range.
    C_LOW_A,
    C_LOW_B,
    C_LOW_C,
    C_LOW_D,
    C_LOW_E,
    C_LOW_F,
    C_LOW_L,
    C_LOW_N,
    C_LOW_R,
    C_LOW_S,
    C_LOW_T,
    C_LOW_U,
    C_ABCDF, // A B C D F
    // Apart from the other capital hex digits because it can also start an exponent.
    C_E,     // E
    C_STAR,
    C_ETC,  // any other byte from 0x20 up (raw UTF-8 included)
    C_CTRL, // other control bytes
    NR_CLASSES
};

// States of the automaton.
enum St : uint8_t
{
    GO, // before the top-level value
    OK, // after a value
    OB, // after '{': key or '}'
    KE, // after ',' in an object: key
    CO, // after a key: ':'
    VA, // a value (after ':' or ',' in an array)
    AR, // after '[': value or ']'
    ST, // inside a string
    ES, // after a backslash
    // The order counts: the table steps from one to the next by adding 1, and KxJsonParserChar
    // tests U2 to U4 as a range.
    U1, U2, U3, U4, // the four hex digits of \u
    D1, D2,         // after a high surrogate: '\' then 'u'
    // Must stay contiguous from MI to E3 for IsNumberState.
    MI, ZE, IN, FR, FS, E1, E2, E3, // number: minus, zero, integer, fraction, exponent
    T1, T2, T3, F1, F2, F3, F4, N1, N2, N3, // keywords
    C1, C2, C3, // comment: after '/', inside, after '*'
    NR_STATES
};

// Negative table entries are actions, or errors at ERR(code).
enum Act : int8_t
{
    A_BEGIN_OBJECT = -1,
    A_BEGIN_ARRAY = -2,
    A_END_OBJECT = -3,
    A_END_ARRAY = -4,
    A_COMMA = -5,
    A_COLON = -6,
    A_STRING_BEGIN = -7,
    A_STRING_END = -8,
    A_ESCAPE = -9,
    A_UNICODE = -10,
    A_TRUE = -11,
    A_FALSE = -12,
    A_NULL = -13,
    A_COMMENT = -14,
    A_COMMENT_END = -15
};

// Puts error codes below the action values: code 1 is stored as -21, and DoAction gets it back as
// -20 - (-21) = 1.
constexpr int8_t ERR(int code) { return static_cast<int8_t>(-20 - code); }

using ClassTable = std::array<uint8_t, 256>;
using TransitionTable = std::array<std::array<int8_t, NR_CLASSES>, NR_STATES>;

constexpr ClassTable BuildClasses()
{
    ClassTable t{};
    for (int c = 0; c < 256; ++c)
        t[c] = c < 0x20 ? C_CTRL : C_ETC;
    t[' '] = C_SPACE;
    t['\t'] = t['\n'] = t['\r'] = C_WHITE;
    t['{'] = C_LCURB;
    t['}'] = C_RCURB;
    t['['] = C_LSQRB;
    t[']'] = C_RSQRB;
    t[':'] = C_COLON;
    t[','] = C_COMMA;
    t['"'] = C_QUOTE;
    t['\\'] = C_BACKS;
    t['/'] = C_SLASH;
    t['+'] = C_PLUS;
    t['-'] = C_MINUS;
    t['.'] = C_POINT;
    // Zero has a class of its own so that a digit after a leading zero can be refused: "01" stops
    // in state ZE.
    t['0'] = C_ZERO;
    for (int c = '1'; c <= '9'; ++c)
        t[c] = C_DIGIT;
    t['a'] = C_LOW_A;
    t['b'] = C_LOW_B;
    t['c'] = C_LOW_C;
    t['d'] = C_LOW_D;
    t['e'] = C_LOW_E;
    t['f'] = C_LOW_F;
    t['l'] = C_LOW_L;
    t['n'] = C_LOW_N;
    t['r'] = C_LOW_R;
    t['s'] = C_LOW_S;
    t['t'] = C_LOW_T;
    t['u'] = C_LOW_U;
    t['A'] = t['B'] = t['C'] = t['D'] = t['F'] = C_ABCDF;
    t['E'] = C_E;
    t['*'] = C_STAR;
    return t;
}

constexpr bool IsHexClass(int c)
{
    return c == C_ZERO || c == C_DIGIT || (c >= C_LOW_A && c <= C_LOW_F) || c == C_ABCDF || c == C_E;
}

// Fills whole rows with an error first and then overwrites the legal entries, so the order of the
// statements matters. An entry that is not overwritten stays an error.
constexpr TransitionTable BuildTransitions()
{
    TransitionTable t{};
    auto row = [&t](int s, int8_t fill) {
        for (int c = 0; c < NR_CLASSES; ++c)
            t[s][c] = fill;
    };
    for (int s = 0; s < NR_STATES; ++s)
        row(s, ERR(1));

    // White space and comments may stand between tokens.
    for (int s : {GO, OK, OB, KE, CO, VA, AR}) {
        t[s][C_SPACE] = static_cast<int8_t>(s);
        t[s][C_WHITE] = static_cast<int8_t>(s);
        t[s][C_SLASH] = A_COMMENT;
    }

    // Only a collection may open the document. A top-level number, string or keyword keeps the
    // default error.
    t[GO][C_LCURB] = A_BEGIN_OBJECT;
    t[GO][C_LSQRB] = A_BEGIN_ARRAY;
    t[GO][C_RCURB] = ERR(7);
    t[GO][C_RSQRB] = ERR(7);

    t[OK][C_COMMA] = A_COMMA;
    t[OK][C_RCURB] = A_END_OBJECT;
    t[OK][C_RSQRB] = A_END_ARRAY;

    for (int s : {OB, KE}) {
        for (int c = 0; c < NR_CLASSES; ++c)
            if (c != C_SPACE && c != C_WHITE && c != C_SLASH)
                t[s][c] = ERR(8);
        t[s][C_QUOTE] = A_STRING_BEGIN;
    }
    // Set for OB and not for KE, so "{}" is accepted while the brace in {"a":1,} gives error 8.
    t[OB][C_RCURB] = A_END_OBJECT;

    for (int c = 0; c < NR_CLASSES; ++c)
        if (c != C_SPACE && c != C_WHITE && c != C_SLASH)
            t[CO][c] = ERR(9);
    t[CO][C_COLON] = A_COLON;

    for (int s : {VA, AR}) {
        t[s][C_LCURB] = A_BEGIN_OBJECT;
        t[s][C_LSQRB] = A_BEGIN_ARRAY;
        t[s][C_QUOTE] = A_STRING_BEGIN;
        t[s][C_MINUS] = MI;
        t[s][C_ZERO] = ZE;
        t[s][C_DIGIT] = IN;
        t[s][C_LOW_T] = T1;
        t[s][C_LOW_F] = F1;
        t[s][C_LOW_N] = N1;
    }
    // Set for AR and not for VA, so "[]" is accepted while "[1,]" is an error.
    t[AR][C_RSQRB] = A_END_ARRAY;

    // Strings: every byte from 0x20 up is content.
    for (int c = 0; c < NR_CLASSES; ++c)
        t[ST][c] = ST;
    t[ST][C_WHITE] = ERR(1);
    t[ST][C_CTRL] = ERR(1);
    t[ST][C_QUOTE] = A_STRING_END;
    t[ST][C_BACKS] = ES;

    row(ES, ERR(3));
    for (int c : {C_QUOTE, C_BACKS, C_SLASH, C_LOW_B, C_LOW_F, C_LOW_N, C_LOW_R, C_LOW_T})
        t[ES][c] = A_ESCAPE;
    t[ES][C_LOW_U] = U1;

    for (int s : {U1, U2, U3, U4}) {
        row(s, ERR(4));
        // The first three digits step to the next state; the fourth runs the action that completes
        // the code.
        for (int c = 0; c < NR_CLASSES; ++c)
            if (IsHexClass(c))
                t[s][c] = s == U4 ? static_cast<int8_t>(A_UNICODE) : static_cast<int8_t>(s + 1);
    }
    row(D1, ERR(4));
    t[D1][C_BACKS] = D2;
    row(D2, ERR(4));
    t[D2][C_LOW_U] = U1;

    // Numbers. A finished number waits in OK until a comma, a closing
    // bracket or a comment start reports it.
    for (int s : {MI, ZE, IN, FR, FS, E1, E2, E3})
        row(s, ERR(5));
    // A minus needs a digit after it, and a zero there allows no further integer digits.
    t[MI][C_ZERO] = ZE;
    t[MI][C_DIGIT] = IN;
    t[IN][C_ZERO] = t[IN][C_DIGIT] = IN;
    for (int s : {ZE, IN}) {
        t[s][C_POINT] = FR;
        t[s][C_LOW_E] = t[s][C_E] = E1;
    }
    t[FR][C_ZERO] = t[FR][C_DIGIT] = FS;
    t[FS][C_ZERO] = t[FS][C_DIGIT] = FS;
    t[FS][C_LOW_E] = t[FS][C_E] = E1;
    t[E1][C_PLUS] = t[E1][C_MINUS] = E2;
    t[E1][C_ZERO] = t[E1][C_DIGIT] = E3;
    t[E2][C_ZERO] = t[E2][C_DIGIT] = E3;
    t[E3][C_ZERO] = t[E3][C_DIGIT] = E3;
    // These are the states in which a number may end. "-", "1." and "1e" stop in other states, so
    // a comma after them is error 5.
    for (int s : {ZE, IN, FS, E3}) {
        // The number stays pending here. In OK a further digit is an error, so "1 2" is not read
        // as 12.
        t[s][C_SPACE] = t[s][C_WHITE] = OK;
        t[s][C_COMMA] = A_COMMA;
        t[s][C_RCURB] = A_END_OBJECT;
        t[s][C_RSQRB] = A_END_ARRAY;
        t[s][C_SLASH] = A_COMMENT;
    }

    for (int s : {T1, T2, T3, F1, F2, F3, F4, N1, N2, N3})
        row(s, ERR(2));
    t[T1][C_LOW_R] = T2;
    t[T2][C_LOW_U] = T3;
    // The last letter runs the action, which marks the keyword as pending and does not report it
    // yet.
    t[T3][C_LOW_E] = A_TRUE;
    t[F1][C_LOW_A] = F2;
    t[F2][C_LOW_L] = F3;
    t[F3][C_LOW_S] = F4;
    t[F4][C_LOW_E] = A_FALSE;
    t[N1][C_LOW_U] = N2;
    t[N2][C_LOW_L] = N3;
    t[N3][C_LOW_L] = A_NULL;

    // Only the star may follow, so a "//" comment is refused.
    t[C1][C_STAR] = C2;
    for (int c = 0; c < NR_CLASSES; ++c)
        t[C2][c] = C2;
    t[C2][C_STAR] = C3;
    for (int c = 0; c < NR_CLASSES; ++c)
        t[C3][c] = C2;
    t[C3][C_STAR] = C3;
    t[C3][C_SLASH] = A_COMMENT_END;
    return t;
}

// Both tables are computed at compile time and are constant, so parsers share them without
// locking.
constexpr ClassTable kJsonParserClasses = BuildClasses();
constexpr TransitionTable kTransitions = BuildTransitions();

constexpr bool IsNumberState(int s) { return s >= MI && s <= E3; }

// Modes on the stack.
enum Mode : uint8_t
{
    // Lies at the bottom of the stack, so that reading the top entry is valid with no collection
    // open.
    MODE_DONE,
    MODE_ARRAY,
    MODE_KEY,    // in an object, before a key's colon
    MODE_OBJECT  // in an object, after the colon
};

constexpr int32_t kInlineStack = 128;
constexpr int32_t kInlineBuffer = 3500;
// Small enough that length + n + 1 cannot overflow an int32 for the pieces of one to four bytes
// appended here.
constexpr int32_t kMaxBuffer = 1 << 30;

} // namespace

struct KxJsonParser
{
    KxJsonCallback callback = nullptr;
    void* context = nullptr;
    uint8_t state = GO;
    // The state to go back to when a comment ends.
    uint8_t commentReturn = GO;
    int32_t pendingType = 0; // a scalar read but not yet reported
    bool isKey = false;
    bool allowComments = false;
    bool floatsManually = false;
    bool stopped = false;
    int32_t error = 0;
    // Not zero between the two halves of a surrogate pair.
    uint32_t highSurrogate = 0;
    uint32_t hex = 0;
    int32_t depthLimit = 127; // negative: none
    int32_t top = -1;         // index of the top mode; also the nesting depth
    int32_t stackCapacity = kInlineStack;
    // Points into the struct itself until a larger block is needed, as buffer does, so a parser
    // must not be copied by assignment.
    uint8_t* stack = inlineStack;
    char* buffer = inlineBuffer;
    int32_t bufferCapacity = kInlineBuffer;
    int32_t length = 0;
    int32_t maxText = kMaxBuffer;
    uint8_t inlineStack[kInlineStack];
    char inlineBuffer[kInlineBuffer];
};

namespace {

// Returns false so that callers can fail and return in one statement. Once stopped is set, further
// bytes are refused and the code stays as it is.
bool Fail(KxJsonParser* jp, int32_t code)
{
    jp->error = code;
    jp->stopped = true;
    return false;
}

bool Push(KxJsonParser* jp, uint8_t mode)
{
    // Entry 0 is the done mode, so top counts the open collections.
    if (jp->depthLimit >= 0 && jp->top >= jp->depthLimit)
        return Fail(jp, KX_JSON_E_NESTING_DEPTH);
    // Reached just when there is no depth limit: a limit up to 127 fits the inline 128 entries
    // with the done mode, and a larger one gets its full stack at creation.
    if (jp->top + 1 >= jp->stackCapacity) {
        if (jp->stackCapacity > (1 << 28))
            return Fail(jp, KX_JSON_E_OUT_OF_MEMORY);
        int32_t capacity = jp->stackCapacity * 2;
        uint8_t* grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
        if (!grown)
            return Fail(jp, KX_JSON_E_OUT_OF_MEMORY);
        std::memcpy(grown, jp->stack, static_cast<size_t>(jp->top + 1));
        // The inline array is part of the parser and must not go to free.
        if (jp->stack != jp->inlineStack)
            std::free(jp->stack);
        jp->stack = grown;
        jp->stackCapacity = capacity;
    }
    jp->stack[++jp->top] = mode;
    return true;
}

// Adds bytes to the current token and keeps the buffer NUL-terminated, growing it by doubling.
bool Append(KxJsonParser* jp, const char* bytes, int32_t n)
{
    // A text its reader could never take stops the parse before it is all held.
    if (jp->length + n > jp->maxText)
        return Fail(jp, KX_JSON_E_TEXT_TOO_LONG);
    // The extra 1 is the NUL. With 3499 bytes held, one more needs 3501, so the 3500-byte buffer
    // becomes 7000.
    if (jp->length + n + 1 > jp->bufferCapacity) {
        // Held in 64 bits so that the doubling cannot overflow before it is compared with the
        // limit.
        int64_t capacity = jp->bufferCapacity;
        while (jp->length + n + 1 > capacity)
            capacity *= 2;
        if (capacity > kMaxBuffer)
            return Fail(jp, KX_JSON_E_OUT_OF_MEMORY);
        char* grown = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
        if (!grown)
            return Fail(jp, KX_JSON_E_OUT_OF_MEMORY);
        std::memcpy(grown, jp->buffer, static_cast<size_t>(jp->length));
        if (jp->buffer != jp->inlineBuffer)
            std::free(jp->buffer);
        jp->buffer = grown;
        jp->bufferCapacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(jp->buffer + jp->length, bytes, static_cast<size_t>(n));
    jp->length += n;
    jp->buffer[jp->length] = 0;
    return true;
}

bool AppendCodePoint(KxJsonParser* jp, uint32_t cp)
{
    char out[4];
    int32_t n;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        n = 1;
    } else if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        out[0] = static_cast<char>(0xF0 | (cp >> 18));
        out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 4;
    }
    return Append(jp, out, n);
}

bool Emit(KxJsonParser* jp, int32_t type, const KxJsonValue* value)
{
    // Without a callback the parser just checks the syntax.
    if (!jp->callback)
        return true;
    static const KxJsonValue kNone = {0, 0.0, nullptr, 0};
    // A callback that answers 0 ends the parse with the error left at 0, which tells this stop
    // from a syntax error.
    if (jp->callback(jp->context, type, value ? value : &kNone) == 0) {
        jp->stopped = true;
        return false;
    }
    return true;
}

// Decimal text to int32; values outside the range saturate.
int32_t ToInt32(const char* text, int32_t length)
{
    int64_t v = 0;
    int32_t i = 0;
    bool negative = false;
    if (i < length && text[i] == '-') {
        negative = true;
        ++i;
    }
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Leaves before v can overflow, with a value already outside int32: "-5000000000" breaks
        // at 5000000000 and comes out as the int32 minimum.
        if (v > (int64_t(1) << 32))
            break;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Reports a number or keyword that waited for its delimiter.
bool FlushPending(KxJsonParser* jp)
{
    int32_t type = jp->pendingType;
    if (type == 0)
        return true;
    // Cleared before the report, so a value is reported once, whichever byte ended it.
    jp->pendingType = 0;
    KxJsonValue v = {0, 0.0, nullptr, 0};
    if (type == KX_JSON_T_INTEGER) {
        v.integer = ToInt32(jp->buffer, jp->length);
    } else if (type == KX_JSON_T_FLOAT) {
        if (jp->floatsManually) {
            // Hands out the digits unconverted. They lie in the shared buffer, which the next
            // number or string overwrites, so the receiver must copy what it keeps.
            v.text = jp->buffer;
            v.length = jp->length;
        } else {
            // Locale-independent: the text always uses '.'.
            double d = 0.0;
            auto r = std::from_chars(jp->buffer, jp->buffer + jp->length, d);
            if (r.ec == std::errc::result_out_of_range) {
                // Overflow gives infinity, underflow zero, keeping the sign.
                bool negative = jp->buffer[0] == '-';
                const char* e = std::strpbrk(jp->buffer, "eE");
                // The exponent's sign tells the two range errors apart: "1e999" gives infinity and
                // "1e-999" zero.
                bool big = e && e[1] != '-';
                d = big ? std::numeric_limits<double>::infinity() : 0.0;
                if (negative)
                    d = -d;
            }
            v.floatValue = d;
        }
    }
    return Emit(jp, type, &v);
}

// Expects a hex digit: what is neither a decimal digit nor a to f is taken as A to F. The table
// lets just hex digits get this far.
int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

bool DoAction(KxJsonParser* jp, int8_t action, int c)
{
    switch (action) {
    case A_BEGIN_OBJECT:
        if (!Push(jp, MODE_KEY))
            return false;
        // The state is set before the callback runs, here and in the other reporting actions.
        jp->state = OB;
        return Emit(jp, KX_JSON_T_OBJECT_BEGIN, nullptr);
    case A_BEGIN_ARRAY:
        if (!Push(jp, MODE_ARRAY))
            return false;
        jp->state = AR;
        return Emit(jp, KX_JSON_T_ARRAY_BEGIN, nullptr);
    case A_END_OBJECT: {
        // In {"a":1} the brace is also what ends the number, so the 1 is reported before the
        // object's end.
        if (!FlushPending(jp))
            return false;
        uint8_t mode = jp->stack[jp->top];
        // '}' ends an object after a value, or an empty one right after '{'.
        bool fits = mode == MODE_OBJECT || (mode == MODE_KEY && jp->state == OB);
        if (!fits)
            return Fail(jp, mode == MODE_KEY ? KX_JSON_E_EXPECTED_KEY : KX_JSON_E_UNBALANCED);
        // The parent's mode is on top again, and OK lets a comma or the parent's bracket follow.
        --jp->top;
        jp->state = OK;
        return Emit(jp, KX_JSON_T_OBJECT_END, nullptr);
    }
    case A_END_ARRAY:
        if (!FlushPending(jp))
            return false;
        if (jp->stack[jp->top] != MODE_ARRAY)
            return Fail(jp, KX_JSON_E_UNBALANCED);
        --jp->top;
        jp->state = OK;
        return Emit(jp, KX_JSON_T_ARRAY_END, nullptr);
    case A_COMMA:
        if (!FlushPending(jp))
            return false;
        switch (jp->stack[jp->top]) {
        case MODE_OBJECT:
            // The next thing in the object must be a key again; the colon after it switches the
            // mode back.
            jp->stack[jp->top] = MODE_KEY;
            jp->state = KE;
            return true;
        case MODE_ARRAY:
            jp->state = VA;
            return true;
        default:
            return Fail(jp, KX_JSON_E_INVALID_CHAR);
        }
    case A_COLON:
        if (jp->stack[jp->top] != MODE_KEY)
            return Fail(jp, KX_JSON_E_INVALID_CHAR);
        jp->stack[jp->top] = MODE_OBJECT;
        jp->state = VA;
        return true;
    case A_STRING_BEGIN:
        // Must be read before the state is overwritten below: a string that starts where a key is
        // due is a key.
        jp->isKey = jp->state == OB || jp->state == KE;
        jp->length = 0;
        jp->buffer[0] = 0;
        jp->highSurrogate = 0;
        jp->state = ST;
        return true;
    case A_STRING_END: {
        // Points at the shared buffer, so the text is valid during the callback only.
        KxJsonValue v = {0, 0.0, jp->buffer, jp->length};
        jp->state = jp->isKey ? CO : OK;
        return Emit(jp, jp->isKey ? KX_JSON_T_KEY : KX_JSON_T_STRING, &v);
    }
    case A_ESCAPE: {
        char e;
        switch (c) {
        case 'b': e = '\b'; break;
        case 'f': e = '\f'; break;
        case 'n': e = '\n'; break;
        case 'r': e = '\r'; break;
        case 't': e = '\t'; break;
        default: e = static_cast<char>(c); break; // " \ /
        }
        jp->state = ST;
        return Append(jp, &e, 1);
    }
    case A_UNICODE: {
        // Joins the fourth digit to the three that KxJsonParserChar collected.
        uint32_t cp = (jp->hex << 4) | static_cast<uint32_t>(HexValue(c));
        if (jp->highSurrogate) {
            if (cp < 0xDC00 || cp > 0xDFFF)
                return Fail(jp, KX_JSON_E_INVALID_UNICODE);
            cp = 0x10000 + ((jp->highSurrogate - 0xD800) << 10) + (cp - 0xDC00);
            jp->highSurrogate = 0;
        } else if (cp >= 0xD800 && cp <= 0xDBFF) {
            // Nothing is appended yet; the low half has to arrive first.
            jp->highSurrogate = cp;
            jp->state = D1;
            return true;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            // A low surrogate with no high one before it stands for no character.
            return Fail(jp, KX_JSON_E_INVALID_UNICODE);
        }
        jp->state = ST;
        return AppendCodePoint(jp, cp);
    }
    case A_TRUE:
    case A_FALSE:
    case A_NULL:
        // Reported when a delimiter arrives, so "truex" fails without a true having been reported.
        jp->pendingType = action == A_TRUE ? KX_JSON_T_TRUE : action == A_FALSE ? KX_JSON_T_FALSE : KX_JSON_T_NULL;
        jp->state = OK;
        return true;
    case A_COMMENT:
        if (!jp->allowComments)
            return Fail(jp, KX_JSON_E_INVALID_CHAR);
        if (!FlushPending(jp))
            return false;
        jp->commentReturn = IsNumberState(jp->state) ? static_cast<uint8_t>(OK) : jp->state;
        jp->state = C1;
        return true;
    case A_COMMENT_END:
        jp->state = jp->commentReturn;
        return true;
    default:
        return Fail(jp, -20 - action);
    }
}

} // namespace

// Zero bytes mean no callback, no comments, converted floats and the built-in text limit; the
// depth is the one default that is not zero.
void KxJsonInitConfig(KxJsonConfig* config)
{
    if (!config)
        return;
    std::memset(config, 0, sizeof(*config));
    config->depth = 127;
}

KxJsonParser* KxJsonParserNew(const KxJsonConfig* config)
{
    KxJsonConfig defaults;
    if (!config) {
        KxJsonInitConfig(&defaults);
        config = &defaults;
    }
    KxJsonParser* jp = new (std::nothrow) KxJsonParser;
    if (!jp)
        return nullptr;
    jp->callback = config->callback;
    jp->context = config->callbackContext;
    jp->allowComments = config->allowComments != 0;
    jp->floatsManually = config->handleFloatsManually != 0;
    // Zero, negative or larger values leave the built-in limit in force.
    if (config->maxTextBytes > 0 && config->maxTextBytes < kMaxBuffer)
        jp->maxText = config->maxTextBytes;
    // Depth 0 is raised to 1, because a document needs at least its one outer collection. Negative
    // values stay and mean no limit.
    jp->depthLimit = config->depth == 0 ? 1 : config->depth;
    if (jp->depthLimit >= kInlineStack) {
        // A fixed limit gets its whole stack at once.
        int32_t capacity = jp->depthLimit + 1;
        uint8_t* s = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
        if (!s) {
            delete jp;
            return nullptr;
        }
        jp->stack = s;
        jp->stackCapacity = capacity;
    }
    jp->buffer[0] = 0;
    jp->stack[0] = MODE_DONE;
    jp->top = 0;
    return jp;
}

// Takes one byte as 0 to 255 and answers 1 to go on or 0 once the parse has failed or been
// stopped. A negative table entry leaves the state to DoAction; otherwise the state is set at the
// end.
int KxJsonParserChar(KxJsonParser* jp, int c)
{
    if (!jp || jp->stopped)
        return 0;
    if (c < 0 || c > 255)
        return Fail(jp, KX_JSON_E_INVALID_CHAR) ? 1 : 0;
    uint8_t from = jp->state;
    int8_t next = kTransitions[from][kJsonParserClasses[c]];
    if (next < 0)
        return DoAction(jp, next, c) ? 1 : 0;

    if (IsNumberState(next)) {
        // The first character of a number clears the buffer of the previous token. Until a point
        // or exponent is seen, it counts as an integer.
        if (!IsNumberState(from)) {
            jp->length = 0;
            jp->pendingType = KX_JSON_T_INTEGER;
        }
        if (next == FR || next == E1)
            jp->pendingType = KX_JSON_T_FLOAT;
        char ch = static_cast<char>(c);
        if (!Append(jp, &ch, 1))
            return 0;
    } else if (next == ST) {
        char ch = static_cast<char>(c);
        if (!Append(jp, &ch, 1))
            return 0;
    } else if (next == U1) {
        jp->hex = 0;
    } else if (next >= U2 && next <= U4) {
        jp->hex = (jp->hex << 4) | static_cast<uint32_t>(HexValue(c));
    }
    jp->state = next;
    return 1;
}

int KxJsonParserDone(KxJsonParser* jp)
{
    if (!jp || jp->stopped)
        return 0;
    // GO counts as complete, so input with nothing but white space and comments is accepted. An
    // unclosed comment leaves another state and fails.
    bool complete = jp->top == 0 && jp->pendingType == 0 && (jp->state == GO || jp->state == OK);
    if (!complete) {
        Fail(jp, KX_JSON_E_UNBALANCED);
        return 0;
    }
    return 1;
}

// Also 0 for a null parser and after a stop by the callback, so 0 alone does not prove a complete
// parse.
int32_t KxJsonParserGetError(const KxJsonParser* jp)
{
    return jp ? jp->error : 0;
}

void KxJsonParserDelete(KxJsonParser* jp)
{
    if (!jp)
        return;
    // Both blocks are freed only if they moved out of the struct, and before the struct that holds
    // the pointers is deleted.
    if (jp->stack != jp->inlineStack)
        std::free(jp->stack);
    if (jp->buffer != jp->inlineBuffer)
        std::free(jp->buffer);
    delete jp;
}
