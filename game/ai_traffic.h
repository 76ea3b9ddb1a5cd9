// Road traffic: the table and its recycling.
#pragma once

void ai_check_cars_outside_handling_range(int player_object);
