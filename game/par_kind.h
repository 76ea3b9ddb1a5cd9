// What the leaf, bird, mail, trash and paper systems share: particles that
// show a frame of an animation, start in a square around the emitter, fall
// under their own gravity, tumble, and land on the ground height.
#pragma once
#include "game/par_main.h"

#include <functional>

// A particle of these kinds: draws the mesh of its animation frame.
class CKindParticle : public CParticle
{
  public:
    void DoDraw() override;
};

struct t_par_fall
{
    float m_gravity = 9.81f;
    float m_tumble_low = 0.0f, m_tumble_high = 0.0f;
    int m_bounce = 0; // 1: a fast landing bounces (trash)
};

// The kinds' start velocity of particle i at start position p.
using t_par_start_velocity = std::function<D3DVECTOR(int i, const D3DVECTOR& p)>;

// Fills the emitter with n particles made by `make`, of the named animation.
void par_kind_build(CEmitter& e, const char* anim, int n, const std::function<CParticle*()>& make,
                    const t_par_start_velocity& velocity);
// The step of the falling kinds; false when the particle is dead.
bool par_kind_fall(CParticle& p, float dt, float ground, const t_par_fall& fall);
// The first part of an update: age, then the drift by the emitter's
// velocity. False when the system has no particles left (it is finished).
bool par_kind_drift(CEmitter& e, float dt);
// Each particle's step (false = dead: removed). False when none is left,
// so a system leaves in the update its last particle dies.
bool par_kind_step_all(CEmitter& e, const std::function<bool(CParticle&)>& step);
// The drift of the systems that slow down: the length of u less `rate` x dt,
// kept along u's direction in x and z (never turned round).
void par_kind_slow_down(D3DVECTOR& u, float rate, float dt);
// Draws every particle at its own place, turned by its angles; a thrown text
// is logged as the kind's Draw (`name`) and stops the drawing for the frame.
void par_kind_draw(CEmitter& e, const char* name);
