// The object table and the texture cache.
#pragma once

class c_txtcache
{
  public:
    void reset() {}
};
extern c_txtcache g_txtcache;
