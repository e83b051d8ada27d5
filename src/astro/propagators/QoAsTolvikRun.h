// The long-term predictor's run record: the settings of one propagation segment, filled by
// the propagation driver, and the working constants and tables the predictor adds. Inside
// a run lengths are km, times days, angles radians, gravitational parameters km^3/day^2.
#pragma once
#include <cstdint>

// Integration state: the mean elements in the predictor's own variables.
enum : int32_t {
  QO_TOLVIK_A = 0,     // semi-major axis (km)
  QO_TOLVIK_H = 1,     // e sin(omega)
  QO_TOLVIK_I = 2,     // inclination
  QO_TOLVIK_K = 3,     // e cos(omega)
  QO_TOLVIK_NODE = 4,  // right ascension of the ascending node
  QO_TOLVIK_PHI = 5,   // (M + omega) / rho + Omega - theta(t), the resonance angle
};

enum : uint32_t {
  QO_TOLVIK_DECAYED = 4014,           // the orbit reached the atmosphere radius
  QO_TOLVIK_THIRD_BODY_LIMIT = 4015,  // third-body degree limit above 10
};

struct QoTTolvikRun {
  double StartDate;           // UTC Julian date of the first sample
  double StopDate;            // UTC Julian date of the stop time (not used by the predictor)
  double ElementEpochDate;    // UTC Julian date of the element set's epoch
  double* FactTable;          // 0! .. 170!, made by the entry, freed by the driver
  double CurrentElements[6];  // the state last handed to the drag or radiation rates
  double Gm;                  // km^3/day^2 (set by the entry)
  double EqRadius;            // driver: m; the entry turns it into km
  double RotationRate;        // driver: rad/s; the entry turns it into rad/day
  double GreenwichAngle;      // at the first sample, [0, 2 pi)
  double J2;
  double EllipsoidEcc2;  // 1 - (polar radius / equatorial radius)^2
  double AtmosRadius;    // driver: equatorial radius + AtmosHeight (m); entry: km
  double RefDensity;     // exponential model
  double RefHeight;
  double ScaleHeight;
  double MaxDragAltitude;  // compared with altitudes in km
  double DensityFactor;
  double DragArea;  // driver: m^2; entry: km^2
  double SrpArea;   // driver: m^2; entry: km^2
  double Mass;      // kg
  double DragCoefficient;
  double SrpFactor;       // driver: SRPCoefficient x 0.0044; entry: x 86400^2
  int32_t DragIntervals;  // quadrature sub-intervals (4)
  int32_t SrpIntervals;
  double Rho;         // resonance ratio NP / NQ
  int32_t MaxDegree;  // zonal terms run to this degree
  int32_t MaxOrder;   // tesseral terms run to this degree
  int32_t UseSunGravity;
  int32_t UseMoonGravity;
  int32_t MovingThirdBodies;  // 1: Sun and Moon recomputed at every rate evaluation
  int32_t DragMode;           // 0 none; 1 J2-corrected radius; 2 mean-element radius
  int32_t UseSrp;
  int32_t DensityModel;      // 0 exponential, 1 1976 standard atmosphere
  int32_t OsculatingInput;   // 1: the element set is osculating
  int32_t RatesDiagnostics;  // always 0
  double SunGm;
  double SunElements[7];
  double MoonGm;
  double MoonElements[7];
  int32_t NP;                 // revolutions of the repeat-track approximation
  int32_t NQ;                 // days of the repeat-track approximation
  int32_t IQMax;              // largest |q| of the geopotential terms
  int32_t NK;                 // last term of the eccentricity-function series
  int32_t AllOrders;          // 0: only resonant tesseral orders
  int32_t SunDegreeLimit;     // 0 until computed
  int32_t SunIndexLimits[9];  // one per degree 2 .. 10
  int32_t MoonDegreeLimit;
  int32_t MoonIndexLimits[9];
  double ShadowGeometry[7];  // sin/cos node, sin/cos inclination, Sun unit vector (y, z, x)
  double* Zonal;             // J_n, n = 0 .. N
  double* TessAmplitude;     // per (n, m) at (n - 1) n / 2 + m - 1
  double* TessPhase;
  int64_t RateCalls;  // rate evaluations of the run, counted for measurements
  // the highest degree the body's field has a term of, set with the gravity tables: the
  // tables and the sums stop there, every term beyond it being zero
  int32_t FieldDegree;
};
