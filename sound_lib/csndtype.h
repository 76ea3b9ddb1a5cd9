// Sound types: one sample described once (file, volume, range, Doppler
// amount, sample groups), and the fixed-capacity list that holds them.
#pragma once
#include <string>

class CSndType
{
  public:
    CSndType() = default;
    CSndType(const CSndType&) = default;
    CSndType& operator=(const CSndType&) = default;
    virtual ~CSndType() = default;
    void Dump() const;

    int m_Preload = 0;   // non-zero: loaded into a slot when a source is made
    int m_GroupMask = 0; // bit i: member of sample group i
    int m_Range = 0;     // 0..4000: a 3D source at or beyond it is stopped
    int m_LocalVolume = 100;
    int m_DopplerAmount = 0; // 0..100; 0: no Doppler pitch
    std::string m_Filename;
    std::string m_Name;
};

class CSndTypeList
{
  public:
    CSndTypeList() = default;
    CSndTypeList(const CSndTypeList&) = delete;
    CSndTypeList& operator=(const CSndTypeList&) = delete;
    ~CSndTypeList();

    void Init(int capacity);
    void Add(const CSndType& type);
    CSndType* Get(int index);
    // The first type of the name, without regard to case.
    CSndType* Find(const char* name);
    void DeleteAll();

    CSndType* m_Items = nullptr;
    int m_Count = 0;
    int m_Capacity = 100;
};
