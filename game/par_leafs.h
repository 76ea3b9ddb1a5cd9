// Leaves: thrown up from a hedge or tree that a car hits; they tumble down and lie.
#pragma once
#include "game/par_kind.h"

class CLeafParticle : public CKindParticle
{
};

class CLeafEmitter : public CEmitter
{
  public:
    CLeafEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity, const D3DVECTOR& direction,
                 int count);
    bool Update(float dt, float reference_height) override;
    void Draw() override;
};

// Null when memory runs out.
CEmitter* CreateLeafSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                           const D3DVECTOR& angles);
