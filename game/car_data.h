// The vehicle data list: every vehicle model of a race, read once from
// "car_cfg.ini" (the league's section, then "traffic") and named by RefName.
#pragma once
#include <string>
#include <vector>

// The game's small list template over a growable array held by value.
template <class T> class c_data_list
{
  public:
    virtual ~c_data_list() = default;
    virtual int count() const { return static_cast<int>(m_items.size()); }
    virtual void clear() { m_items.clear(); }
    virtual T& last() { return m_items.back(); }
    virtual T* first() { return m_items.data(); }
    void append(const T& item) { m_items.push_back(item); }
    T& operator[](int i) { return m_items[static_cast<std::size_t>(i)]; }

  private:
    std::vector<T> m_items;
};

// One vehicle model.
struct t_vehicle_data
{
    std::string RefName;    // the key, compared without regard to case
    std::string AnimName;   // the body animation
    std::string DriverName; // shown for a computer racer
    std::string SoundType;  // the car's own sound source
    int Mass = 0;
    int CarType = 0; // wheel and light positions, engine-sound section
    int Price = 0;
};

class c_vehicle_data_list : public c_data_list<t_vehicle_data>
{
};
extern c_vehicle_data_list g_vehicle_data;

// Loads section "league%d" of the league, then "traffic".
void vehicle_data_load(c_vehicle_data_list& list, const char* file_name, int league);
void vehicle_data_load_section(c_vehicle_data_list& list, const char* file_name,
                               const char* section);
// Index of the first entry of that name (any letter case), or -1.
int vehicle_data_find(c_vehicle_data_list& list, const char* name);
// That entry; a name that is not in the list is fatal.
t_vehicle_data& vehicle_data_get(c_vehicle_data_list& list, const char* name);
