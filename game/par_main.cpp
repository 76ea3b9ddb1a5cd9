/*
 * Keeps the particle systems in one global doubly linked list and takes them through creation,
 * update, drawing and removal. CreateParticleSystem picks the factory by type and links the new
 * emitter into the list. UpdateParticleSystems then steps the emitters and destroys those that
 * return false, and DrawParticleSystems draws what is left inside one blending setup. An emitter
 * owns its particles, so deleting it frees them too. The maths at the end works with row vectors,
 * the translation being the fourth row of a matrix.
 */
#include "game/par_main.h"
#include "engine/obj_main.h"
#include "game/gm_settings.h"
#include "game/par_birds.h"
#include "game/par_leafs.h"
#include "game/par_mail.h"
#include "game/par_paper.h"
#include "game/par_spark.h"
#include "game/par_trash.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/process.h"

#include <cmath>
#include <cstdlib>

CEmitter* g_emitters = nullptr;

namespace
{
constexpr float k_gravity = 9.81f;
// Negative, so the speed of the fall turns upward and loses a quarter: landing at -4 leaves at 3.
constexpr float k_ground_bounce = -0.75f;

// The creation texts by type 1 to 6.
const char* const k_create_failed[] = {
    "CreateSparkSystem failed", "CreateLeafSystem failed",  "CreateBirdSystem failed",
    "CreateMailSystem failed",  "CreateTrashSystem failed", "CreatePaperSystem failed",
};

// Relies on the caller's range check, since a type without a case of its own makes paper. A
// factory's null is passed on, and CreateParticleSystem turns it into a throw.
CEmitter* call_factory(const t_par_create& p)
{
    switch (p.m_type)
    {
    case PAR_SPARK:
        return CreateSparkSystem(p.m_matrix, p.m_velocity, p.m_angles);
    case PAR_LEAF:
        return CreateLeafSystem(p.m_matrix, p.m_velocity, p.m_angles);
    case PAR_BIRD:
        return CreateBirdSystem(p.m_matrix, p.m_velocity, p.m_angles);
    case PAR_MAIL:
        return CreateMailSystem(p.m_matrix, p.m_velocity, p.m_angles);
    case PAR_TRASH:
        return CreateTrashSystem(p.m_matrix, p.m_velocity, p.m_angles);
    default:
        return CreatePaperSystem(p.m_matrix, p.m_velocity, p.m_angles);
    }
}

// Splits the roles of the two objects: a gives only the place, b the velocity and the rotations. A
// negative index must be turned away before it reaches main_objects.
bool create_at(int type, int a, int b)
{
    if (a < 0 || b < 0) return false; // no car yet
    const c_obj_main& oa = main_objects[a];
    const c_obj_main& ob = main_objects[b];
    t_par_create p;
    p.m_type = type;
    p.m_matrix = _d3d_objects[oa.m_object3d].m_world;
    p.m_velocity = {ob.m_velocity[0], ob.m_velocity[1], ob.m_velocity[2]};
    const float* r = _d3d_objects[ob.m_object3d].m_rotation;
    p.m_angles = {r[0], r[1], r[2]};
    return CreateParticleSystem(p);
}

// The particles and the systems are both kept in doubly linked lists.
template <class T> void link_after(T* node, T* p)
{
    // The links of p are set while node still points at its old follower. If node's next were set
    // first, p would be made to follow itself.
    p->SetPrevious(node);
    p->SetNext(node->GetNext());
    if (node->GetNext()) node->GetNext()->SetPrevious(p);
    node->SetNext(p);
}

// Unlinks and destroys the node; the first node of the remaining list (the
// next one when this was the first).
template <class T> T* unlink_and_delete(T* node)
{
    // The head is found by walking back from the node before the delete makes its links
    // unreadable. In a list A, B, C removing B returns A, removing A returns B, and removing a
    // lone node returns null.
    T* const previous = node->GetPrevious();
    T* const next = node->GetNext();
    T* head = previous;
    while (head && head->GetPrevious())
        head = head->GetPrevious();
    if (previous) previous->SetNext(next);
    if (next) next->SetPrevious(previous);
    if (!head) head = next;
    delete node;
    return head;
}
} // namespace

void par_log_exception(const char* text, const char* file, int line)
{
    set_log_output(0, 1);
    log_printf("QZ EXCEPTION: %s (File: %s, Line: %d)\r\n", text, file, line);
    set_log_output(0, 0);
}

void par_log_unknown_exception(const char* operation, const char* file, int line)
{
    set_log_output(0, 1);
    log_printf("QZ EXCEPTION: Unknown exception in %s (File: %s, Line: %d)\r\n", operation, file,
               line);
    set_log_output(0, 0);
}

// ---- CParticle ----------------------------------------------------------

CParticle::CParticle() = default;

