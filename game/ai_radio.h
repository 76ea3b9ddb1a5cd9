// The police radio: short spoken sequences about the player's pursuit (the
// call, the player's car, the place, the reply; a chase given up, an arrest,
// a roadblock, the megaphone), one at a time, with the other sounds and the
// music turned down while one plays.
#pragma once

constexpr int RADIO_CAR_SAMPLES = 8;
constexpr int RADIO_START_SAMPLES = 8;
constexpr int RADIO_RESPONSE_SAMPLES = 6;
constexpr int RADIO_LOCATIONS = 50;
constexpr int RADIO_BLOCK_SAMPLES = 3;
constexpr int RADIO_BLOCK_RESPONSE_SAMPLES = 6;
constexpr int RADIO_MEGA_SAMPLES = 2;

// Events posted to the radio.
enum
{
    RADIO_NONE = 0,
    RADIO_PURSUIT_START = 1,
    RADIO_PURSUIT_GIVEN_UP = 2,
    RADIO_ARREST = 3,
    RADIO_ROADBLOCK = 4,
    RADIO_MEGAPHONE = 5
};

class c_cop_radio
{
  public:
    c_cop_radio();
    ~c_cop_radio();
    void init();
    // The eight descriptions of the player's car type ("RACER_%d" copied).
    void add_car_type(int car_type);
    // Trigger ids '0'..'9' (48..57) set the player's location 0..9.
    void set_location(int trigger_id);
    void post_event(int event, int object);
    void update();
    void stop();

    int m_car_count;
    int m_start_count, m_response_count, m_block_count, m_block_response_count, m_mega_count;
    int m_start_index, m_response_index, m_car_index, m_block_index, m_block_response_index,
        m_mega_index;
    int m_car_samples[RADIO_CAR_SAMPLES];
    int m_start_samples[RADIO_START_SAMPLES];
    int m_response_samples[RADIO_RESPONSE_SAMPLES];
    int m_location_samples[RADIO_LOCATIONS];
    int m_block_samples[RADIO_BLOCK_SAMPLES];
    int m_block_response_samples[RADIO_BLOCK_RESPONSE_SAMPLES];
    int m_mega_samples[RADIO_MEGA_SAMPLES];
    int m_current_source;
    int m_player_location; // 0..9
    int m_event_object;
    int m_state; // 0 idle, 1..14 the step of the sequence
    int m_pending_event;

  private:
    int fill_table(const char* format, int* table, int size, const char* missing_text);
    void load_location(int location);
    int pick(int* table, int count, int& index, const char* empty_text);
    void start_source(int source, int next_state);
    void wait(int next_state);
    void duck_volumes();
    void update_megaphone();
};
extern c_cop_radio g_cop_radio;
