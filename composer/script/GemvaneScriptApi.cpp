// The trigger API: the global functions trigger scripts call. Each finds its engine through
// its own upvalue and the document, runtime object, generator and composed time through the
// engine, never through the "Unsafe..." globals, which are tokens only.
#include <cmath>
#include <cstring>
#include <ctime>

#include <lua5.1/lua.hpp>

#include "base/KxRandom.h"
#include "composer/core/ZnMeter.h"
#include "composer/core/ZnTime.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/VoiceComposedNote.h"
#include "composer/script/KxLuaEngine.h"

namespace {

// FromFunction reads upvalue 1 of the running closure, which RegisterFunction fills, so this works
// only inside functions registered that way.
KxLuaEngine* EngineOf(lua_State* L) { return KxLuaEngine::FromFunction(L); }

// Null when the engine has no runtime object or that object has no instance; the parameter
// functions then answer nil.
Gemvane_File_ObjectInstance* InstanceOf(KxLuaEngine* engine)
{
    ZnRuntimeClass* runtime = engine ? engine->GetRuntime() : nullptr;
    return runtime ? runtime->GetInstance() : nullptr;
}

// A non-null result also proves that the engine, its document and the playing file exist, which
// EmitMidiCC relies on.
Composer* PlayingComposer(KxLuaEngine* engine)
{
    Gemvane_File* document = engine ? engine->GetDocument() : nullptr;
    if (!document || !engine->GetRuntime())
        return nullptr;
    PlayingFile* playing = document->GetPlayingFile();
    return playing ? playing->GetComposer() : nullptr;
}

// An absent or nil argument gives null and a number is converted to text. Other types raise a Lua
// error, so control may not come back to the caller.
const char* Opt(lua_State* L, int index) { return KxLuaEngine::OptString(L, index, nullptr); }
// The engine truncates the number and saturates it to 32 bits (NaN becomes 0), so later casts to
// int32_t lose nothing.
int64_t OptInt(lua_State* L, int index, int64_t fallback) { return KxLuaEngine::OptInteger(L, index, fallback); }

int PushNil(lua_State* L)
{
    lua_pushnil(L);
    return 1;
}

int PushInt(lua_State* L, int64_t value)
{
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}

// Leading decimal integer of a value text (white space, sign, digits), saturated.
int64_t LeadingInteger(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    int64_t value = 0;
    while (*text >= '0' && *text <= '9') {
        // Digits are skipped once the value has passed INT32_MAX, so the int64_t cannot overflow:
        // "99999999999" stops growing at 9999999999 and is returned as 2147483647.
        if (value <= INT32_MAX)
            value = value * 10 + (*text - '0');
        ++text;
    }
    if (negative)
        value = -value;
    // Clamping after the sign is applied keeps INT32_MIN exact: "-2147483648" collects 2147483648,
    // which is out of range only until it is negated.
    return value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : value);
}

Gemvane_File_Object* ObjectByName(KxLuaEngine* engine, const char* name)
{
    Gemvane_File* document = engine ? engine->GetDocument() : nullptr;
    return (document && name) ? document->FindObjectByName(name) : nullptr;
}

Gemvane_File_ObjectInstance* InstanceByNumber(Gemvane_File_Object* object, int64_t number)
{
    return (object && number > 0) ? object->GetInstance(static_cast<int32_t>(number)) : nullptr;
}

// ---- parameters of the script's own instance

int ParameterSet(lua_State* L)
{
    Gemvane_File_ObjectInstance* instance = InstanceOf(EngineOf(L));
    // Only a script without an instance gets nil; the other paths, a successful set included,
    // return no value.
    if (!instance)
        return PushNil(L);
    const char* name = Opt(L, 1);
    const char* value = Opt(L, 2);
    if (!name || !value)
        return 0;
    if (Gemvane_File_ParameterInstance* parameter = instance->GetParameterInstanceByName(name))
        parameter->SetValue(value);
    return 0;
}

int ParameterGet(lua_State* L)
{
    Gemvane_File_ObjectInstance* instance = InstanceOf(EngineOf(L));
    const char* name = Opt(L, 1);
    if (!instance || !name)
        return PushNil(L);
    Gemvane_File_ParameterInstance* parameter = instance->GetParameterInstanceByName(name);
    const char* text = parameter ? parameter->GetValueText(nullptr) : nullptr;
    if (!text)
        return PushNil(L);
    lua_pushstring(L, text);
    return 1;
}

