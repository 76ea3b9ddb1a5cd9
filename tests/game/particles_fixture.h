// The particle kinds on the effects fixture, with their draws going through
// the draw tap; the systems made are deleted after each test.
#pragma once
#include "engine/obj_phys.h"
#include "game/par_main.h"
#include "tests/game/effects_fixture.h"

#include <vector>

class TappedParticles : public Effects
{
  protected:
    TappedParticles() { m_tap = true; }
    void SetUp() override
    {
        Effects::SetUp();
        g_gfx_particles = 1;
        g_collision = c_collision{};
        g_collision.m_object1 = g_player_object;
    }
    void TearDown() override
    {
        DeleteParticleSystems();
        Effects::TearDown();
    }
    // The particles of a system in list order.
    static std::vector<CParticle*> particles_of(const CEmitter* e)
    {
        std::vector<CParticle*> out;
        for (CParticle* p = e->m_particles; p; p = p->GetNext())
            out.push_back(p);
        return out;
    }
    // A system made by a kind's factory heads the list, so that the public
    // operations update, draw and delete it.
    static CEmitter* adopt(CEmitter* e)
    {
        g_emitters = e;
        return e;
    }
};
