pyx.v.4.0
BEGIN Ephemeris
NumberOfEphemerisPoints 2
Units AU/DAY
EphemerisJ2000SciJEDPosVel
2451545.0 1 nan 0 0 0 0
2451544.0 1 0 0 0 0 0
END Ephemeris