int ParameterGetAsNumber(lua_State* L)
{
    Gemvane_File_ObjectInstance* instance = InstanceOf(EngineOf(L));
    const char* name = Opt(L, 1);
    if (!instance || !name)
        return PushNil(L);
    Gemvane_File_ParameterInstance* parameter = instance->GetParameterInstanceByName(name);
    // An unknown parameter reads 0 here, where ParameterGet gives nil. Text is cut at the first
    // non-digit, so "64.9" gives 64 and "abc" gives 0.
    return PushInt(L, parameter ? LeadingInteger(parameter->GetValueText(nullptr)) : 0);
}

// ---- random numbers

int ApiGetRandom(lua_State* L)
{
    KxLuaEngine* engine = EngineOf(L);
    if (!engine)
        return PushInt(L, 0);
    // GetRandom creates the generator on first use with seed 0, and GetRandomFromTo draws from the
    // same one. The cast makes a draw of 2^31 or more reach the script as a negative number.
    return PushInt(L, static_cast<int32_t>(engine->GetRandom().Next()));
}

int GetRandomFromTo(lua_State* L)
{
    KxLuaEngine* engine = EngineOf(L);
    const int64_t from = OptInt(L, 1, 0);
    const int64_t to = OptInt(L, 2, 0);
    // Not below: no draw, and the caller still gets a number.
    if (!engine || from >= to)
        return PushInt(L, from);
    KxRandom& random = engine->GetRandom();
    const int64_t span = to - from; // 1 .. 2^32 - 1
    // Both ends are included: 1 and 6 give span 5 and an offset below 6. For the full 32-bit
    // range, span + 1 would be 2^32 and wrap to 0 as a uint32_t, so a whole draw serves as the
    // offset.
    if (span >= static_cast<int64_t>(UINT32_MAX))
        return PushInt(L, from + random.Next());
    return PushInt(L, from + random.NextBelow(static_cast<uint32_t>(span + 1)));
}

// ---- clock (the rules of Lua 5.1's os.time and os.date, with checked conversions)

int DateField(lua_State* L, const char* key, int64_t fallback)
{
    // The date table must be on top of the stack; the pop below leaves it there for the next
    // field.
    lua_getfield(L, -1, key);
    int64_t value;
    // Numeric strings pass too, so "30" works as 30. Other values count as missing and take the
    // fallback, where a negative fallback marks a required field.
    if (lua_isnumber(L, -1)) {
        value = KxLuaEngine::OptInteger(L, -1, 0);
    } else {
        if (fallback < 0)
            return luaL_error(L, "field '%s' missing in date table", key);
        value = fallback;
    }
    lua_pop(L, 1);
    return static_cast<int>(value);
}

int DateBoolField(lua_State* L, const char* key)
{
    lua_getfield(L, -1, key);
    // An absent isdst becomes -1, which asks mktime to work out daylight saving itself.
    const int value = lua_isnil(L, -1) ? -1 : lua_toboolean(L, -1);
    lua_pop(L, 1);
    return value;
}

// Lets GetTime subtract in 64 bits and then narrow: month -2147483648 minus 1 would overflow an
// int, but here it becomes INT32_MIN.
int Clamp32(int64_t v) { return static_cast<int>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v)); }

int GetTime(lua_State* L)
{
    time_t t;
    if (lua_isnoneornil(L, 1)) {
        t = std::time(nullptr);
    } else {
        luaL_checktype(L, 1, LUA_TTABLE);
        // Drops extra arguments so that the table is on top, where DateField and DateBoolField
        // look for it.
        lua_settop(L, 1);
        struct tm ts = {};
        ts.tm_sec = DateField(L, "sec", 0);
        ts.tm_min = DateField(L, "min", 0);
        ts.tm_hour = DateField(L, "hour", 12);
        ts.tm_mday = DateField(L, "day", -1);
        ts.tm_mon = Clamp32(static_cast<int64_t>(DateField(L, "month", -1)) - 1);
        ts.tm_year = Clamp32(static_cast<int64_t>(DateField(L, "year", -1)) - 1900);
        ts.tm_isdst = DateBoolField(L, "isdst");
        // mktime reads the fields as local time and normalises them, so month 13 (tm_mon 12) means
        // January of the next year.
        t = mktime(&ts);
    }
    if (t == static_cast<time_t>(-1))
        return PushNil(L);
    lua_pushnumber(L, static_cast<lua_Number>(t));
    return 1;
}

