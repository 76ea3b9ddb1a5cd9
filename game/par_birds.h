// Birds: a flock that flies up and away, flapping its wings.
#pragma once
#include "game/par_kind.h"

class CBirdParticle : public CKindParticle
{
  public:
    // The wings: one frame step every 0.025 s, up to the last frame and
    // back down to frame 0.
    void flap(float dt);

    float m_flap_timer = 0.0f;
    int m_flap_direction = 0; // 0 up, 1 down
};

class CBirdEmitter : public CEmitter
{
  public:
    CBirdEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity, const D3DVECTOR& direction,
                 int count);
    bool Update(float dt, float reference_height) override;
    void Draw() override;
};

// Null when memory runs out.
CEmitter* CreateBirdSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                           const D3DVECTOR& angles);
