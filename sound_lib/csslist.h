// The engine's list of sound sources. A source's id is its index; sources
// are never removed one by one.
#pragma once
#include "sound_lib/csndsrc.h"

class CSndEngine;

class CSndSourceList
{
  public:
    CSndSourceList() = default;
    CSndSourceList(const CSndSourceList&) = delete;
    CSndSourceList& operator=(const CSndSourceList&) = delete;
    ~CSndSourceList();

    void Init(CSndEngine* engine, int capacity);
    // Each returns the new source's index.
    int Add(const CSndType& type);
    int AddByName(const char* name);
    int AddByIndex(int type_index);
    CSndSource* Get(int index);
    void DeleteAll();

    CSndSource** m_Items = nullptr;
    int m_Count = 0;
    int m_Capacity = 200;
    CSndEngine* m_pEngine = nullptr;
};
