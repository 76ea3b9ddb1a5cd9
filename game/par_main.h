// Particle systems: short-lived effects placed in the world (sparks, leaves,
// birds, mail, trash, paper). Each system is an emitter owning a list of
// particles; all emitters hang in one list, g_emitters, of at most 100.
//
// This is the only code of the game that throws: a failure inside a
// particle operation throws a par_error; every public operation catches it,
// writes one "QZ EXCEPTION" log line and carries on, so a broken effect
// never stops the race.
#pragma once
#include "libraries/dx3d/d3dtypes.h"
#include "libraries/dxdraw/msg.h"

constexpr int PAR_MAX_SYSTEMS = 100;

enum
{
    PAR_SPARK = 1,
    PAR_LEAF = 2,
    PAR_BIRD = 3,
    PAR_MAIL = 4,
    PAR_TRASH = 5,
    PAR_PAPER = 6,
};

// What is thrown: a text with the place it was thrown from.
struct par_error
{
    const char* text;
    const char* file;
    int line;
};
#define PAR_THROW(text)                                                                            \
    throw par_error                                                                                \
    {                                                                                              \
        (text), SRC_FILE, __LINE__                                                                 \
    }

// Writes the exception line with the log switched on, then switches the log
// off (whatever it was before).
void par_log_exception(const char* text, const char* file, int line);
void par_log_unknown_exception(const char* operation, const char* file, int line);

class CParticle
{
  public:
    CParticle();
    virtual ~CParticle() = default;
    CParticle(const CParticle&) = delete;
    CParticle& operator=(const CParticle&) = delete;

    // false when the particle is dead.
    virtual bool Update(float dt);
    virtual void DoDraw();

    // Unlinks and destroys this particle; returns the first particle of the
    // remaining list (the next one when this was the first).
    CParticle* Remove();
    // Links p right after this particle.
    void InsertAfter(CParticle* p);

    CParticle* GetNext() const { return m_next; }
    CParticle* GetPrevious() const { return m_previous; }
    void SetNext(CParticle* p) { m_next = p; }
    void SetPrevious(CParticle* p) { m_previous = p; }
    const D3DVECTOR& GetPosition() const { return m_position; }
    void SetPosition(const D3DVECTOR& p) { m_position = p; }
    const D3DVECTOR& GetVelocity() const { return m_velocity; }
    void SetVelocity(const D3DVECTOR& v) { m_velocity = v; }

    float m_age = 0.0f;      // seconds
    float m_lifetime = 0.0f; // seconds
    D3DVECTOR m_position;    // in the emitter's frame
    D3DVECTOR m_force;
    D3DVECTOR m_angles; // radians about x, y, z
    float m_mass = 1.0f;
    D3DVECTOR m_velocity;
    float m_colour[7] = {1, 1, 1, 1, 1, 1, 1}; // the fourth is the faded alpha
    int m_int = 0;
    int m_anim = -1;
    int m_frame = 0;

  private:
    CParticle* m_next = nullptr;
    CParticle* m_previous = nullptr;
};

class CEmitter
{
  public:
    CEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity, const D3DVECTOR& direction);
    // Destroys the particles with the system.
    virtual ~CEmitter();
    CEmitter(const CEmitter&) = delete;
    CEmitter& operator=(const CEmitter&) = delete;

    // false when the system is finished and is to be removed. The reference
    // height is the height of the player car's world matrix.
    virtual bool Update(float dt, float reference_height);
    virtual void Draw();

    // Links other right after this emitter.
    bool Add(CEmitter* other);
    // Unlinks and destroys this emitter; returns the first emitter of the
    // remaining list.
    CEmitter* Remove();
    CEmitter* GetNext() const { return m_next; }
    CEmitter* GetPrevious() const { return m_previous; }
    void SetNext(CEmitter* e) { m_next = e; }
    void SetPrevious(CEmitter* e) { m_previous = e; }

    int m_repeat = 0;
    float m_age = 0.0f;
    float m_lifetime = 9.0f;
    D3DMATRIX m_matrix; // the fourth row is the translation
    D3DVECTOR m_vector2;
    D3DVECTOR m_direction;
    float m_scalar = 10.0f;
    D3DVECTOR m_velocity; // added to the translation every update: the system drifts
    float m_colour[7] = {0, 1, 0, 1, 1, 1, 1};
    float m_spread = 5.0f; // half-width of the particles' random start area
    CParticle* m_particles = nullptr;
    int m_texture = -1;
    int m_int = 0;

    // Removes a dead particle from this system's list; returns the one that
    // followed it.
    CParticle* remove_particle(CParticle* p);
    // Links p after `after` (or makes it the head when after is null).
    void link_particle(CParticle* after, CParticle* p);

  private:
    CEmitter* m_next = nullptr;
    CEmitter* m_previous = nullptr;
};

extern CEmitter* g_emitters;

// The record a system is created from: type, the world matrix of the place,
// a velocity in the frame of the object that moves and that object's
// rotations in table units (the second is its heading).
struct t_par_create
{
    int m_type = 0;
    D3DMATRIX m_matrix;
    D3DVECTOR m_velocity;
    D3DVECTOR m_angles;
};

bool CreateParticleSystem(const t_par_create& params);
void UpdateParticleSystems(float dt, const float* player_world_matrix);
void DrawParticleSystems();
void DeleteParticleSystems();
int par_system_count();

// The wrappers: a system of the kind at main object a's 3D world matrix,
// with main object b's velocity and b's 3D object's rotations.
bool create_spark_system_at(int a, int b);
bool create_leaf_system_at(int a, int b);
bool create_bird_system_at(int a, int b);
bool create_mail_system_at(int a, int b);
bool create_trash_system_at(int a, int b);
bool create_paper_system_at(int a, int b);

// Maths shared by the kinds.
float par_rand_range(float a, float b);
float par_vector_length(const D3DVECTOR& v);
D3DVECTOR par_normalise(const D3DVECTOR& v); // a zero vector is divided by 1
D3DMATRIX par_identity();
D3DMATRIX par_multiply(const D3DMATRIX& a, const D3DMATRIX& b); // a x b
D3DMATRIX par_rotation_x(float radians);
D3DMATRIX par_rotation_y(float radians);
D3DMATRIX par_rotation_z(float radians);
// M becomes Rz x Ry x Rx x M when any angle is not 0.
void par_apply_rotations(D3DMATRIX& m, const D3DVECTOR& angles);
// A velocity in the frame of an object with that heading (table units), in
// world axes in the ground plane.
D3DVECTOR par_turn_to_world(const D3DVECTOR& v, int heading);
// The particle count of a kind: trunc(k - 307.6923 x dt).
int par_particle_count(float k, float dt);
