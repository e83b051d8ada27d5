// The one catalogue of error codes.
//
// A code means something only together with the module that raises it: 20 is a bad count
// in the core, a value outside its range in the typed numbers and a date the calendar cannot
// hold in the dates. Every code is therefore known as (module, code); within a module a
// code has one meaning. Codes stored in files or sent to peers keep their values.
//
// Each module declares its codes once, in its list header (core/QoUtErrorList.h says how),
// which makes both the module's constants and its rows here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/QoTypes.h"

enum class QoErrModule : uint8_t {
  Core,           // object system, lists, memory, files, section files
  Online,         // online data requests
  Math,           // scalars, vectors, interpolation, surface geometry, compression
  Units,          // units framework and the units extension
  Numbers,        // typed numbers (verification of number texts)
  Dates,          // calendar records, time scales and leap seconds
  DateText,       // the text forms of dates
  App,            // the Application object and its preferences
  AutoSave,       // auto-save and recovery
  Bodies,         // central bodies and their files
  Ephemeris,      // the planetary ephemeris
  Orbits,         // orbit relations and element conversions
  Geometry,       // astrodynamics geometry: design, Lambert, tables, density, routes
  Propagators,    // propagation progress and the analytic propagators
  Sgp4,           // the SGP4 element sets and their propagation
  Vorl,           // the numerical propagator and its vehicle side
  Terrain,        // terrain files and their registry
  Graphics,       // display lists and segments
  Maps,           // map data and the map window
  Reports,        // report styles and report computation
  Scenario,       // the Scenario object
  ObjectsCommon,  // what every object shares: the generic database, progress
  Vehicles,       // the vehicle classes
  Access,         // access computation and constraints
  Places,         // facilities, targets, area targets, planets, stars, the Sun
  Sensors,        // sensors, pattern types and pointing methods
  Antenna,        // antenna models
  Remote,         // the remote command interface
  Pages,          // the property pages and the shell
  Catalog,        // the catalogue databases and their filters
  Chains,         // chains
  Comm,           // communications objects
  Modulation,     // modulation models
  Transmitters,   // transmitters and receivers
  Rf,             // propagation loss, refraction and the RF environment
  Coverage,       // coverage and figures of merit
  Dis,            // the DIS channel
  Radar,          // radars and their constraints
  RadarRcs,       // radar cross-section tables
  RadarSurv,      // radar surveillance criteria
  Od,             // orbit determination
};

struct QoTErrorEntry {
  QoErrModule module;
  QoErr code;
  // The constant that carries the code in the sources.
  const char* names;
  // The reason that posts and replies show for the code.
  const char* text;
};

// The whole catalogue, by module and then by code.
const QoTErrorEntry* QoUtErrorCatalog(size_t& count);
// The module's name as the catalogue's readers print it ("Core", "Dates" ...).
const char* QoUtErrorModuleName(QoErrModule module);
// The entry of a code in a module, or null.
const QoTErrorEntry* QoUtErrorFind(QoErrModule module, QoErr code);
// The reason of a code raised in a module: the module's own entry when it has one, else the
// core's, since the core's codes pass up through every module; null for a code neither has.
const char* QoUtErrorText(QoErrModule module, QoErr code);
// The module that raises the codes posted from a source: a source file with its folders
// ("src/time/QoUtDateOps.cpp") or the bare name an error post quotes ("QoRdrSurv");
// a source the catalogue does not place is the core's.
QoErrModule QoUtErrorModuleOf(const char* source);
// The reason of a code posted from a source: QoUtErrorText of the source's module.
const char* QoUtErrorTextOf(const char* source, QoErr code);
