#pragma once
// Runtime rules: each holds the 8.24 weights of the value instance it was set from
// (owned by that value instance).
#include <cstdint>

#include "composer/runtime/ZnRuntimeClass.h"

class BaseRule : public ZnRuntimeClass
{
public:
    BaseRule(Gemvane_File_ObjectInstance* instance, PlayingFile* playingFile);
    int GetRuntimeKind() const override { return 0; }
    // Object type number of the rule (2 next-note, 3 harmony, 4 rhythm, 5 scale).
    virtual int GetRuleType() const = 0;

    // Weight i in 8.24, 0 outside the weights.
    int32_t GetWeight(int i) const { return (m_elements && i >= 0 && i < m_elementCount) ? m_elements[i] : 0; }
    const int32_t* GetElements() const { return m_elements; }
    int32_t GetElementCount() const { return m_elementCount; }
    void SetElements(const int32_t* elements, int32_t count);

protected:
    const int32_t* m_elements = nullptr; // not owned
    int32_t m_elementCount = 0;
};

class FJRule : public BaseRule // next-note rule
{
public:
    using BaseRule::BaseRule;
    int GetRuleType() const override { return 2; }
};

class HRule : public BaseRule
{
public:
    using BaseRule::BaseRule;
    int GetRuleType() const override { return 3; }
};

class RRule : public BaseRule
{
public:
    using BaseRule::BaseRule;
    int GetRuleType() const override { return 4; }
};

class SRule : public BaseRule
{
public:
    using BaseRule::BaseRule;
    int GetRuleType() const override { return 5; }
};

// Setter of every rule's "Value": the value instance's parsed weights.
void ZnSetRuleValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
