#pragma once
#include <cstdint>

// Push-down JSON event parser. The caller feeds the text one byte at a time
// and receives one callback per structural event and per scalar value.
// A parser belongs to one thread at a time; the tables are read-only.

// Event types handed to the callback.
enum : int32_t
{
    KX_JSON_T_ARRAY_BEGIN = 1,
    KX_JSON_T_ARRAY_END = 2,
    KX_JSON_T_OBJECT_BEGIN = 3,
    KX_JSON_T_OBJECT_END = 4,
    KX_JSON_T_INTEGER = 5,
    KX_JSON_T_FLOAT = 6,
    KX_JSON_T_NULL = 7,
    KX_JSON_T_TRUE = 8,
    KX_JSON_T_FALSE = 9,
    KX_JSON_T_STRING = 10,
    KX_JSON_T_KEY = 11
};

// Error codes kept in the parser (KxJsonParserGetError).
enum : int32_t
{
    KX_JSON_E_NONE = 0,
    KX_JSON_E_INVALID_CHAR = 1,
    KX_JSON_E_INVALID_KEYWORD = 2,
    KX_JSON_E_INVALID_ESCAPE = 3,
    KX_JSON_E_INVALID_UNICODE = 4,
    KX_JSON_E_INVALID_NUMBER = 5,
    KX_JSON_E_NESTING_DEPTH = 6,
    KX_JSON_E_UNBALANCED = 7,
    KX_JSON_E_EXPECTED_KEY = 8,
    KX_JSON_E_EXPECTED_COLON = 9,
    KX_JSON_E_OUT_OF_MEMORY = 10,
    KX_JSON_E_TEXT_TOO_LONG = 11
};

// The value passed with an event. Integer events fill integer, float events
// floatValue (or text/length when floats are handled manually), string and
// key events text/length (decoded UTF-8, NUL-terminated; valid only during
// the callback). Fields that do not belong to the event are zero.
struct KxJsonValue
{
    int32_t integer;
    double floatValue;
    const char* text;
    int32_t length;
};

// Returns 0 to stop the parse, anything else to go on.
typedef int (*KxJsonCallback)(void* context, int32_t type, const KxJsonValue* value);

struct KxJsonConfig
{
    KxJsonCallback callback;
    void* callbackContext;
    int32_t depth;                // maximum nesting; 0 is taken as 1, negative = no limit
    int32_t allowComments;        // accept /* block */ comments where white space may stand
    int32_t handleFloatsManually; // deliver floats as their text instead of a double
    int32_t maxTextBytes;         // longest string or key; longer fails with KX_JSON_E_TEXT_TOO_LONG (0: 1 GB)
};

struct KxJsonParser;

// Clears the record and sets the depth to 127.
void KxJsonInitConfig(KxJsonConfig* config);

// A new parser for config (null: the defaults); null when memory runs out.
// Allocates: not for the audio thread.
KxJsonParser* KxJsonParserNew(const KxJsonConfig* config);

// Feeds one byte (0..255). 1 to go on; 0 on an error or when the callback
// asked to stop. The parser must not be fed again after a 0.
int KxJsonParserChar(KxJsonParser* parser, int c);

// 1 when the input so far is one complete text (or was empty), else 0 with
// error 7.
int KxJsonParserDone(KxJsonParser* parser);

// The last error code (0 when none, also after a callback stop).
int32_t KxJsonParserGetError(const KxJsonParser* parser);

// Frees the parser and any heap stack or buffer; null is allowed.
void KxJsonParserDelete(KxJsonParser* parser);
