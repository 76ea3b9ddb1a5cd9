// The sound engine: the program's one owner of the sound types, the sound
// sources, the sample groups, the master volume and the listener. It opens
// and closes sound output and reads the sound settings file.
#pragma once
#include "sound_lib/csndtype.h"
#include "sound_lib/csslist.h"

#include <string>

constexpr int SND_MAX_GROUPS = 31;

class CSndEngine
{
  public:
    CSndEngine();
    CSndEngine(const CSndEngine&) = delete;
    CSndEngine& operator=(const CSndEngine&) = delete;
    virtual ~CSndEngine();

    // The lists are usable whether or not sound output opened.
    bool Init(int sources, int types, int slots, int skip);
    void Exit();
    void ReadSettings(const char* ini_name);
    // The mask of one bit of the group of exactly that name; 0 when none.
    int GetGroupBit(const char* name);
    // "A|B|..." to a mask; an unknown name is fatal.
    int ParseGroups(const char* text);
    // Returns the number of sources.
    int SetGroupVolume(int mask, int volume);
    void SetListener(const float matrix[16], const float velocity[3]);
    void GetListener(float matrix[16], float velocity[3]) const;
    void Dump();

    CSndSourceList m_Sources;
    CSndTypeList m_Types;
    std::string m_GroupNames[32];
    int m_GroupCount = 0;
    // Direct3D row order: row 2 the direction for panning, row 3 the position.
    float m_ListenerMatrix[16] = {};
    float m_ListenerVelocity[3] = {};
    int m_MasterVolume = 100;

  private:
    void ReadGroups();
    void ReadTypes();
    CSndType ReadType(int index, const char* line);
};
