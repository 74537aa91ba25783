#include "casino/bank.h"

// Not open yet: the caller comes straight back to the floor.
void VisitBank(CasinoVisit&) {}
