// The version word that begins every text file the system writes.
#pragma once
#include <cstdio>

#include "core/QoDbParser.h"
#include "core/QoTypes.h"

// Writes "pyx.v.4.0" and a line end at the current position; 9000 (posted) for a null stream.
void QoDbVersionWrite(FILE* stream, QoErr& err);
// Reads the first word of the file, case-blind: version 20, 21, 30 or 40 for pyx.v.2.0,
// 2.1, 3.0 and 4.0; anything else gives 0 and err 9002 (not posted). The stream position
// is restored in every case. 9000 (posted) for a null stream, 4 (posted) for a null out.
void QoDbVersionRead(FILE* stream, int32_t* version, QoErr& err);
