// The list of the 3D drivers the display offers: enumerated and logged once
// as a diagnostic when the device is chosen, then discarded.
#pragma once
#include "libraries/dx3d/array.hpp"
#include "libraries/dx3d/d3devdsc.h"
#include "libraries/dx3d/d3dutils.h"
#include "libraries/dx3d/str.h"

class c_d3d_drv_info
{
  public:
    c_d3d_drv_info();
    ~c_d3d_drv_info();

    c_d3d_device_desc m_desc;
    GUID m_guid;
    c_string m_name;
    c_string m_description;
    int m_next;
    int m_previous;
};

class c_d3d_info
{
  public:
    explicit c_d3d_info(int capacity);
    ~c_d3d_info() = default;

    T_ARRAY<c_d3d_drv_info> m_d3d_drv_info;
    int m_last;
    int m_first;

  private:
    // One driver; false stops the enumeration.
    bool add_driver(const plat::RasterDeviceInfo& info);
};
