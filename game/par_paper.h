// Paper: sheets blown out of a hit stand, tumbling down and lying where they land.
#pragma once
#include "game/par_kind.h"

class CPaperParticle : public CKindParticle
{
};

class CPaperEmitter : public CEmitter
{
  public:
    CPaperEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity, const D3DVECTOR& direction,
                  int count);
    bool Update(float dt, float reference_height) override;
    void Draw() override;
};

// Null when memory runs out.
CEmitter* CreatePaperSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                            const D3DVECTOR& angles);
