// The vehicle commands that reach beyond the vehicle's own path: EVENT bands along the
// ground track and WALKER constellations grown from the vehicle as seed.
#pragma once
#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"

// `vehicle` is the vehicle's data record (QoTVehicle*). Each sets the command's status.
// EVENT CREATE number start stop range colour width style | DESTROY | DESTROYALL
void QoVeRmtEvent(const char* path, QoWord vehicle, QoTRmtMsg* msg);
// WALKER planes sats spacing spread YES|NO [constellation]
void QoVeRmtWalker(const char* path, QoWord vehicle, QoTRmtMsg* msg);
