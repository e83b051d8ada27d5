pyx.v.4.0
BEGIN Ephemeris
NumberOfEphemerisPoints 3
Units KM/SEC
EphemerisJ2000SciJEDPosVel
2451545.0 1.0e8 2.0e8 3.0e7 10 20 3
2451546.0 1.1e8 2.1e8 3.1e7 10 20 3
2451547.0 1.2e8 2.2e8 3.2e7 10 20 3
END Ephemeris
