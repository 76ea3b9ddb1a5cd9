// A 3D vector compared component by component.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

#include <gtest/gtest.h>

inline void expect_vector(const D3DVECTOR& v, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}