bool CParticle::Update(float dt)
{
    m_age += dt;
    if (m_age > m_lifetime) return false;
    // Velocity is stepped before position, so the move already uses the new speed. Gravity stands
    // outside the division by the mass and acts alike on light and heavy particles, while the
    // force moves a heavy one less. The mass must not be 0.
    m_velocity.x += dt * m_force.x / m_mass;
    m_velocity.y += dt * (m_force.y / m_mass - k_gravity);
    m_velocity.z += dt * m_force.z / m_mass;
    m_position.x += dt * m_velocity.x;
    m_position.y += dt * m_velocity.y;
    m_position.z += dt * m_velocity.z;
    // The floor is height 0 of the emitter's own frame, not of the world.
    if (m_position.y < 0.0f)
    {
        m_position.y = 0.0f;
        m_velocity.y *= k_ground_bounce;
    }
    const float half = m_lifetime * 0.5f;
    // Alpha is left alone for the first half of the life, then falls in a straight line to 0: with
    // a lifetime of 2 and an age of 1.5 it is 1 - 0.5 / 1 = 0.5.
    if (m_age > half && half > 0.0f) m_colour[3] = 1.0f - (m_age - half) / half;
    return true;
}

void CParticle::DoDraw() {}

CParticle* CParticle::Remove()
{
    try
    {
        return unlink_and_delete(this);
    }
    catch (const par_error& e)
    {
        par_log_exception(e.text, e.file, e.line);
    }
    catch (...)
    {
        par_log_unknown_exception("CParticle.Remove", SRC_FILE, __LINE__);
    }
    return nullptr;
}

void CParticle::InsertAfter(CParticle* p)
{
    if (!p) PAR_THROW("Can not insert particle (NULL)");
    link_after(this, p);
}

// ---- CEmitter -----------------------------------------------------------

CEmitter::CEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity, const D3DVECTOR& direction)
    : m_matrix(matrix), m_direction(direction), m_velocity(velocity)
{
}

CEmitter::~CEmitter()
{
    while (m_particles)
    {
        // Read before the delete. The links are not mended on the way, because the whole list
        // goes.
        CParticle* next = m_particles->GetNext();
        delete m_particles;
        m_particles = next;
    }
}

bool CEmitter::Update(float dt, float)
{
    m_age += dt;
    return m_particles != nullptr;
}

void CEmitter::Draw() {}

bool CEmitter::Add(CEmitter* other)
{
    if (!other) PAR_THROW("CEmitter.Add: Can not add NULL system");
    link_after(this, other);
    return true;
}

CEmitter* CEmitter::Remove()
{
    try
    {
        return unlink_and_delete(this);
    }
    catch (const par_error& e)
    {
        par_log_exception(e.text, e.file, e.line);
    }
    catch (...)
    {
        par_log_unknown_exception("CEmitter.Remove", SRC_FILE, __LINE__);
    }
    return nullptr;
}

// The follower and the test for the head are taken before Remove, which deletes p. When p was the
// head, m_particles must move on or it would point at freed memory; otherwise the head stays as it
// was.
CParticle* CEmitter::remove_particle(CParticle* p)
{
    CParticle* next = p->GetNext();
    const bool first = p == m_particles;
    CParticle* head = p->Remove();
    if (first) m_particles = head;
    return next;
}

// With a null `after` a list already there is not linked behind p, so that form is for the first
// particle of an empty emitter.
void CEmitter::link_particle(CParticle* after, CParticle* p)
{
    if (!p) PAR_THROW("Can not insert particle (NULL)");
    if (after)
        after->InsertAfter(p);
    else
        m_particles = p;
}

// ---- The public operations ----------------------------------------------

int par_system_count()
{
    int n = 0;
    for (CEmitter* e = g_emitters; e; e = e->GetNext())
        ++n;
    return n;
}

bool CreateParticleSystem(const t_par_create& params)
{
    try
    {
        if (!g_gfx_particles) return false;
        if (par_system_count() >= PAR_MAX_SYSTEMS) return false;
        // This also keeps m_type - 1 within 0 to 5, the range of the failure texts below.
        if (params.m_type < PAR_SPARK || params.m_type > PAR_PAPER) return false;
        CEmitter* e = call_factory(params);
        if (!e) PAR_THROW(k_create_failed[params.m_type - 1]);
        // A later system goes in right behind the head, so g_emitters itself does not change: with
        // A in the list, adding B and then C gives A, C, B.
        if (!g_emitters)
            g_emitters = e;
        else
            g_emitters->Add(e);
        return true;
    }
    catch (const par_error& e)
    {
        par_log_exception(e.text, e.file, e.line);
    }
    catch (...)
    {
        par_log_unknown_exception("CreateParticleSystem", SRC_FILE, __LINE__);
    }
    return false;
}

// One try covers the whole pass, so a throw ends it for the systems further down the list; they
// are stepped again at the next call.
void UpdateParticleSystems(float dt, const float* player_world_matrix)
{
    try
    {
        // Element 13 of the flat matrix is _42, the height of its translation.
        const float height = player_world_matrix[13];
        CEmitter* e = g_emitters;
        while (e)
        {
            // Saved first, because e may be destroyed before the loop moves on.
            CEmitter* next = e->GetNext();
            if (!e->Update(dt, height))
            {
                CEmitter* head = e->Remove();
                if (e == g_emitters) g_emitters = head;
            }
            e = next;
        }
    }
    catch (const par_error& e)
    {
        par_log_exception(e.text, e.file, e.line);
    }
    catch (...)
    {
        par_log_unknown_exception("UpdateParticleSystems", SRC_FILE, __LINE__);
    }
}

