// player.cpp: placeholder bodies, replaced by the real player steps.
#include "game/player.h"

float grow_stat(float base, uint8_t, float, float, bool) { return base; }
float bullet_damage_at(uint8_t) { return 0; }
float bullet_speed_at(uint8_t) { return 0; }
float fire_interval_at(uint8_t) { return 0; }
float shoot_radius_at(uint8_t) { return 0; }
float move_speed_at(uint8_t) { return 0; }
float max_health_at(uint8_t) { return 0; }
float bomb_damage_at(uint8_t) { return 0; }
float bomb_radius_at(uint8_t) { return 0; }
float magnet_duration_at(uint8_t) { return 0; }
float magnet_radius_at(uint8_t) { return 0; }
float upgrade_value_at(uint8_t, uint8_t) { return 0; }
void player_steer_and_move() {}
void player_aim(const Enemy*, float) {}
void player_fire(const Enemy*, float) {}
