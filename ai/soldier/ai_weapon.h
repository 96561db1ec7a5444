// The gun of a computer fighter: the fire gate with its bursts, the magazine and reload, the
// scattered aim point and the pooled projectile it launches. Its placement in the hand is the
// match driver's part (MatchAiWeapon).
#pragma once

#include "match/match_ai.h"

class AiWeapon : public MatchAiWeapon {};
