// The Direct3D value types that the 3D library, the race engine and the game
// share: vectors, row-vector matrices and lit vertices.
#pragma once
#include <cstdint>

using D3DVALUE = float;
using D3DCOLOR = std::uint32_t; // 0xAARRGGBB

struct D3DVECTOR
{
    D3DVALUE x = 0.0f, y = 0.0f, z = 0.0f;
};

// Row vectors: a point is multiplied on the left; the translation lies in
// _41, _42, _43. m[r-1][c-1] is _rc.
struct D3DMATRIX
{
    union
    {
        struct
        {
            D3DVALUE _11, _12, _13, _14;
            D3DVALUE _21, _22, _23, _24;
            D3DVALUE _31, _32, _33, _34;
            D3DVALUE _41, _42, _43, _44;
        };
        D3DVALUE m[4][4];
    };
};

// A vertex that carries its own colour (no lighting): position, a reserved
// word, colour, specular colour, texture coordinates.
struct D3DLVERTEX
{
    D3DVALUE x = 0.0f, y = 0.0f, z = 0.0f;
    std::uint32_t reserved = 0;
    D3DCOLOR color = 0;
    D3DCOLOR specular = 0;
    D3DVALUE tu = 0.0f, tv = 0.0f;
};
