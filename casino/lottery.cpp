#include "casino/lottery.h"

// Not open yet: the caller comes straight back to the floor.
void VisitLottery(CasinoVisit&) {}
