// Trash: thrown high out of a hit bin; it bounces on the ground at the player car's height until it
// comes to rest.
#pragma once
#include "game/par_kind.h"

class CTrashParticle : public CKindParticle
{
};

class CTrashEmitter : public CEmitter
{
  public:
    CTrashEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity, const D3DVECTOR& direction,
                  int count);
    bool Update(float dt, float reference_height) override;
    void Draw() override;
};

// Null when memory runs out.
CEmitter* CreateTrashSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                            const D3DVECTOR& angles);