void SetDateField(lua_State* L, const char* key, int value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

// strchr also matches the terminating zero. Without the first test, a lone "%" at the end of a
// format would count as a conversion and send GetDate's loop past the terminator.
bool IsTimeConversion(char c) { return c != 0 && std::strchr("aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%", c) != nullptr; }

int GetDate(lua_State* L)
{
    const char* format = luaL_optstring(L, 1, "%c");
    time_t t;
    if (lua_isnoneornil(L, 2)) {
        t = std::time(nullptr);
    } else {
        const lua_Number n = luaL_checknumber(L, 2);
        // A time no calendar can hold gives nil rather than an undefined conversion.
        if (!(n == n) || std::fabs(n) > 1e15)
            return PushNil(L);
        t = static_cast<time_t>(n);
    }
    struct tm stm = {};
    bool ok;
    // A leading "!" selects UTC and is skipped, so "!*t" still matches the table form below.
    if (*format == '!') {
        ok = gmtime_r(&t, &stm) != nullptr;
        ++format;
    } else {
        ok = localtime_r(&t, &stm) != nullptr;
    }
    if (!ok)
        return PushNil(L);
    if (std::strcmp(format, "*t") == 0) {
        lua_createtable(L, 0, 9);
        SetDateField(L, "sec", stm.tm_sec);
        SetDateField(L, "min", stm.tm_min);
        SetDateField(L, "hour", stm.tm_hour);
        SetDateField(L, "day", stm.tm_mday);
        // struct tm counts months from 0 and years from 1900: January 2000 is held as 0 and 100
        // and returned as 1 and 2000.
        SetDateField(L, "month", stm.tm_mon + 1);
        SetDateField(L, "year", stm.tm_year + 1900);
        SetDateField(L, "wday", stm.tm_wday + 1);
        SetDateField(L, "yday", stm.tm_yday + 1);
        // A negative value means that daylight saving is unknown, so the field is left out and
        // reads nil.
        if (stm.tm_isdst >= 0) {
            lua_pushboolean(L, stm.tm_isdst);
            lua_setfield(L, -2, "isdst");
        }
        return 1;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (const char* s = format; *s; ++s) {
        // Unlisted letters never reach strftime, which leaves their effect undefined; "%Q" comes
        // out unchanged, one character at a time.
        if (*s != '%' || !IsTimeConversion(s[1])) {
            luaL_addchar(&b, *s);
            continue;
        }
        const char conversion[3] = {'%', s[1], 0};
        char out[200];
        const size_t length = std::strftime(out, sizeof(out), conversion, &stm);
        luaL_addlstring(&b, out, length);
        ++s;
    }
    luaL_pushresult(&b);
    return 1;
}

// ---- voice, rules, notes and controllers

int GetChannel(lua_State* L)
{
    KxLuaEngine* engine = EngineOf(L);
    ZnRuntimeClass* runtime = engine ? engine->GetRuntime() : nullptr;
    // The kind must be checked before the cast to Voice. The voice counts channels from 0, so 9 is
    // reported as 10, and a result of 0 means that the script has no voice.
    if (runtime && runtime->GetRuntimeKind() == 2)
        return PushInt(L, static_cast<Voice*>(runtime)->GetChannel() + 1);
    return PushInt(L, 0);
}

// The value of a rule instance that has a runtime object, and its element count; null
// when the object is no rule or the instance is missing or not playing.
Gemvane_File_ParameterInstance* RuleValue(lua_State* L, int* count)
{
    KxLuaEngine* engine = EngineOf(L);
    Gemvane_File_Object* object = ObjectByName(engine, Opt(L, 1));
    const char* instanceName = Opt(L, 2);
    if (!object || !instanceName)
        return nullptr;
    // The type decides which parameter holds the weights and how many there are: a rhythm rule
    // uses id 8 with 9 elements. On other types count is left untouched, so callers start it at 0.
    int id;
    switch (object->GetType()) {
    case kZnObjectFrequencyJumpRule: id = 6; *count = 12; break;
    case kZnObjectHarmonyRule: id = 5; *count = 12; break;
    case kZnObjectRhythmRule: id = 8; *count = 9; break;
    case kZnObjectScaleRule: id = 7; *count = 12; break;
    default: return nullptr;
    }
    Gemvane_File_ObjectInstance* instance = object->FindInstance(instanceName);
    if (!instance || !instance->GetRuntimeObject())
        return nullptr;
    return instance->GetParameterInstanceById(id);
}

int GetRuleElement(lua_State* L)
{
    int count = 0;
    Gemvane_File_ParameterInstance* value = RuleValue(L, &count);
    const int64_t index = OptInt(L, 3, 0);
    if (!value || index >= count)
        return PushInt(L, -1);
    // A negative index gives 0, not the -1 of an index that is too high. Weights are scaled by 127
    // and truncated: 0.5 becomes 63.5 and returns 63.
    const double element = index < 0 ? 0.0 : value->GetRuleElement(static_cast<int32_t>(index));
    return PushInt(L, static_cast<int64_t>(127.0 * element));
}

int SetRuleElement(lua_State* L)
{
    int count = 0;
    Gemvane_File_ParameterInstance* value = RuleValue(L, &count);
    const int64_t index = OptInt(L, 3, 0);
    int64_t level = OptInt(L, 4, 0);
    if (!value || index >= count || index < 0)
        return 0;
    // Levels are clamped, not refused: 200 becomes 127 and is stored as weight 1.0.
    level = level < 0 ? 0 : (level > 127 ? 127 : level);
    value->SetRuleWeight(static_cast<int32_t>(index), static_cast<double>(level) / 127.0);
    return 0;
}

int EmitListeningNote(lua_State* L)
{
    KxLuaEngine* engine = EngineOf(L);
    ZnRuntimeClass* runtime = engine ? engine->GetRuntime() : nullptr;
    if (!runtime || runtime->GetRuntimeKind() != 2)
        return 0;
    Voice* voice = static_cast<Voice*>(runtime);
    // Only a real true switches the note on; a number such as 1 counts as off.
    const bool on = lua_isboolean(L, 1) && lua_toboolean(L, 1);
    // The arguments are read before the note is allocated, because a wrong type raises a Lua error
    // that would leave the function and leak the note.
    const int64_t pitch = OptInt(L, 2, 0);
    const int64_t velocity = OptInt(L, 3, 0);
    Gemvane_File* document = engine->GetDocument();
    // Channel index 9 is MIDI channel 10, the General MIDI percussion channel, so its notes are
    // not marked as pitched.
    const bool pitched = on && voice->GetChannel() != 9;
    VoiceComposedNote* note =
        new VoiceComposedNote(document ? document->GetId() : 0, 0, 0, 0, static_cast<int32_t>(pitch),
                              kZnHeldOpenDuration, pitched, on, static_cast<int32_t>(velocity), voice);
    Voice::InsertComposedNote(voice->m_inputNotes, note);
    return 0;
}

int EmitMidiCC(lua_State* L)
{
    KxLuaEngine* engine = EngineOf(L);
    Composer* composer = PlayingComposer(engine);
    const int64_t channel = OptInt(L, 1, 0);
    const int64_t controller = OptInt(L, 2, 0);
    const int64_t value = OptInt(L, 3, 0);
    const int64_t delay = OptInt(L, 4, 0);
    // Out-of-range requests are dropped, not clamped. The limits keep the status byte within
    // 0xB0..0xBF and both data values within MIDI's seven bits.
    if (!composer || channel < 1 || channel > 16 || controller < 0 || controller > 127 || value < 0 || value > 127)
        return 0;
    Gemvane_File* document = engine->GetDocument();
    PlayingFile* playing = document->GetPlayingFile();
    const int64_t ppq = document->GetPulsesPerBeat();
    const int64_t composed = engine->GetComposedTime();
    int64_t at;
    // -1 means that no composed time is set: the event is placed from the playing file's last
    // time, and a negative delay counts as 0. Otherwise the delay is added in ticks before the
    // conversion, so composed time 480 with delay -10 gives tick 470.
    if (composed == -1)
        at = playing->GetLastTime() + (delay > 0 ? ZnFromTicks(ppq, delay) : 0);
    else
        at = ZnFromTicks(ppq, composed + delay);
    // Channel 1 gives status 0xB0 and channel 10 gives 0xB9, MIDI's Control Change messages.
    playing->EmitMidi(at, static_cast<int>(0xB0 + channel - 1), static_cast<int>(controller),
                      static_cast<int>(value), 3);
    return 0;
}

int GetBarDuration(lua_State* L)
{
    Composer* composer = PlayingComposer(EngineOf(L));
    // Without a playing composer the script still gets a usable number, a fixed 240.
    if (!composer)
        return PushInt(L, 240);
    return PushInt(L, composer->GetPieceMeter().barLength);
}

// ---- other objects

int ObjectGetCount(lua_State* L)
{
    Gemvane_File_Object* object = ObjectByName(EngineOf(L), Opt(L, 1));
    return PushInt(L, object ? object->GetInstances().Count() : 0);
}

int ObjectParameterGet(lua_State* L)
{
    // The lookup needs only the document, so other objects can be read even when the script has no
    // runtime object.
    Gemvane_File_Object* object = ObjectByName(EngineOf(L), Opt(L, 1));
    Gemvane_File_ObjectInstance* instance = InstanceByNumber(object, OptInt(L, 2, 0));
    const char* name = Opt(L, 3);
    if (!instance || !name)
        return PushNil(L);
    Gemvane_File_ParameterInstance* value = instance->GetParameterInstanceByName(name);
    const char* text = value ? value->GetValueText(nullptr) : nullptr;
    if (!text)
        return PushNil(L);
    lua_pushstring(L, text);
    return 1;
}

int ObjectParameterSet(lua_State* L)
{
    Gemvane_File_Object* object = ObjectByName(EngineOf(L), Opt(L, 1));
    Gemvane_File_ObjectInstance* instance = InstanceByNumber(object, OptInt(L, 2, 0));
    const char* name = Opt(L, 3);
    const char* text = Opt(L, 4);
    if (!instance || !name || !text)
        return 0;
    if (Gemvane_File_ParameterInstance* value = instance->GetParameterInstanceByName(name))
        value->SetValue(text);
    return 0;
}

int ObjectGetName(lua_State* L)
{
    Gemvane_File_Object* object = ObjectByName(EngineOf(L), Opt(L, 1));
    Gemvane_File_ObjectInstance* instance = InstanceByNumber(object, OptInt(L, 2, 0));
    if (!instance)
        return PushNil(L);
    lua_pushstring(L, instance->GetName());
    return 1;
}

int GetPieceElapsedPercent(lua_State* L)
{
    Composer* composer = PlayingComposer(EngineOf(L));
    // The division drops 24 fractional bits: 50.5 percent, held as 847249408, returns 50.
    return PushInt(L, composer ? composer->GetElapsedPercent() / (1 << 24) : 0);
}

// ---- envelopes

enum class EnvelopeLookup { kFailed, kNoName, kFound };

// Object and instance (with a runtime object) by name, then the named envelope
// parameter and a percent of 0..100.
EnvelopeLookup FindEnvelope(lua_State* L, bool* instanceFound, Gemvane_File_ParameterInstance** value,
                            int64_t* percent)
{
    KxLuaEngine* engine = EngineOf(L);
    Gemvane_File_Object* object = ObjectByName(engine, Opt(L, 1));
    const char* instanceName = Opt(L, 2);
    Gemvane_File_ObjectInstance* instance = (object && instanceName) ? object->FindInstance(instanceName) : nullptr;
    *instanceFound = instance && instance->GetRuntimeObject();
    // Reported apart from the result because SetEnvelopePercent returns nothing for a missing
    // instance but -1 for other failures.
    if (!*instanceFound)
        return EnvelopeLookup::kFailed;
    const char* name = Opt(L, 3);
    if (!name)
        return EnvelopeLookup::kNoName;
    *percent = OptInt(L, 4, 0);
    Gemvane_File_Parameter* parameter = instance->FindParameterByName(name);
    // Both 0 and 100 are valid positions, and a missing percent argument reads as 0.
    if (!parameter || parameter->GetRow()->kind != kZnKindEnvelope || *percent < 0 || *percent > 100)
        return EnvelopeLookup::kFailed;
    *value = parameter->GetFirstValue();
    return *value ? EnvelopeLookup::kFound : EnvelopeLookup::kFailed;
}

int GetEnvelopePercent(lua_State* L)
{
    bool instanceFound = false;
    Gemvane_File_ParameterInstance* value = nullptr;
    int64_t percent = 0;
    // A missing parameter name gives nil and other failures give -1; past the switch, value is not
    // null.
    switch (FindEnvelope(L, &instanceFound, &value, &percent)) {
    case EnvelopeLookup::kNoName: return PushNil(L);
    case EnvelopeLookup::kFailed: return PushInt(L, -1);
    default: break;
    }
    const double level = value->GetEnvelopePoint(static_cast<int32_t>(percent));
    return PushInt(L, static_cast<int64_t>(level));
}

int SetEnvelopePercent(lua_State* L)
{
    bool instanceFound = false;
    Gemvane_File_ParameterInstance* value = nullptr;
    int64_t percent = 0;
    const EnvelopeLookup found = FindEnvelope(L, &instanceFound, &value, &percent);
    // This test must come first, since FindEnvelope also answers kFailed for a missing instance.
    if (!instanceFound)
        return 0;
    if (found == EnvelopeLookup::kNoName)
        return PushNil(L);
    if (found == EnvelopeLookup::kFailed)
        return PushInt(L, -1);
    int64_t level = OptInt(L, 5, 0);
    level = level < 0 ? 0 : (level > 127 ? 127 : level);
    // The level is stored on the 0..127 scale as it stands, not divided by 127 as in
    // SetRuleElement.
    value->SetEnvelopePoint(static_cast<int32_t>(percent), static_cast<double>(level));
    return 0;
}

} // namespace

void KxLuaEngine::RegisterTriggerApi(Gemvane_File* document, ZnRuntimeClass* runtime)
{
    m_document = document;
    m_runtime = runtime;
    m_composedTime = -1;
    // m_tokenBase is the engine's serial number times 16, so the first engine gets 17, 18 and 19
    // here and engines do not share tokens.
    SetToken("UnsafeKxLuaEngine", m_tokenBase + 1);
    SetToken("UnsafeGemvaneFile", m_tokenBase + 2);
    SetToken("UnsafeZnRuntimeClass", m_tokenBase + 3);
    // SetGlobalInteger recognises this name and sets m_composedTime too, so the global and the
    // member that EmitMidiCC reads agree.
    SetGlobalInteger("UnsafeKxZnTime", -1);

    static const struct
    {
        const char* name;
        KxLuaFunction function;
    } api[] = {
        {"gemvane_Trigger_Parameter_Set", ParameterSet},
        {"gemvane_Trigger_Parameter_Get", ParameterGet},
        {"gemvane_Trigger_Parameter_Get_AsNumber", ParameterGetAsNumber},
        {"gemvane_GetRandom", ApiGetRandom},
        {"gemvane_GetRandomFromTo", GetRandomFromTo},
        {"gemvane_GetTime", GetTime},
        {"gemvane_GetDate", GetDate},
        {"gemvane_Trigger_GetChannel", GetChannel},
        {"gemvane_Trigger_GetRuleElement", GetRuleElement},
        {"gemvane_Trigger_SetRuleElement", SetRuleElement},
        {"gemvane_Trigger_EmitListeningNote", EmitListeningNote},
        {"gemvane_Trigger_EmitMidiCC", EmitMidiCC},
        {"gemvane_Trigger_GetBarDuration", GetBarDuration},
        {"gemvane_Trigger_Object_GetCount", ObjectGetCount},
        {"gemvane_Trigger_Object_Parameter_Get", ObjectParameterGet},
        {"gemvane_Trigger_Object_Parameter_Set", ObjectParameterSet},
        {"gemvane_Trigger_Object_GetName", ObjectGetName},
        {"gemvane_Trigger_GetPieceElapsedPercent", GetPieceElapsedPercent},
        {"gemvane_Trigger_GetEnvelopePercent", GetEnvelopePercent},
        {"gemvane_Trigger_SetEnvelopePercent", SetEnvelopePercent},
    };
    // Each closure gets this engine as upvalue 1, without which EngineOf would find nothing.
    for (const auto& entry : api)
        RegisterFunction(entry.name, entry.function);
}
