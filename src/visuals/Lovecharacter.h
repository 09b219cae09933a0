#pragma once
// Jumping characters: driven exactly as Smilyup drives its smileys (local y from the rect's lower edge).
#include "visuals/Smilyup.h"

namespace qelt {

class Lovecharacter : public Smilyup {};

}  // namespace qelt
