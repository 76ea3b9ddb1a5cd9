/*
 * Lists the 3D devices available at the current colour depth by copying each one's name,
 * description, GUID and capabilities into a fixed table. The constructor runs the enumeration and
 * add_driver fills one slot per device, chaining the slots by index, with -1 as the end mark.
 */
#include "libraries/dx3d/d3dinfo.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"

c_d3d_drv_info::c_d3d_drv_info() : m_guid(), m_next(-1), m_previous(-1) {}

c_d3d_drv_info::~c_d3d_drv_info()
{
    m_name.free();
    m_description.free();
}

c_d3d_info::c_d3d_info(int capacity)
    : m_d3d_drv_info("m_d3d_drv_info", "c_d3d_drv_info"), m_last(-1), m_first(-1)
{
    m_d3d_drv_info.alloc(capacity);
    log_printf("***** Enumerating Devices START *****\n");
    if (!d3dlib_direct3d)
        fatal_error(" %s(%d) : D3DError EnumDevice : %s\n", SRC_FILE, __LINE__,
                    "D3DERR_INVALID_DEVICE");
    // Enumeration stops at the first device that finds no free slot, so capacity limits the list.
    for (const plat::RasterDeviceInfo& info : d3dlib_direct3d->enum_devices(xvga_bpp))
        if (!add_driver(info)) break;
    log_printf("***** Enumerating Devices EINDE *****\n");
}

bool c_d3d_info::add_driver(const plat::RasterDeviceInfo& info)
{
    log_printf("D3DDevice Name : <%s>\n", info.name);
    log_printf("D3DDevice Desc : <%s>\n", info.description);
    log_printf("D3DDevice GUID : %d\n", static_cast<int>(info.guid.data1));
    // A free slot is looked for first, so get_new is not called on a full table.
    bool room = false;
    for (int i = 0; i < m_d3d_drv_info.m_size && !room; ++i)
        room = m_d3d_drv_info.m_used[i] == 0;
    if (!room) return false;
    const int slot = m_d3d_drv_info.get_new();
    c_d3d_drv_info& d = m_d3d_drv_info[slot];
    // Reads m_last before it moves on: with slots 0 and 1, slot 1 gets previous 0 and slot 0 gets
    // next 1.
    d.m_previous = m_last;
    d.m_next = -1;
    if (m_last >= 0) m_d3d_drv_info[m_last].m_next = slot;
    d.m_name.assign(info.name);
    d.m_description.assign(info.description);
    d.m_guid = info.guid;
    d.m_desc.store(info.hardware, info.emulation);
    d.m_desc.log();
    if (m_first < 0) m_first = slot;
    m_last = slot;
    return true;
}
