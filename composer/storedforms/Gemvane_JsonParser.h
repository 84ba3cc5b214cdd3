#pragma once
// Reader of the compact JSON form of a composer document, fed to the JSON event parser.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/KxElementList.h"

struct KxJsonParser;
struct KxJsonValue;
struct ZnParameterRow;
class Gemvane_File;
class Gemvane_File_Object;
class Gemvane_File_ObjectInstance;
class Gemvane_File_Parameter;

// One instance-name reference read as an index; resolved once every instance exists.
class ObjectNameParameterLookUp
{
public:
    ObjectNameParameterLookUp(Gemvane_File* document, int32_t objectType, Gemvane_File_Parameter* parameter,
                              int32_t index);
    virtual ~ObjectNameParameterLookUp() = default;

    // Sets the parameter's first value to the name of the instance at the index (-1 is
    // taken as 0). False when that instance does not exist.
    bool Apply();
    // The same with the instances of the referenced type given in list order (null:
    // walk the document's list).
    bool Apply(const std::vector<Gemvane_File_ObjectInstance*>* instances);
    int32_t GetObjectType() const { return m_objectType; }

private:
    Gemvane_File* m_document;
    int32_t m_objectType;
    Gemvane_File_Parameter* m_parameter;
    int32_t m_index;
};

class Gemvane_JsonParser
{
public:
    // Parses the text completely (length bytes, or up to a NUL) into the document.
    Gemvane_JsonParser(Gemvane_File* document, const char* bytes, int32_t length);
    // Parses a text that arrives in pieces: Feed each, then Finish.
    explicit Gemvane_JsonParser(Gemvane_File* document);
    virtual ~Gemvane_JsonParser();

    // False once the parse has stopped (an error, a NUL, or the document went over a
    // limit): later pieces are not needed.
    bool Feed(const char* bytes, int32_t length);
    // Ends the text; IsOk tells the result.
    void Finish();
    // True once a NUL ended the text (what follows it is not parsed).
    bool EndedAtNul() const { return m_ended; }

    Gemvane_JsonParser(const Gemvane_JsonParser&) = delete;
    Gemvane_JsonParser& operator=(const Gemvane_JsonParser&) = delete;

    bool IsOk() const { return m_ok; }
    // The event parser's callback: 0 stops the parse, 1 goes on.
    int OnEvent(int32_t type, const KxJsonValue* value);

private:
    void OnKey(const char* key, int32_t length);
    int OnInteger(int32_t value);
    void OnString(const char* text);
    bool ApplyReferences();

    Gemvane_File* m_document;
    KxJsonParser* m_parser = nullptr;
    bool m_ended = false;
    bool m_ok = true;
    int32_t m_objectType = 0;
    Gemvane_File_Object* m_object = nullptr;
    Gemvane_File_ObjectInstance* m_instance = nullptr;
    Gemvane_File_ObjectInstance* m_previous = nullptr;
    bool m_expectId = true;
    int32_t m_parameterId = 0;
    const ZnParameterRow* m_row = nullptr;
    int32_t m_kind = 0;
    Gemvane_File_Parameter* m_parameter = nullptr;
    TKxElementList<ObjectNameParameterLookUp> m_references{false};
};

// Whether a compact JSON text may still be read by Gemvane_JsonParser, told from
// its bytes in pieces without making a document: the reader's own grammar,
// nesting and text bounds, the text ending at a NUL. Its "no" is final (the
// reader fails there too), found at the byte where the text breaks; its "yes"
// leaves what the text says to a load. Any thread.
class Gemvane_JsonTextCheck
{
public:
    Gemvane_JsonTextCheck();
    ~Gemvane_JsonTextCheck();
    Gemvane_JsonTextCheck(const Gemvane_JsonTextCheck&) = delete;
    Gemvane_JsonTextCheck& operator=(const Gemvane_JsonTextCheck&) = delete;

    // Takes the next bytes; false once the text broke or ended at a NUL (no
    // further byte changes the answer).
    bool Feed(const char* bytes, size_t length);
    // The text's end (its bytes ran out, or a NUL came): whether it reads whole.
    bool Finish();

private:
    // Where the text is, as far as the parser must see it.
    enum class Lex : uint8_t
    {
        kOutside,
        kString,
        kEscape,  // after a backslash in a string
        kHex4,    // the four hex digits of a u escape, one state each
        kHex3,
        kHex2,
        kHex1,
        kSlash,        // '/' outside a string: a comment may open
        kComment,      // inside /* */
        kCommentStar,  // '*' inside a comment
    };
    KxJsonParser* m_parser = nullptr;
    bool m_ended = false;   // a NUL ended the text
    bool m_broken = false;  // a byte the reader refuses
    Lex m_lex = Lex::kOutside;
    size_t m_textBytes = 0;  // the least the open string's text holds
};
