#pragma once

#include <angelscript.h>

// The script array type: the AngelScript SDK's array add-on (zlib licence,
// Copyright (c) 2003-2020 Andreas Jonsson), adapted for scripts that nobody
// trusts. Every operation is memory safe whatever a script's opCmp, opEquals
// or less callback does, and takes O(n log n) at most apart from the
// callbacks it calls (which count steps): sorting is a merge sort for
// values and a heap sort for objects instead of an insertion sort, and an
// array cannot be resized or reassigned while one of its own callbacks runs.
namespace krellix {

struct SArrayBuffer;
struct SArrayCache;

class ScriptArray {
public:
    // Factory functions
    static ScriptArray* Create(::AngelScript::asITypeInfo* ot);
    static ScriptArray* Create(::AngelScript::asITypeInfo* ot, ::AngelScript::asUINT length);
    static ScriptArray* Create(::AngelScript::asITypeInfo* ot, ::AngelScript::asUINT length, void* defaultValue);
    static ScriptArray* Create(::AngelScript::asITypeInfo* ot, void* listBuffer);

    // Memory management
    void AddRef() const;
    void Release() const;

    // Type information
    ::AngelScript::asITypeInfo* GetArrayObjectType() const;
    int GetArrayTypeId() const;
    int GetElementTypeId() const;

    // Get the current size
    ::AngelScript::asUINT GetSize() const;

    // Returns true if the array is empty
    bool IsEmpty() const;

    // Pre-allocates memory for elements
    void Reserve(::AngelScript::asUINT maxElements);

    // Resize the array
    void Resize(::AngelScript::asUINT numElements);

    // Get a pointer to an element. Returns 0 if out of bounds
    void* At(::AngelScript::asUINT index);
    const void* At(::AngelScript::asUINT index) const;

    // Set value of an element.
    // The value arg should be a pointer to the value that will be copied to the element.
    // Remember, if the array holds handles the value parameter should be the
    // address of the handle. The refCount of the object will also be incremented
    void SetValue(::AngelScript::asUINT index, void* value);

    // Copy the contents of one array to another (only if the types are the same)
    ScriptArray& operator=(const ScriptArray&);

    // Compare two arrays
    bool operator==(const ScriptArray&) const;

    // Array manipulation
    void InsertAt(::AngelScript::asUINT index, void* value);
    void InsertAt(::AngelScript::asUINT index, const ScriptArray& arr);
    void InsertLast(void* value);
    void RemoveAt(::AngelScript::asUINT index);
    void RemoveLast();
    void RemoveRange(::AngelScript::asUINT start, ::AngelScript::asUINT count);
    void SortAsc();
    void SortDesc();
    void SortAsc(::AngelScript::asUINT startAt, ::AngelScript::asUINT count);
    void SortDesc(::AngelScript::asUINT startAt, ::AngelScript::asUINT count);
    void Sort(::AngelScript::asUINT startAt, ::AngelScript::asUINT count, bool asc);
    void Sort(::AngelScript::asIScriptFunction* less, ::AngelScript::asUINT startAt, ::AngelScript::asUINT count);
    void Reverse();
    int Find(void* value) const;
    int Find(::AngelScript::asUINT startAt, void* value) const;
    int FindByRef(void* ref) const;
    int FindByRef(::AngelScript::asUINT startAt, void* ref) const;

    // Return the address of internal buffer for direct manipulation of elements
    void* GetBuffer();

    // GC methods
    int GetRefCount();
    void SetFlag();
    bool GetFlag();
    void EnumReferences(::AngelScript::asIScriptEngine* engine);
    void ReleaseAllHandles(::AngelScript::asIScriptEngine* engine);

protected:
    // Raises a script exception and returns true while a callback of this array runs.
    bool RefusedDuringCallback() const;

    mutable int refCount;
    mutable int callbacksRunning = 0;
    mutable bool gcFlag;
    ::AngelScript::asITypeInfo* objType;
    SArrayBuffer* buffer;
    int elementSize;
    int subTypeId;

    // Constructors
    ScriptArray(::AngelScript::asITypeInfo* ot, void* initBuf); // Called from script when initialized with list
    ScriptArray(::AngelScript::asUINT length, ::AngelScript::asITypeInfo* ot);
    ScriptArray(::AngelScript::asUINT length, void* defVal, ::AngelScript::asITypeInfo* ot);
    ScriptArray(const ScriptArray& other);
    virtual ~ScriptArray();

    bool Less(const void* a, const void* b, bool asc);
    void SortValues(::AngelScript::asUINT start, ::AngelScript::asUINT count, bool asc);
    void SortObjects(::AngelScript::asUINT start, ::AngelScript::asUINT count, bool asc,
                     ::AngelScript::asIScriptFunction* cmpFunc);
    void* GetArrayItemPointer(int index);
    void* GetDataPointer(void* buffer);
    void Copy(void* dst, void* src);
    void Swap(void* a, void* b);
    void Precache();
    bool CheckMaxSize(::AngelScript::asUINT numElements);
    void Resize(int delta, ::AngelScript::asUINT at);
    void CreateBuffer(SArrayBuffer** buf, ::AngelScript::asUINT numElements);
    void DeleteBuffer(SArrayBuffer* buf);
    void CopyBuffer(SArrayBuffer* dst, SArrayBuffer* src);
    void Construct(SArrayBuffer* buf, ::AngelScript::asUINT start, ::AngelScript::asUINT end);
    void Destruct(SArrayBuffer* buf, ::AngelScript::asUINT start, ::AngelScript::asUINT end);
    bool Equals(const void* a, const void* b, ::AngelScript::asIScriptContext* ctx, SArrayCache* cache) const;
};

// Registers array<T> as the default array type, and the string methods
// that make and take arrays (split, join).
void registerScriptArray(::AngelScript::asIScriptEngine* engine);

} // namespace krellix
