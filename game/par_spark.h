// Sparks: pairs of particles drawn as streaks from the point where the
// player's car scrapes.
#pragma once
#include "game/par_main.h"

class CSparkParticle : public CParticle
{
  public:
    bool Update(float dt) override;
    // A streak from this particle to the next one (its pair).
    void DoDraw() override;

    float m_gravity = -10.0f;
};

class CSparkEmitter : public CEmitter
{
  public:
    CSparkEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity, const D3DVECTOR& direction,
                  int count);
    bool Update(float dt, float reference_height) override;
    void Draw() override;
};

// A spark system at the last collision's contact point; null when memory
// runs out.
CEmitter* CreateSparkSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                            const D3DVECTOR& angles);
