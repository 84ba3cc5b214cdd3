#pragma once
#include <cstdint>
#include "base/KxMemory.h"

// Root of the reference-counted objects. Made in two steps: construct
// (state -999), then an initialiser that calls KxBase::Init first (state 1).
// The count is a plain integer: share across threads only under the user's lock.
class KxBase
{
public:
    KxBase() = default;
    virtual ~KxBase() = default;

    KxBase(const KxBase&) = delete;
    KxBase& operator=(const KxBase&) = delete;

    // Sets the state to 1; returns true.
    virtual bool Init();
    // Adds one reference; only valid once initialised.
    virtual void AddRef();
    // Drops a reference without ever deleting (state above 0 only).
    virtual void ReleaseKeep();
    // Drops a reference; deletes the object when that makes the count 0.
    // At a state of 0 or below it does nothing.
    virtual void Release();
    // -999 before Init, then the reference count.
    virtual int32_t GetState() const;
    // Class name text; the base answers "KxBase".
    virtual const char* GetName() const;

protected:
    int32_t m_state = -999;
};