void DrawParticleSystems()
{
    // Read once, so that switching blending off matches switching it on. The switch-off stands
    // after the handlers, so a throw does not leave blending on for whatever is drawn next.
    const bool blend = g_gfx_alpha_blending != 0;
    try
    {
        if (blend)
        {
            d3d_device.set_alpha_blending(1);
            d3d_device.set_render_state(plat::RS_SRCBLEND, plat::BLEND_SRCALPHA);
            d3d_device.set_render_state(plat::RS_DESTBLEND, plat::BLEND_INVSRCALPHA);
        }
        for (CEmitter* e = g_emitters; e; e = e->GetNext())
            e->Draw();
    }
    catch (const par_error& e)
    {
        par_log_exception(e.text, e.file, e.line);
    }
    catch (...)
    {
        par_log_unknown_exception("DrawParticleSystems", SRC_FILE, __LINE__);
    }
    if (blend) d3d_device.set_alpha_blending(0);
}

void DeleteParticleSystems()
{
    try
    {
        // The emitter removed is the head each time, so Remove hands back its follower, and null
        // after the last one.
        while (g_emitters)
            g_emitters = g_emitters->Remove();
    }
    catch (const par_error& e)
    {
        par_log_exception(e.text, e.file, e.line);
    }
    catch (...)
    {
        par_log_unknown_exception("DeleteParticleSystems", SRC_FILE, __LINE__);
    }
}

bool create_spark_system_at(int a, int b)
{
    return create_at(PAR_SPARK, a, b);
}
bool create_leaf_system_at(int a, int b)
{
    return create_at(PAR_LEAF, a, b);
}
bool create_bird_system_at(int a, int b)
{
    return create_at(PAR_BIRD, a, b);
}
bool create_mail_system_at(int a, int b)
{
    return create_at(PAR_MAIL, a, b);
}
bool create_trash_system_at(int a, int b)
{
    return create_at(PAR_TRASH, a, b);
}
bool create_paper_system_at(int a, int b)
{
    return create_at(PAR_PAPER, a, b);
}

// ---- Maths --------------------------------------------------------------

float par_rand_range(float a, float b)
{
    // A random number of 0 gives a and 32767 gives b. The bounds may come in either order, which
    // the kinds need when they scale them by a start position that can be negative.
    return a + static_cast<float>(plat::rand()) * (1.0f / 32767.0f) * (b - a);
}

float par_vector_length(const D3DVECTOR& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

D3DVECTOR par_normalise(const D3DVECTOR& v)
{
    float l = par_vector_length(v);
    if (l == 0.0f) l = 1.0f;
    return {v.x / l, v.y / l, v.z / l};
}

D3DMATRIX par_identity()
{
    D3DMATRIX m;
    matrix_identity(m);
    return m;
}

// With row vectors the product applies a first and then b.
D3DMATRIX par_multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

D3DMATRIX par_rotation_x(float radians)
{
    D3DMATRIX m = par_identity();
    const float c = std::cos(radians), s = std::sin(radians);
    m._22 = c, m._23 = s, m._32 = -s, m._33 = c;
    return m;
}

D3DMATRIX par_rotation_y(float radians)
{
    D3DMATRIX m = par_identity();
    const float c = std::cos(radians), s = std::sin(radians);
    m._11 = c, m._13 = -s, m._31 = s, m._33 = c;
    return m;
}

D3DMATRIX par_rotation_z(float radians)
{
    D3DMATRIX m = par_identity();
    const float c = std::cos(radians), s = std::sin(radians);
    m._11 = c, m._12 = s, m._21 = -s, m._22 = c;
    return m;
}

void par_apply_rotations(D3DMATRIX& m, const D3DVECTOR& a)
{
    if (a.x == 0.0f && a.y == 0.0f && a.z == 0.0f) return;
    const D3DMATRIX r =
        par_multiply(par_multiply(par_rotation_z(a.z), par_rotation_y(a.y)), par_rotation_x(a.x));
    // r stands on the left and has no translation, so the fourth row of m is kept: the particle
    // turns about its own origin and m then places it.
    m = par_multiply(r, m);
}

// At a quarter turn, with cosine 0 and sine 1, (0, 0, 10) becomes (-10, 0, 0). The height of v is
// dropped.
D3DVECTOR par_turn_to_world(const D3DVECTOR& v, int heading)
{
    const float c = table_cos(heading), s = table_sin(heading);
    return {c * v.x - s * v.z, 0.0f, s * v.x + c * v.z};
}

// A longer frame gets fewer particles: k = 40 gives 33 at dt = 0.02 and 0 at 0.13. Beyond that the
// count turns negative, -21 at 0.2.
int par_particle_count(float k, float dt)
{
    return static_cast<int>(k - 307.6923f * dt);
}
