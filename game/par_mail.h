// Mail: letters from a hit mail box, tumbling down and lying where they land.
#pragma once
#include "game/par_kind.h"

class CMailParticle : public CKindParticle
{
};

class CMailEmitter : public CEmitter
{
  public:
    CMailEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity, const D3DVECTOR& direction,
                 int count);
    bool Update(float dt, float reference_height) override;
    void Draw() override;
};

// Null when memory runs out.
CEmitter* CreateMailSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                           const D3DVECTOR& angles);
